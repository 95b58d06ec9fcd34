// Load on the real server over loopback: durable backups on SQLite (small and
// 4 KB ones, with the size of the write-ahead log they leave, so checkpoints
// are paid inside the figures) and Argon2id-bound logins. Starts the server in-process on 127.0.0.1 (8 threads,
// SQLite in a temporary folder), drives it from client threads that each keep
// one connection and send requests back to back, and prints rate and latency.
//
//   server_load_bench [seconds per phase, default 5] [client connections, default 32]
#include "server/api/Api.h"
#include "server/auth/FieldCipher.h"
#include "server/auth/Secrets.h"
#include "server/http/HttpServer.h"
#include "server/log/ServerLog.h"
#include "server/rank/Ranks.h"
#include "server/store/SqliteStore.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ornaly;
using Clock = std::chrono::steady_clock;

// Measures a server that lives in the same process as its clients. The main function sets up
// store, ranks, cipher and server, then gives drive a function that builds a request from a client
// number and a counter. Each client thread in drive times its own Connection, and the merged
// Figures go to print. The backup phases run inside watchingTheLog, which samples a file's size
// from a separate thread meanwhile. The phases follow one another on the same store, and the
// server is stopped and joined after the last. The constant below is both what the server is set
// to expect and what each request carries.
const std::string kCredential = "YmImQ7ibO2KrDFSy";

// One keep-alive connection speaking the game's wire form.
class Connection {
 public:
  explicit Connection(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // Without TCP_NODELAY the kernel may hold a small segment back until earlier data is
    // acknowledged, and that wait would show up as server latency.
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd_);
      // With -1 kept here, post returns false at once and the destructor has nothing to close.
      fd_ = -1;
    }
  }
  ~Connection() {
    if (fd_ >= 0) ::close(fd_);
  }

  // Sends one request and reads its answer; true when it carried "success".
  bool post(const std::string& path, const std::string& body) {
    std::string request = "POST " + path + " HTTP/1.1\r\nKelvoraAuth: Basic " + kCredential +
                          "\r\nContent-Type: application/json\r\nHost: bench\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n" + body;
    // A short send counts as a failure too: the rest of the request is not sent afterwards.
    // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a SIGPIPE
    // that would end the whole bench.
    if (fd_ < 0 || ::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
      return false;
    // One request is out at a time, so whatever the buffer still holds belongs to the answer
    // before.
    buffer_.clear();
    char chunk[16384];
    while (true) {
      // The answer may arrive in pieces, so the search starts over after each recv until the blank
      // line that ends the headers is in.
      auto end = buffer_.find("\r\n\r\n");
      if (end != std::string::npos) {
        auto at = buffer_.find("Content-Length: ");
        // The 16 skips the header name, its colon and the space. Without the header the body
        // counts as empty.
        std::size_t length = at == std::string::npos ? 0 : std::strtoul(buffer_.c_str() + at + 16, nullptr, 10);
        // The 4 is the blank line itself: with headers ending at 120 and a length of 30, the
        // answer is whole at 154 bytes.
        if (buffer_.size() >= end + 4 + length) {
          static const std::string kSuccess = "{\"status\":\"success\"";
          // The body has to begin with this text, so a success field further in does not count.
          return buffer_.compare(end + 4, kSuccess.size(), kSuccess) == 0;
        }
      }
      ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_ = -1;
  std::string buffer_;
};

struct Figures {
  // Each client thread fills its own ok, failed and latencies; seconds is set on the merged total,
  // and the log sizes by watchingTheLog.
  std::uint64_t ok = 0, failed = 0;
  double seconds = 0;
  std::vector<double> latencies;  // microseconds
  std::int64_t walLargest = 0;    // bytes of the write-ahead log, largest seen
  std::int64_t walAfter = 0;      // and at the end of the phase
};

// Runs `clients` threads for `seconds`, each calling request(client, i).
Figures drive(int port, int clients, double seconds,
              const std::function<std::pair<std::string, std::string>(int, std::uint64_t)>& request) {
  std::vector<std::thread> threads;
  // Sized before the first thread starts, so the elements stay where they are and each thread can
  // write its own without a lock.
  std::vector<Figures> parts(static_cast<std::size_t>(clients));
  auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  auto started = Clock::now();
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      Connection connection(port);
      Figures& f = parts[static_cast<std::size_t>(c)];
      // The deadline is checked before a request, not during one, so a request begun just in time
      // is still finished and counted.
      for (std::uint64_t i = 0; Clock::now() < until; ++i) {
        // The body is built before the clock is read, which keeps its cost out of the latency. All
        // threads call the same function object at once, so it must not change shared state.
        auto [path, body] = request(c, i);
        auto t0 = Clock::now();
        bool ok = connection.post(path, body);
        // Failed requests are timed as well, so the percentiles cover ok and failed together.
        f.latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        ok ? ++f.ok : ++f.failed;
      }
    });
  }
  for (auto& t : threads) t.join();
  Figures total;
  // Taken after the joins, so the time includes the last requests that ran past the deadline; the
  // rate is divided by this and not by the nominal length.
  total.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  for (auto& p : parts) {
    total.ok += p.ok;
    total.failed += p.failed;
    total.latencies.insert(total.latencies.end(), p.latencies.begin(), p.latencies.end());
  }
  // The percentile function reads by position and needs the merged list in ascending order.
  std::sort(total.latencies.begin(), total.latencies.end());
  return total;
}

double percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  // With 200 samples, p 0.50 gives index 100. The minimum keeps p 1.0, which would give index 200,
  // on the last element.
  return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * static_cast<double>(sorted.size())))];
}

void print(const char* name, const Figures& f, const char* goal) {
  std::printf("%-22s %10.0f req/s  p50 %8.0f us  p99 %8.0f us  ok %llu  failed %llu  (%s)\n", name,
              static_cast<double>(f.ok) / f.seconds, percentile(f.latencies, 0.50), percentile(f.latencies, 0.99),
              static_cast<unsigned long long>(f.ok), static_cast<unsigned long long>(f.failed), goal);
}

std::int64_t fileBytes(const std::filesystem::path& path) {
  struct stat info {};
  // A file that is not there counts as 0 bytes, so sampling may begin before the log exists.
  return ::stat(path.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
}

// Runs a phase while watching the write-ahead log; prints its largest and
// final size after the phase's figures.
Figures watchingTheLog(const std::filesystem::path& wal, const std::function<Figures()>& phase) {
  std::atomic<bool> running{true};
  std::atomic<std::int64_t> largest{0};
  std::thread sampler([&] {
    while (running) {
      // Only this thread writes the maximum, so a separate load and store is enough. A peak that
      // comes and goes between two samples is not seen.
      largest = std::max(largest.load(), fileBytes(wal));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  Figures figures = phase();
  running = false;
  // The sampler must have ended before its maximum is read, and a thread still joinable when
  // destroyed would end the program.
  sampler.join();
  figures.walLargest = largest;
  figures.walAfter = fileBytes(wal);
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 5;
  int clients = argc > 2 ? std::atoi(argv[2]) : 32;
  // Text that is not a number reads as 0 and is refused here as well; 0.5 seconds is accepted.
  if (seconds <= 0 || seconds > 60 || clients < 1 || clients > 512) {
    std::fprintf(stderr, "usage: server_load_bench [seconds 0-60] [clients 1-512]\n");
    return 2;
  }
  if (!auth::initialise()) return 1;
  log::setMinimumLevel(log::Level::warn);
  // The process id keeps two benches running at once out of each other's database.
  auto dir = std::filesystem::temp_directory_path() / ("ornaly-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);

  config::Settings settings;  // the default Argon2id cost and rate limits off
  settings.credential = kCredential;
  // Pointers to members let one statement set all four limits.
  for (auto limit : {&config::Settings::loginLimit, &config::Settings::backupLimit, &config::Settings::devkeyLimit,
                     &config::Settings::accountLimit}) {
    settings.*limit = {0, 0};
  }
  auto db = store::openSqliteStore((dir / "ornaly.db").string());
  auto ranks = rank::makeRanks({});
  auto serverKeys = auth::generateKeyPair();
  auth::FieldCipher cipher(serverKeys.secretBase64, "");
  auto serverPublic = auth::fromBase64(serverKeys.publicBase64).value_or("");
  // This points into the storage of serverPublic, which must stay alive and unchanged for as long
  // as sealed uses the pointer.
  const auto* pub = reinterpret_cast<const unsigned char*>(serverPublic.data());
  if (!db || !ranks || !cipher.ready()) return 1;
  api::Api api({settings, *db, *ranks, cipher, [] { return static_cast<std::int64_t>(std::time(nullptr)); }});
  http::ServerOptions options;
  options.threads = 8;
  http::HttpServer server(options, api);
  std::string error;
  if (!server.open(error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::string address = server.address();
  int port = std::stoi(address.substr(address.rfind(':') + 1));
  // From here on main has to reach the stop and the join below; leaving earlier would destroy a
  // joinable thread.
  std::thread serving([&] { server.run(); });

  // One device per client connection, registered through the API.
  std::vector<std::string> devices;
  {
    Connection setup(port);
    for (int c = 0; c < clients; ++c) {
      std::string key = auth::newToken();
      // The store is handed the key's hash, while the clients send the key itself.
      db->addDevice("orvane", auth::tokenHash(key), auth::newAlias(), 1);
      // The order of pushing matters: devices[c] is the key of client c, and the request builders
      // look it up that way. The list is only read once the phases start.
      devices.push_back(key);
    }
  }
  std::printf(
      "ornaly-server on %s, 8 server threads, %d client connections, %.0f s per phase, SQLite WAL synchronous=NORMAL\n",
      address.c_str(), clients, seconds);

  const std::string data = "eyJzY29yZSI6MTIzNDUuMCwiZ2FtZWNvdW50IjozMy4wLCJzb3VuZCI6IjEifQ==";
  const auto wal = dir / "ornaly.db-wal";
  auto printLog = [&](const Figures& f) {
    std::printf("%-22s largest %.1f MiB, after the phase %.1f MiB, database %.1f MiB\n", "  write-ahead log",
                static_cast<double>(f.walLargest) / (1 << 20), static_cast<double>(f.walAfter) / (1 << 20),
                static_cast<double>(fileBytes(dir / "ornaly.db")) / (1 << 20));
  };
  auto backups = watchingTheLog(wal, [&] {
    // Each client writes its own device with a score that rises by one per request, 1000.0, then
    // 1001.0, so clients do not compete for a device.
    return drive(port, clients, seconds, [&](int c, std::uint64_t i) {
      return std::make_pair(std::string("/Score.svc/Rest/backup"),
                            R"({"game":"orvane","did":")" + devices[static_cast<std::size_t>(c)] +
                                R"(","name":"Bench","city":"Oslo","cont":"NO","data":")" + data + R"(","scr":)" +
                                std::to_string(1000 + i) + ".0}");
    });
  });
  print("backup (durable)", backups, "goal >= 20000 req/s");
  printLog(backups);

  // Backups of the size the game allows: the log grows fastest here.
  const std::string large(4096, 'Q');
  // Runs on the same database and log file as the phase before, so the sizes printed afterwards
  // include what that phase stored.
  auto largeBackups = watchingTheLog(wal, [&] {
    return drive(port, clients, seconds, [&](int c, std::uint64_t i) {
      return std::make_pair(std::string("/Score.svc/Rest/backup"),
                            R"({"game":"orvane","did":")" + devices[static_cast<std::size_t>(c)] +
                                R"(","name":"Bench","city":"Oslo","cont":"NO","data":")" + large + R"(","scr":)" +
                                std::to_string(1000 + i) + ".0}");
    });
  });
  print("backup 4 KB (durable)", largeBackups, "with its checkpoints");
  printLog(largeBackups);

  auto ranksRead = drive(port, clients, seconds, [&](int c, std::uint64_t) {
    return std::make_pair(std::string("/Score.svc/Rest/myrank"), R"({"game":"orvane","devID":")" +
                                                                     devices[static_cast<std::size_t>(c)] +
                                                                     R"(","asc":0,"ahead":2,"report":"all"})");
  });
  print("myrank (small board)", ranksRead, "for comparison");

  // Logins at the configured Argon2id cost: bound by the hash by design.
  {
    Connection setup(port);
    // Returns an empty string when sealing fails.
    auto sealed = [&](const std::string& text) { return auth::FieldCipher::sealTo(text, pub).value_or(""); };
    setup.post("/users.svc/Rest/account1", R"({"name":"B","email":")" + sealed("") + R"(","uid":")" +
                                               sealed("bencher") + R"(","pass":")" + sealed("benchpass") +
                                               R"(","type":1})");
    // Sealed once and sent by all clients, so no client time goes into encryption during the
    // phase.
    std::string body = R"({"uid":")" + sealed("bencher") + R"(","pass":")" + sealed("benchpass") + R"("})";
    // Eight clients whatever the command line says, one for each server thread.
    auto logins = drive(port, 8, seconds, [&](int, std::uint64_t) {
      return std::make_pair(std::string("/users.svc/Rest/valid1"), body);
    });
    char goal[96];
    // The shift turns bytes into MiB: 67108864 becomes 64.
    std::snprintf(goal, sizeof goal, "Argon2id ops %llu, %llu MiB", static_cast<unsigned long long>(settings.pwhashOps),
                  static_cast<unsigned long long>(settings.pwhashMemory >> 20));
    print("login", logins, goal);
  }

  // The stop has to come first, since the join waits for run to return.
  server.stop();
  serving.join();
  std::error_code ignored;
  // The overload with an error code does not throw, so a folder that cannot be removed leaves the
  // exit code at 0.
  std::filesystem::remove_all(dir, ignored);
  return 0;
}
