// Cold start of the embedded Java host: JVM creation with the host jar, the
// first host call (loads and initialises com/kv/oy/FSAds) and the first cipher
// call 0.3 s later (the host warms the cipher up in the background). Each run
// is a fresh process (one VM per process); 10 runs, median and spread, with the
// resident memory after start.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/Timing.h"
#include "desktop/JvmLauncher.h"
#include "engine/core/Log.h"
#include "game/host/GameThread.h"
#include "game/host/JavaInvoke.h"
#include "game/host/jni/HostNatives.h"
#include "game/host/jni/JniHost.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long residentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// One run: prints "vm_ms first_call_ms cipher_ms rss_kb pump_us".
int child(const char* jar, const char* dataFolder, const char* extra) {
  engine::setLogLevel(engine::LogLevel::Warn);
  desktop::JvmOptions options;
  options.classPath = jar;
  options.dataFolder = dataFolder;
  options.heapMb = 64;
  if (extra && *extra) options.extraOptions.push_back(extra);
  auto start = Clock::now();
  if (!desktop::startJvm(options)) return 1;
  double vm = msSince(start);
  auto call = Clock::now();
  std::string consent = javaInvoke::QueryConsent();
  double first = msSince(call);
  // The splash lasts a second; by the first login the host has warmed its cipher.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto cipher = Clock::now();
  // 64 bytes of zeros is a valid (if useless) key text pair for timing.
  std::string key(86, 'A');
  key += "==";
  std::string sealed = javaInvoke::Encrypt("x", key, key);
  double cipherMs = msSince(cipher);
  // The per-frame hand-over of queued callbacks when there are none.
  constexpr int kFrames = 20000;
  auto frames = Clock::now();
  for (int i = 0; i < kFrames; ++i) hostbridge::pumpHostCallbacks();
  double pumpUs = msSince(frames) * 1000.0 / kFrames;
  std::printf("%.2f %.2f %.2f %ld %.3f\n", vm, first, cipherMs, residentKb(), pumpUs);
  return consent.empty() ? 2 : 0;
}

struct Run {
  double vm, first, cipher;
  long rssKb;
  double pumpUs;
};

void report(const char* label, const char* self, const char* jar, const char* dataFolder, const char* extra) {
  std::vector<Run> runs;
  for (int i = 0; i < 10; ++i) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return;
    pid_t pid = fork();
    if (pid == 0) {
      dup2(pipeFds[1], STDOUT_FILENO);
      close(pipeFds[0]);
      execl(self, self, "--child", jar, dataFolder, extra, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(pipeFds[1]);
    char buffer[256] = {};
    ssize_t n = read(pipeFds[0], buffer, sizeof buffer - 1);
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    Run run{};
    if (n > 0 &&
        std::sscanf(buffer, "%lf %lf %lf %ld %lf", &run.vm, &run.first, &run.cipher, &run.rssKb, &run.pumpUs) == 5)
      runs.push_back(run);
  }
  if (runs.empty()) {
    std::printf("%-28s no run succeeded\n", label);
    return;
  }
  std::vector<double> vm, first, total, cipher, rss, pump;
  for (const auto& r : runs) {
    vm.push_back(r.vm);
    first.push_back(r.first);
    total.push_back(r.vm + r.first);
    cipher.push_back(r.cipher);
    rss.push_back(static_cast<double>(r.rssKb) / 1024.0);
    pump.push_back(r.pumpUs);
  }
  std::printf(
      "%-28s runs %zu  JVM %.1f ms  first host call %.1f ms  start total %.1f ms (min %.1f, max %.1f)"
      "  Encrypt 0.3 s later %.1f ms  RSS %.1f MB  idle frame pump %.2f us\n",
      label, runs.size(), bench::median(vm), bench::median(first), bench::median(total),
      *std::min_element(total.begin(), total.end()), *std::max_element(total.begin(), total.end()),
      bench::median(cipher), bench::median(rss), bench::median(pump));
}

}  // namespace

int main(int argc, char** argv) {
  setHost(std::make_unique<JniHost>());
  if (argc >= 5 && std::strcmp(argv[1], "--child") == 0) return child(argv[2], argv[3], argv[4]);
  char folder[] = "/tmp/ornaly-bench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  std::printf("cold start of the Java host (median of 10 processes)\n");
  report("default class-data sharing", argv[0], ORNALY_HOST_JAR, folder, "");
  report("no class-data sharing", argv[0], ORNALY_HOST_JAR, folder, "-Xshare:off");
  std::string cleanup = std::string("rm -rf ") + folder;
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
