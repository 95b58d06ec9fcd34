// myrank end to end: ornaly-server (8 threads, SQLite store, in-memory ranks)
// with N ranked players (1,000,000 unless given) answers real HTTP POSTs from
// a load generator on loopback; prints requests/s and latency percentiles at
// a few concurrency levels, then a PostgreSQL COUNT(*) rank over the same
// scores measured in the same run.
//
//   rank_http_bench [players] [seconds per figure] [memory|redis] [path of ornaly-server]
//
// "redis" runs the server with rank_backend = redis on a private redis-server,
// as instances behind a load balancer would.
#include "TempDir.h"
#include "http_bench_support.h"
#include "rank_bench_support.h"
#include "server/auth/Secrets.h"
#include "support/ChildProcess.h"
#include "support/RedisServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace ornaly;
using namespace ornaly::bench;

namespace {

// One request is in flight at a time, so a single sentAt is enough. The in string holds received
// bytes that do not yet make a whole reply.
struct Connection {
  int fd = -1;
  std::string in;
  Clock::time_point sentAt;
};

// Written by one client thread and read by load after the join, so it needs no lock. Failures
// count for the whole run, latencies only while recording is on.
struct ThreadResult {
  std::vector<float> latencies;
  std::uint64_t failures = 0;
};

// One client thread: `connections` keep-alive connections, one request in
// flight on each, until stop.
void client(int port, int connections, std::int64_t players, const std::atomic<bool>& stop,
            const std::atomic<bool>& recording, ThreadResult& result, unsigned seed) {
  std::mt19937_64 rng(seed);
  const int poll = epoll_create1(0);
  std::vector<Connection> conns(connections);
  auto send = [&](Connection& c) {
    // The request is built before the clock is read, so formatting it is not part of the latency.
    const std::string request = myrankRequest(deviceKey(static_cast<std::int64_t>(1 + rng() % players)));
    c.sentAt = Clock::now();
    // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a SIGPIPE
    // that would end the process. A short write counts as a failure too.
    if (::send(c.fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
      ++result.failures;
  };
  for (int i = 0; i < connections; ++i) {
    Connection& c = conns[i];
    c.fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int one = 1;
    // Sends the small request at once instead of letting Nagle's algorithm hold it back.
    setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A connection that fails here is never added to epoll and sends nothing; its descriptor is
    // closed with the others at the end.
    if (connect(c.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ++result.failures;
      continue;
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u32 = static_cast<std::uint32_t>(i);
    epoll_ctl(poll, EPOLL_CTL_ADD, c.fd, &event);
    // The first request starts the cycle. After that a complete reply triggers the next request,
    // so the load follows the server's speed.
    send(c);
  }
  std::vector<epoll_event> events(connections);
  char buffer[16384];
  while (!stop.load(std::memory_order_relaxed)) {
    // The 100 ms timeout bounds how long a quiet thread takes to notice stop. An error returns -1
    // and skips the inner loop.
    const int ready = epoll_wait(poll, events.data(), connections, 100);
    for (int e = 0; e < ready; ++e) {
      Connection& c = conns[events[e].data.u32];
      // One recv per event is enough: epoll is level-triggered here, so bytes left in the socket
      // raise the event again.
      const ssize_t got = recv(c.fd, buffer, sizeof buffer, 0);
      if (got <= 0) {
        ++result.failures;
        // A closed socket stays readable, so leaving it registered would make epoll_wait return at
        // once for the rest of the run.
        epoll_ctl(poll, EPOLL_CTL_DEL, c.fd, nullptr);
        continue;
      }
      c.in.append(buffer, static_cast<std::size_t>(got));
      const std::size_t headerEnd = c.in.find("\r\n\r\n");
      if (headerEnd == std::string::npos) continue;
      std::size_t length = 0;
      // Both spellings are 15 characters long, which is the offset to the number; strtoul skips
      // the space before it. A match past headerEnd is body text and is ignored.
      for (const char* name : {"Content-Length:", "content-length:"})
        if (std::size_t at = c.in.find(name); at != std::string::npos && at < headerEnd)
          length = std::strtoul(c.in.c_str() + at + 15, nullptr, 10);
      // A reply may arrive in pieces. With the blank line at offset 120 and a length of 40, it is
      // complete at 120 + 4 + 40 = 164 bytes; until then the bytes wait in c.in.
      if (c.in.size() < headerEnd + 4 + length) continue;
      // Read before the reply is checked, so the string searches below are not timed.
      const auto done = Clock::now();
      // A 200 alone is not enough: the body must report success as well. A failed reply is still
      // recorded as a latency.
      const bool ok = c.in.compare(0, 12, "HTTP/1.1 200") == 0 &&
                      c.in.find("\"status\":\"success\"", headerEnd) != std::string::npos;
      if (!ok) ++result.failures;
      // The flag is tested when the reply completes, so a request sent during the warm-up but
      // answered after it counts with its full latency.
      if (recording.load(std::memory_order_relaxed))
        result.latencies.push_back(std::chrono::duration<float, std::micro>(done - c.sentAt).count());
      c.in.erase(0, headerEnd + 4 + length);
      send(c);
    }
  }
  for (Connection& c : conns)
    if (c.fd >= 0) close(c.fd);
  close(poll);
}

// Runs one concurrency level. Only replies completed between the two changes of recording are
// sampled, which is why the rate is divided by seconds without the warm-up.
void load(int port, int threads, int connectionsPerThread, std::int64_t players, double seconds) {
  std::atomic<bool> stop{false}, recording{false};
  std::vector<ThreadResult> results(threads);
  std::vector<std::thread> workers;
  // The threads hold references into results, which has its final size already and must not grow
  // while they run. Seeds differ per thread but repeat at each level.
  for (int t = 0; t < threads; ++t)
    workers.emplace_back(client, port, connectionsPerThread, players, std::cref(stop), std::cref(recording),
                         std::ref(results[t]), 77 + t);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // connect and warm up
  recording = true;
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  recording = false;
  stop = true;
  for (auto& w : workers) w.join();
  std::vector<float> all;
  std::uint64_t failures = 0;
  for (auto& r : results) {
    all.insert(all.end(), r.latencies.begin(), r.latencies.end());
    failures += r.failures;
  }
  const Rate rate = summarise(all, seconds);
  char what[80];
  std::snprintf(what, sizeof what, "myrank over HTTP, %d connections", threads * connectionsPerThread);
  print(what, threads, rate);
  if (failures) std::printf("  %llu failed requests\n", static_cast<unsigned long long>(failures));
}

}  // namespace

int main(int argc, char** argv) {
  const std::int64_t players = argc > 1 ? std::atoll(argv[1]) : 1'000'000;
  const double seconds = argc > 2 ? std::atof(argv[2]) : 3.0;
  const std::string backend = argc > 3 ? argv[3] : "memory";
  const std::string binary = argc > 4 ? argv[4] : ORNALY_SERVER_BINARY;
  if (backend != "memory" && backend != "redis") {
    std::printf("unknown rank backend %s (memory or redis)\n", backend.c_str());
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (!auth::initialise()) return 1;

  // Declared before redis and server, so it is destroyed after them and the folder outlives the
  // processes that use it.
  testing::TempDir dir;
  auto start = Clock::now();
  if (!fillStore(dir.file("ornaly.db"), players)) {
    std::printf("could not fill the store\n");
    return 1;
  }
  std::printf("store: %lld ranked players written in %.1f s\n", static_cast<long long>(players), secondsSince(start));
  std::unique_ptr<testing::RedisServer> redis;
  if (backend == "redis") {
    redis = std::make_unique<testing::RedisServer>();
    if (!redis->running()) {
      std::printf("redis-server did not start: %s\n", redis->failure().c_str());
      return 1;
    }
  }
  {
    // The inner scope closes the file, so the whole configuration is on disk before the server
    // reads it.
    std::ofstream config(dir.file("bench.conf"));
    // Port 0 lets the system pick a free port; waitForListening finds the chosen one through the
    // server's log.
    config << "listen = 127.0.0.1:0\ndata_dir = " << dir.path().string()
           << "\nthreads = 8\ncredential = " << kBenchCredential
           << "\nstore = sqlite\nscore_game = orvane\nrank_backend = " << backend << "\n";
    if (redis) config << "redis_port = " << redis->port() << "\n";
  }
  start = Clock::now();
  testing::ChildProcess server({binary, "--config", dir.file("bench.conf")}, dir.file("server.log"));
  const int port = waitForListening(dir.file("server.log"), server, 300);
  if (!port) {
    std::printf("ornaly-server did not start (log in %s)\n", dir.file("server.log").c_str());
    return 1;
  }
  std::printf("ornaly-server: listening after %.1f s (ranks rebuilt from the store), 8 server threads, %s ranks\n",
              secondsSince(start), backend.c_str());
  // Client threads beside the server's 8; one request in flight per connection.
  const int clientThreads = 6;
  // With 6 client threads these are 12, 24, 48 and 96 connections.
  for (int perThread : {2, 4, 8, 16}) load(port, clientThreads, perThread, players, seconds);
  // Stopped before the baseline so that the server does not compete with PostgreSQL for the
  // processor.
  server.stop(SIGTERM);

  postgresBaseline(players, seconds);
  return 0;
}
