// How close ornaly-server's HTTP comes to the machine's floor: myrank
// (in-memory ranks, 1,000,000 ranked players unless given, 8 server threads)
// against nginx answering a fixed 80-byte JSON on 8 workers, both loaded by
// the same wrk (4 threads, 64 connections, the game's POST with a random
// device key) in alternating rounds of one run, so both meet the same
// machine load. Prints each round, the medians, ours / nginx for requests/s,
// p99 and processor time per request (the figure a busy machine disturbs
// least), and the machine's load while it ran.
//
//   http_floor_bench [--busy N] [players] [seconds per round] [rounds] [server threads] [path of ornaly-server]
//
// --busy N loads the machine the same way for both: N threads of this
// program spin on their own for the whole run (a loaded machine on demand,
// beside whatever else runs).
//
// Needs wrk and nginx (scripts/setup installs both).
#include "TempDir.h"
#include "http_bench_support.h"
#include "rank_bench_support.h"
#include "server/auth/Secrets.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace ornaly;
using namespace ornaly::bench;

namespace {

constexpr const char* kWrk = "/usr/bin/wrk";
constexpr const char* kNginx = "/usr/sbin/nginx";
constexpr int kWrkThreads = 4;
constexpr int kWrkConnections = 64;
constexpr std::int64_t kSampledKeys = 50'000;  // distinct devices the load asks for

// What nginx answers: a fixed JSON object of 80 bytes.
const std::string kFixedAnswer = R"({"status":"success","rank":"123456","note":"a fixed answer of eighty bytes...."})";

// The zeros stay when wrk could not be started or printed no matching line. machineBusy is a
// fraction from 0 to 1 and is multiplied by 100 only for printing.
struct Round {
  double perSecond = 0, p50us = 0, p99us = 0;
  std::uint64_t errors = 0;
  double machineBusy = 0;      // share of all cores busy during the round (every process)
  double cpuPerRequestUs = 0;  // processor time of the server (all its threads or processes) per answer
};

// Processor seconds (user + system) used so far by a process and its
// children (nginx's workers).
double processTreeSeconds(pid_t root) {
  double ticks = 0;
  // Each numeric directory under /proc is a process. One that ends during the walk yields no
  // readable stat text and is skipped.
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name stands in parentheses and may itself hold spaces or parentheses, so the
    // fields are counted from the last ')'. In "812 (a (b) c) S 1 ..." parsing starts at "S".
    auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(text.substr(close + 2));
    std::string state;
    long long ppid = 0, skip = 0, utime = 0, stime = 0;
    fields >> state >> ppid;
    // Nine fields, pgrp to cmajflt, lie between ppid and utime in /proc/PID/stat; another count
    // would read the wrong columns.
    for (int i = 0; i < 9; ++i) fields >> skip;
    fields >> utime >> stime;
    // Only root and its direct children count; a grandchild would be missed. That is enough for
    // nginx, whose workers are children of the master process.
    if (std::atoll(name.c_str()) == root || ppid == root) ticks += static_cast<double>(utime + stime);
  }
  // Kernel times are in clock ticks: at 100 ticks a second, 250 ticks are 2.5 s.
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Ticks summed over all cores since boot, so only the difference of two readings says anything
// about a round.
struct CpuTimes {
  unsigned long long busy = 0, total = 0;
};

CpuTimes cpuTimes() {
  std::ifstream stat("/proc/stat");
  std::string cpu;
  unsigned long long user, nice, system, idle, iowait, irq, softirq, steal;
  // The first line of /proc/stat is the sum over all cores. The guest columns after steal are left
  // unread because the kernel already counts them in user and nice.
  stat >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal;
  CpuTimes t;
  t.busy = user + nice + system + irq + softirq + steal;
  t.total = t.busy + idle + iowait;
  return t;
}

std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// "123.45us", "1.20ms", "2.00s" in microseconds.
double microseconds(const std::string& text) {
  double value = std::atof(text.c_str());
  // The order of the tests matters: "ms" and "us" also contain an 's', so plain seconds must come
  // last. "1.20ms" becomes 1200 and "2.00s" becomes 2000000.
  if (text.find("ms") != std::string::npos) return value * 1000;
  if (text.find("us") != std::string::npos) return value;
  if (text.find('s') != std::string::npos) return value * 1e6;
  return value;
}

// Runs wrk once against a port and reads the figures from its printed report. The server's pid is
// needed as well, to charge processor time to the server and not to wrk.
Round runWrk(int port, pid_t server, const std::string& script, const std::string& keys, double seconds) {
  char command[1024];
  std::snprintf(command, sizeof command,
                "%s -t%d -c%d -d%.0fs --latency -s %s http://127.0.0.1:%d/Score.svc/Rest/myrank -- %s 2>&1", kWrk,
                kWrkThreads, kWrkConnections, seconds, script.c_str(), port, keys.c_str());
  // Both readings are taken before wrk starts and again after pclose has waited for its end, so
  // the differences cover the whole run.
  CpuTimes before = cpuTimes();
  double serverBefore = processTreeSeconds(server);
  FILE* pipe = popen(command, "r");
  Round round;
  if (!pipe) return round;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    std::istringstream words(line);
    std::string first, second;
    words >> first >> second;
    // wrk's report is recognised by the first word of each line; lines that match none of these
    // tests are ignored.
    if (first == "Requests/sec:") round.perSecond = std::atof(second.c_str());
    if (first == "50%") round.p50us = microseconds(second);
    if (first == "99%") round.p99us = microseconds(second);
    // The count is the last word of the line, so parsing starts just after the last space. These
    // answers and the socket errors below add up in one total.
    if (first == "Non-2xx") round.errors += std::strtoull(line + std::string(line).rfind(' ') + 1, nullptr, 10);
    if (first == "Socket" && second == "errors:") {
      // "Socket errors: connect 0, read 0, write 0, timeout 0"
      std::string text(line);
      for (const char* kind : {"connect ", "read ", "write ", "timeout "})
        if (auto at = text.find(kind); at != std::string::npos)
          round.errors += std::strtoull(text.c_str() + at + std::strlen(kind), nullptr, 10);
    }
  }
  pclose(pipe);
  double serverSeconds = processTreeSeconds(server) - serverBefore;
  // Requests answered are rate times duration. 16 s of processor time at 400000 req/s over 5 s is
  // 16e6 / 2000000 = 8 us per request.
  if (round.perSecond > 0) round.cpuPerRequestUs = serverSeconds * 1e6 / (round.perSecond * seconds);
  CpuTimes after = cpuTimes();
  // Guards the division when the counters have not advanced between the two readings.
  if (after.total > before.total)
    round.machineBusy = static_cast<double>(after.busy - before.busy) / static_cast<double>(after.total - before.total);
  return round;
}

void printRound(const char* who, int index, const Round& r) {
  std::printf(
      "  round %d %-14s %10.0f req/s   p50 %7.0f us   p99 %7.0f us   cpu %5.2f us/req   errors %llu   machine busy "
      "%3.0f %%\n",
      index, who, r.perSecond, r.p50us, r.p99us, r.cpuPerRequestUs, static_cast<unsigned long long>(r.errors),
      r.machineBusy * 100);
}

// Takes the median of each figure separately, so the result may combine values from different
// rounds. Needs at least one round. Errors are summed instead, so that a single bad round still
// shows.
Round median(std::vector<Round> rounds) {
  auto middle = [&](double Round::*field) {
    std::vector<double> values;
    for (const auto& r : rounds) values.push_back(r.*field);
    std::sort(values.begin(), values.end());
    // With an even count this is the upper of the two middle values: of 4 rounds, the third
    // smallest.
    return values[values.size() / 2];
  };
  Round m;
  m.perSecond = middle(&Round::perSecond);
  m.p50us = middle(&Round::p50us);
  m.p99us = middle(&Round::p99us);
  m.machineBusy = middle(&Round::machineBusy);
  m.cpuPerRequestUs = middle(&Round::cpuPerRequestUs);
  for (const auto& r : rounds) m.errors += r.errors;
  return m;
}

// "daemon off" keeps nginx in the started process, so the pid the bench holds is the master whose
// workers processTreeSeconds finds. The temp paths all lie in the bench's own directory, so nginx
// needs no write access to system ones. The huge keepalive_requests stops nginx from closing
// connections after a fixed number of requests in mid-round.
bool writeNginxConfig(const testing::TempDir& dir, int port, int workers) {
  std::ofstream config(dir.file("nginx.conf"));
  const std::string d = dir.path().string();
  config << "worker_processes " << workers << ";\ndaemon off;\npid " << d << "/nginx.pid;\nerror_log " << d
         << "/nginx-error.log warn;\nevents { worker_connections 4096; }\nhttp {\n  access_log off;\n"
         << "  keepalive_requests 100000000;\n  keepalive_timeout 60s;\n"
         << "  client_body_temp_path " << d << "/nginx-body;\n  proxy_temp_path " << d << "/nginx-proxy;\n"
         << "  fastcgi_temp_path " << d << "/nginx-fastcgi;\n  uwsgi_temp_path " << d << "/nginx-uwsgi;\n"
         << "  scgi_temp_path " << d << "/nginx-scgi;\n"
         << "  server {\n    listen 127.0.0.1:" << port << ";\n    location / {\n"
         << "      default_type application/json;\n      return 200 '" << kFixedAnswer << "';\n    }\n  }\n}\n";
  return static_cast<bool>(config);
}

// The wrk script: the game's myrank POST for a random one of the sampled
// device keys (the file given after "--"), one seed per wrk thread.
bool writeWrkScript(const std::string& path) {
  std::ofstream script(path);
  // wrk calls setup once per thread in one shared Lua state, which is why the counter can hand out
  // seeds 1 to 4; init then runs inside each thread and sees its own seed. All requests are
  // formatted there in advance, so request() only picks a ready string and costs the client
  // little. The same seeds return in every round, for both servers. The body must stay the same
  // text as myrankBody builds.
  script << "local requests = {}\nlocal threads = 0\n"
            "function setup(thread)\n  threads = threads + 1\n  thread:set('seed', threads)\nend\n"
            "function init(args)\n  math.randomseed(seed * 7919)\n"
            "  local headers = { ['KelvoraAuth'] = 'Basic "
         << kBenchCredential
         << "', ['Content-Type'] = 'application/json' }\n"
            "  for key in io.lines(args[1]) do\n"
            "    local body = '{\"game\":\"orvane\",\"devID\":\"' .. key .. "
            "'\",\"asc\":0,\"ahead\":2,\"report\":\"all\"}'\n"
            "    requests[#requests + 1] = wrk.format('POST', '/Score.svc/Rest/myrank', headers, body)\n"
            "  end\nend\n"
            "function request()\n  return requests[math.random(#requests)]\nend\n";
  return static_cast<bool>(script);
}

// Threads that keep processors busy until destroyed.
class Spinners {
 public:
  // A count of zero or less starts no thread, so the object can be created without --busy.
  explicit Spinners(int count) {
    for (int i = 0; i < count; ++i)
      threads_.emplace_back([this] {
        std::uint64_t spins = 0;
        while (!stop_.load(std::memory_order_relaxed)) ++spins;
        // Publishing the count gives the loop a visible result, so the compiler cannot treat the
        // counting as dead work.
        sink_.fetch_add(spins, std::memory_order_relaxed);
      });
  }
  ~Spinners() {
    // The flag must be set before joining, or join would wait forever on a loop that never ends.
    stop_ = true;
    for (auto& t : threads_) t.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> sink_{0};
  std::vector<std::thread> threads_;
};

}  // namespace

// Prepares the store, key list and configuration, starts both servers, then measures them in turn.
// Local objects are destroyed in reverse order, so on every return the process objects go before
// the directory holding their files.
int main(int argc, char** argv) {
  std::vector<std::string> args;
  int busy = 0;
  for (int i = 1; i < argc; ++i) {
    // The option may stand anywhere, since it and its value are kept out of the positional list:
    // "1000 --busy 4 10" means 1000 players and 10 seconds a round.
    if (std::string(argv[i]) == "--busy" && i + 1 < argc) {
      busy = std::atoi(argv[++i]);
    } else {
      args.emplace_back(argv[i]);
    }
  }
  auto arg = [&](std::size_t index) -> const char* { return index < args.size() ? args[index].c_str() : nullptr; };
  const std::int64_t players = arg(0) ? std::atoll(arg(0)) : 1'000'000;
  const double seconds = arg(1) ? std::atof(arg(1)) : 5.0;
  const int rounds = arg(2) ? std::atoi(arg(2)) : 3;
  const int serverThreads = arg(3) ? std::atoi(arg(3)) : 8;
  const std::string binary = arg(4) ? arg(4) : ORNALY_SERVER_BINARY;
  // Line buffering shows each round as it finishes, even when the output goes to a file or pipe.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // Checked before the store is filled, so a missing tool is reported at once and not after a
  // million inserts.
  for (const char* tool : {kWrk, kNginx}) {
    if (access(tool, X_OK) != 0) {
      std::printf("%s is missing: run scripts/setup\n", tool);
      return 1;
    }
  }
  // Has to come before fillStore, which hashes one key per player through auth.
  if (!auth::initialise()) return 1;

  testing::TempDir dir;
  auto start = Clock::now();
  if (!fillStore(dir.file("ornaly.db"), players)) {
    std::printf("could not fill the store\n");
    return 1;
  }
  std::printf("store: %lld ranked players written in %.1f s\n", static_cast<long long>(players), secondsSince(start));
  {
    // The enclosing block closes both files at its end, which flushes them before the server and
    // wrk read them.
    std::ofstream keys(dir.file("keys.txt"));
    // The fixed seed makes the key list repeatable for a given number of players. Adding 1 to the
    // remainder maps it to players 1..N, the numbers fillStore wrote.
    std::mt19937_64 rng(2026);
    for (std::int64_t i = 0; i < std::min(players, kSampledKeys); ++i)
      keys << deviceKey(1 + static_cast<std::int64_t>(rng() % players)) << "\n";
    std::ofstream config(dir.file("bench.conf"));
    // Port 0 lets the system choose a free port, which is why the real one must be read from the
    // server's log.
    config << "listen = 127.0.0.1:0\ndata_dir = " << dir.path().string() << "\nthreads = " << serverThreads
           << "\ncredential = " << kBenchCredential << "\nstore = sqlite\nscore_game = orvane\nrank_backend = memory\n";
  }
  if (!writeWrkScript(dir.file("myrank.lua"))) return 1;

  testing::ChildProcess server({binary, "--config", dir.file("bench.conf")}, dir.file("server.log"));
  const int ours = waitForListening(dir.file("server.log"), server, 300);
  if (!ours) {
    std::printf("ornaly-server did not start (log in %s)\n", dir.file("server.log").c_str());
    return 1;
  }
  // nginx gets its port through the configuration file, so a free one has to be found before that
  // file is written.
  const int nginxPort = testing::freeLoopbackPort();
  if (!writeNginxConfig(dir, nginxPort, 8)) return 1;
  testing::ChildProcess nginx({kNginx, "-c", dir.file("nginx.conf"), "-p", dir.path().string()}, dir.file("nginx.log"));
  // The pause gives nginx time to exit over a bad configuration or a taken port, which the check
  // below then notices.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  if (!nginx.running()) {
    std::printf("nginx did not start (log in %s)\n", dir.file("nginx.log").c_str());
    return 1;
  }
  std::printf(
      "ornaly-server: %d threads, %lld ranked players (ranks in memory); nginx: 8 workers, a fixed %zu-byte JSON\n",
      serverThreads, static_cast<long long>(players), kFixedAnswer.size());
  std::printf("wrk: %d threads, %d connections, %.0f s a round, %d rounds; %u cores, load average before: %s\n",
              kWrkThreads, kWrkConnections, seconds, rounds, std::thread::hardware_concurrency(),
              loadAverage().c_str());
  if (busy > 0) std::printf("machine loaded by %d spinning threads of this bench for the whole run\n", busy);
  // Created after both servers have started and kept until main returns, so the extra load covers
  // the warm-up and every round but not the startup.
  Spinners spinners(busy);

  // The results of these two runs of 2 s are dropped, so first-use costs do not count in the
  // rounds.
  runWrk(ours, server.pid(), dir.file("myrank.lua"), dir.file("keys.txt"), 2);  // warm both up
  runWrk(nginxPort, nginx.pid(), dir.file("myrank.lua"), dir.file("keys.txt"), 2);
  std::vector<Round> oursRounds, nginxRounds;
  // Each pass measures both servers back to back, so a slow change in the machine's load touches
  // both medians alike.
  for (int i = 1; i <= rounds; ++i) {
    nginxRounds.push_back(runWrk(nginxPort, nginx.pid(), dir.file("myrank.lua"), dir.file("keys.txt"), seconds));
    printRound("nginx", i, nginxRounds.back());
    oursRounds.push_back(runWrk(ours, server.pid(), dir.file("myrank.lua"), dir.file("keys.txt"), seconds));
    printRound("ornaly-server", i, oursRounds.back());
  }
  Round n = median(nginxRounds), o = median(oursRounds);
  std::printf("median nginx          %10.0f req/s   p50 %7.0f us   p99 %7.0f us   cpu %5.2f us/req\n", n.perSecond,
              n.p50us, n.p99us, n.cpuPerRequestUs);
  std::printf("median ornaly-server  %10.0f req/s   p50 %7.0f us   p99 %7.0f us   cpu %5.2f us/req\n", o.perSecond,
              o.p50us, o.p99us, o.cpuPerRequestUs);
  // Every ratio is ours divided by nginx: 300000 against 250000 req/s prints 1.20. Above 1 is
  // better for throughput, below 1 for p99 and processor time. The paired figures after them also
  // give ours first.
  std::printf(
      "ours / nginx: %.2f x requests/s (goal >= 1.0), p99 %.2f x (goal <= 1.2), processor time per request %.2f x; "
      "errors %llu / %llu; machine busy %.0f %% / %.0f %%; load average after: %s\n",
      o.perSecond / n.perSecond, o.p99us / n.p99us, o.cpuPerRequestUs / n.cpuPerRequestUs,
      static_cast<unsigned long long>(o.errors), static_cast<unsigned long long>(n.errors), o.machineBusy * 100,
      n.machineBusy * 100, loadAverage().c_str());
  // SIGQUIT asks nginx for a graceful shutdown, in which workers finish their open requests first.
  nginx.stop(SIGQUIT);
  server.stop(SIGTERM);
  return 0;
}
