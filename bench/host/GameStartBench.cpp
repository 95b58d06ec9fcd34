// Cold start of the whole game: `ornaly --headless` run to its first frame (the
// splash) and straight out again, with the Java host and with --no-host; and the
// peak resident memory of a run that goes past the splash's hand-over. Each
// figure is the median of 10 fresh processes.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Both fields are -1 when the process failed.
struct Sample {
  double ms;
  double peakMb;
};

// Starts one process and waits for it, so the time covers fork, program start, the script and the
// exit.
Sample runOnce(const std::string& folder, const std::string& script, bool withHost) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    // The child's output is discarded so that it neither mixes with the report nor spends time on
    // a terminal.
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, STDERR_FILENO);
    dup2(devnull, STDOUT_FILENO);
    std::vector<const char*> args = {ORNALY_EXECUTABLE, "--headless", "--data-dir", folder.c_str(),
                                     "--seed",          "1",          "--script",   script.c_str()};
    if (!withHost) args.push_back("--no-host");
    // execv finds the end of the arguments by this null pointer.
    args.push_back(nullptr);
    execv(ORNALY_EXECUTABLE, const_cast<char* const*>(args.data()));
    // Reached only if execv fails. _exit skips flushing the output buffers copied from the parent,
    // and the non-zero code makes the parent count the run as failed.
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  // wait4 also returns the resource usage of this one child, not a total over all earlier ones.
  wait4(pid, &status, 0, &usage);
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {-1, -1};
  // Linux gives ru_maxrss in kilobytes: 204,800 becomes 200 MB.
  return {ms, static_cast<double>(usage.ru_maxrss) / 1024.0};
}

void report(const char* label, const std::string& folder, const std::string& script, bool withHost) {
  std::vector<double> ms, mb;
  for (int i = 0; i < 10; ++i) {
    Sample s = runOnce(folder, script, withHost);
    // One failed run gives up the whole row, so a printed median rests on ten good samples.
    if (s.ms < 0) {
      std::printf("%-34s a run failed\n", label);
      return;
    }
    ms.push_back(s.ms);
    mb.push_back(s.peakMb);
  }
  // Times and memory are sorted separately, so the two medians may come from different runs. Entry
  // 5 of 10 is the upper of the two middle values.
  std::sort(ms.begin(), ms.end());
  std::sort(mb.begin(), mb.end());
  std::printf("%-34s median %.1f ms (min %.1f, max %.1f)  peak RSS median %.1f MB\n", label, ms[5], ms.front(),
              ms.back(), mb[5]);
}

}  // namespace

int main() {
  char folder[] = "/tmp/ornaly-start-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string firstFrame = std::string(folder) + "/first-frame.txt";
  const std::string pastSplash = std::string(folder) + "/past-splash.txt";
  std::ofstream(firstFrame) << "frames 1\nquit\n";
  std::ofstream(pastSplash) << "wait 1.5\nquit\n";
  std::printf("ornaly --headless, 10 processes each (process start to exit)\n");
  report("first frame, with the Java host", folder, firstFrame, true);
  report("first frame, --no-host", folder, firstFrame, false);
  report("past the splash, with the Java host", folder, pastSplash, true);
  report("past the splash, --no-host", folder, pastSplash, false);
  std::string cleanup = std::string("rm -rf ") + folder;
  // The exit code tells only whether the folder was removed; failed runs show up in the printed
  // rows.
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
