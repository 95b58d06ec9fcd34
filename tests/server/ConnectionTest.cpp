// The HTTP front under load and abuse: pipelined requests answered in order,
// a time limit on each part of a request, a cap on connections in all and
// per client, and an acceptor that waits instead of spinning when the
// process is out of file descriptors. All traffic stays on loopback and
// every case ends by itself within seconds.
#include "TestServer.h"

#include "server/log/ServerLog.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace ornaly::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A TCP connection to the server from a chosen loopback address.
int connectFrom(int port, const char* source) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  // The port stays zero, so the kernel picks a free one at bind.
  sockaddr_in local{};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, source, &local.sin_addr);
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(static_cast<std::uint16_t>(port));
  server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Returns quietly when the peer has gone, because several cases expect the server to close while
// the client is still writing. Callers learn of it from their next read.
void sendAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a closed
    // connection into an error instead of a SIGPIPE that would end the test process.
    ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

// Reads until the peer closes or `limit` passes; what was received, and
// whether the peer closed.
std::pair<std::string, bool> readUntilClosed(int fd, std::chrono::milliseconds limit) {
  std::string received;
  auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    // The deadline can pass between the loop's check and this line. A negative timeout would make
    // poll wait without end, so the wait is raised to at least 1 ms.
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    if (::poll(&p, 1, std::max(left, 1)) <= 0) continue;
    char chunk[4096];
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    // A reset counts as closed just like an orderly end, and what arrived before it is kept.
    if (n <= 0) return {received, true};
    received.append(chunk, static_cast<std::size_t>(n));
  }
  return {received, false};
}

// Processor time the whole test process (the server's threads too) used.
double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // User and system time are added: a loop of failing system calls would show mostly in the
  // second.
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The server's log lines, collected while it lives.
class LogLines {
 public:
  // The sink holds a pointer to this object, so declare it before the TestServer: locals are
  // destroyed in reverse order, and the server's threads are then done before the sink goes. The
  // lock is there because lines can come from several threads.
  LogLines() {
    log::setSink([this](std::string_view line) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
    });
  }
  ~LogLines() { log::setSink({}); }
  // The name must be followed by a space or end the line, so an event whose name merely begins the
  // same way is not counted.
  std::size_t count(std::string_view event) {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& line : lines_)
      n += line.find("event=" + std::string(event) + " ") != std::string::npos ||
           line.ends_with("event=" + std::string(event));
    return n;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Cut in the middle of a header name, so the blank line that ends a head never comes.
const std::string kHalfRequest = "POST /Score.svc/Rest/myrank HTTP/1.1\r\nHost: x\r\nContent-Le";

std::string devidRequest() { return gameRequest("/Score.svc/Rest/devid", R"({"game":"orvane"})", kCredential); }

// Counts status lines by their "HTTP/1.1 " prefix. An interim 100 would count as well, and so
// would a body containing that text.
int countAnswers(const std::string& bytes) {
  int answers = 0;
  for (std::size_t at = bytes.find("HTTP/1.1 "); at != std::string::npos; at = bytes.find("HTTP/1.1 ", at + 1))
    ++answers;
  return answers;
}

TEST(Connections, SettingsAreReadAndChecked) {
  auto loaded = config::parse(
      "max_connections = 500\nmax_connections_per_client = 0\nidle_timeout_seconds = 5\n"
      "header_timeout_seconds = 3\nbody_timeout_seconds = 4\n",
      "test.conf");
  ASSERT_TRUE(loaded.settings) << loaded.error;
  EXPECT_EQ(loaded.settings->maxConnections, 500u);
  // Zero is a valid value for the cap per client, while the overall cap refuses it below.
  EXPECT_EQ(loaded.settings->maxConnectionsPerClient, 0u);
  EXPECT_EQ(loaded.settings->idleTimeoutSeconds, 5);
  EXPECT_EQ(loaded.settings->headerTimeoutSeconds, 3);
  EXPECT_EQ(loaded.settings->bodyTimeoutSeconds, 4);
  // Covers zero, a negative number, a word, a number out of range and an empty value, each in a
  // text of its own so that one refusal cannot hide another.
  for (const char* bad : {"max_connections = 0", "max_connections = -1", "max_connections_per_client = x",
                          "header_timeout_seconds = 0", "body_timeout_seconds = 99999", "idle_timeout_seconds ="}) {
    EXPECT_FALSE(config::parse(std::string(bad) + "\n", "test.conf").settings) << bad;
  }
}

// Seven requests share one connection. The slow password check is second, so an answer sent as
// soon as it is ready would overtake it and change the order of the statuses.
TEST(Connections, PipelinedRequestsAreAnsweredInOrder) {
  TestServer server;
  server.createAccount("annie", "secret1");
  const std::string login = gameRequest(
      "/users.svc/Rest/valid1", R"({"uid":")" + server.enc("annie") + R"(","pass":")" + server.enc("secret1") + R"("})",
      kCredential);
  // A password check (answered off the connection's thread) between quick
  // ones, a malformed body, a 404 and /health, all in one send; the last
  // request arrives in two parts.
  const std::string health = "GET /health HTTP/1.1\r\nHost: x\r\n\r\n";
  // Five whole requests and the first 30 bytes of a sixth, so the server has to keep an incomplete
  // head while it answers those before it.
  const std::string batch = devidRequest() + login + gameRequest("/Score.svc/Rest/myrank", "{", kCredential) +
                            gameRequest("/nothing", "{}", kCredential) + health + devidRequest().substr(0, 30);
  int fd = connectFrom(server.port(), "127.0.0.1");
  ASSERT_GE(fd, 0);
  sendAll(fd, batch);
  std::this_thread::sleep_for(100ms);
  // Completes the sixth request and adds a seventh whose "Connection: close" ends the read below
  // long before its 10 s limit.
  sendAll(fd, devidRequest().substr(30) + "GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  auto [received, closed] = readUntilClosed(fd, 10s);
  ::close(fd);
  EXPECT_TRUE(closed) << "the last request asked to close";
  ASSERT_EQ(countAnswers(received), 7) << received;
  std::vector<int> statuses;
  std::vector<std::string> bodies;
  // Walks the answers by their framing: the code starts 9 characters into the status line and the
  // length 16 after the start of its header. Jumping past each body keeps text inside it from
  // being taken for a new answer.
  for (std::size_t at = 0; (at = received.find("HTTP/1.1 ", at)) != std::string::npos;) {
    statuses.push_back(std::atoi(received.c_str() + at + 9));
    auto headEnd = received.find("\r\n\r\n", at);
    auto length = std::strtoul(received.c_str() + received.find("Content-Length: ", at) + 16, nullptr, 10);
    bodies.push_back(received.substr(headEnd + 4, length));
    at = headEnd + 4 + length;
  }
  EXPECT_EQ(statuses, (std::vector<int>{200, 200, 400, 404, 200, 200, 200}));
  EXPECT_NE(bodies[1].find("\"valid\":\"yes\""), std::string::npos) << bodies[1];
  EXPECT_NE(bodies[0].find("\"devid\""), std::string::npos) << bodies[0];
  EXPECT_NE(bodies[5].find("\"devid\""), std::string::npos) << bodies[5];
}

TEST(Connections, PasswordChecksNeverHoldAConnectionThread) {
  // One connection thread and a costly password hash: /health is answered
  // while a login is being checked, whatever headers the login carries.
  TestServer server([](config::Settings& s) {
    // With a single connection thread, a hash computed on it would hold back /health until the
    // login is done.
    s.threads = 1;
    s.pwhashOps = 3;
    // 64 MiB, in bytes. Together with the three passes it has to make the hash last clearly longer
    // than the 30 ms head start below.
    s.pwhashMemory = 64ull << 20;
  });
  server.createAccount("annie", "secret1");
  const std::string login = gameRequest(
      "/users.svc/Rest/valid1", R"({"uid":")" + server.enc("annie") + R"(","pass":")" + server.enc("secret1") + R"("})",
      kCredential);
  for (const std::string& extra :
       {std::string(), std::string("Origin: https://x.test\r\nAccess-Control-Request-Method: POST\r\n")}) {
    std::string request = login;
    // Inserted right after the request line, the first place where a header may stand.
    request.insert(request.find("\r\n") + 2, extra);
    // Each is written by one thread, and they are compared only after join, so they need no lock.
    Clock::time_point loginDone, healthDone;
    std::thread checking([&] {
      httpExchange(server.port(), request);
      loginDone = Clock::now();
    });
    // Gives the login time to reach its password check. Without the pause /health could simply
    // arrive first, and the order would prove nothing.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(server.raw("GET /health HTTP/1.1\r\nHost: x\r\n\r\n").http, 200);
    healthDone = Clock::now();
    checking.join();
    EXPECT_LT(healthDone, loginDone) << "with headers: " << extra;
  }
}

// The trickling cases tell a limit on the whole part from one that restarts with each byte. At 200
// ms a byte, 99 body bytes take about 20 s, so a restarting limit would miss the 4 s bound by far.
TEST(Connections, EachPartOfARequestHasItsTimeLimit) {
  TestServer server([](config::Settings& s) {
    s.idleTimeoutSeconds = 1;
    s.headerTimeoutSeconds = 1;
    s.bodyTimeoutSeconds = 1;
  });
  struct Case {
    const char* what;
    std::string first;    // sent at once
    std::string trickle;  // then one byte every 200 ms
  };
  // The trickled body is 99 bytes against a declared 100, so it stays incomplete even if every
  // byte is sent.
  const Case cases[] = {
      {"idle, nothing sent", "", ""},
      {"half a head", kHalfRequest, ""},
      {"a head sent one byte at a time", "",
       "POST /Score.svc/Rest/myrank HTTP/1.1\r\nHost: x\r\nX-Slow: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
      {"a body that never ends",
       "POST /Score.svc/Rest/devid HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{\"game\"", ""},
      {"a body sent one byte at a time",
       "POST /Score.svc/Rest/devid HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n", std::string(99, ' ')},
  };
  std::vector<std::thread> clients;
  // Stays at -1 if the connection fails or is not closed in time, which the lower bound then
  // reports. Each thread writes only its own element and the vector is not resized, so no lock is
  // needed.
  std::vector<double> closedAfter(std::size(cases), -1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The index is captured by value because the loop changes it while the threads run.
    clients.emplace_back([&, i] {
      int fd = connectFrom(server.port(), "127.0.0.1");
      if (fd < 0) return;
      auto start = Clock::now();
      sendAll(fd, cases[i].first);
      for (char c : cases[i].trickle) {
        pollfd p{fd, POLLIN, 0};
        // The poll sets the pace and watches for the end at once: it waits 200 ms when nothing
        // happens and returns early when the server answers or closes.
        if (::poll(&p, 1, 200) > 0) break;  // closed (or answered) meanwhile
        sendAll(fd, std::string(1, c));
      }
      auto [received, closed] = readUntilClosed(fd, 6s);
      if (closed) closedAfter[i] = std::chrono::duration<double>(Clock::now() - start).count();
      ::close(fd);
    });
  }
  for (auto& client : clients) client.join();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The limits are 1 s. Half a second below leaves room for coarse timers, and the upper bound
    // for a busy machine.
    EXPECT_GE(closedAfter[i], 0.5) << cases[i].what << ": closed too early";
    EXPECT_LT(closedAfter[i], 4.0) << cases[i].what << ": never closed (-1) or late";
  }
  EXPECT_TRUE(server.post("/Score.svc/Rest/devid", R"({"game":"orvane"})").ok());
}

TEST(Connections, TheIdleLimitStartsWhenTheAnswerIsWritten) {
  // A large file read slowly: the connection waits idle only once the whole
  // answer is out, so the next request on it is still answered.
  TempDir page;
  std::string content(16 << 20, '\0');
  // A xorshift generator with a fixed start: the file is the same on each run and its bytes do not
  // compress well. The state must not be zero, or it would stay zero.
  std::uint64_t x = 88172645463325252ull;
  for (char& c : content) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    c = static_cast<char>(x);
  }
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the server starts.
  std::ofstream(page.file("big.data"), std::ios::binary) << content;
  TestServer server([&](config::Settings& s) {
    s.webRoot = page.path().string();
    s.idleTimeoutSeconds = 1;
  });
  int fd = connectFrom(server.port(), "127.0.0.1");
  ASSERT_GE(fd, 0);
  sendAll(fd, "GET /big.data HTTP/1.1\r\nHost: x\r\n\r\n");
  std::size_t received = 0;
  auto start = Clock::now();
  char chunk[65536];
  // One read takes at most 64 KiB, so the first 10 MiB need at least 160 reads of 15 ms each, or
  // 2.4 s, well past the 1 s idle limit. The count includes the answer's head, so a few last bytes
  // of the file may remain for the next read.
  while (received < content.size()) {
    // Slowly for the first 10 MiB (longer than the idle limit), then at once.
    if (received < (10u << 20)) std::this_thread::sleep_for(15ms);
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    received += static_cast<std::size_t>(n);
  }
  // Guards the test itself: a faster transfer would not have crossed the idle limit.
  EXPECT_GT(Clock::now() - start, 1500ms) << "the answer took longer than the idle limit";
  sendAll(fd, "GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  auto [tail, closed] = readUntilClosed(fd, 5s);
  ::close(fd);
  EXPECT_GE(received, content.size());
  // Searched for rather than expected at the start, since the tail may begin with the file's last
  // bytes.
  EXPECT_NE(tail.find("HTTP/1.1 200"), std::string::npos) << "the second request was answered";
}

TEST(Connections, OneClientHoldingManyHalfRequestsLeavesOthersServed) {
  LogLines log;
  TestServer server([](config::Settings& s) {
    s.maxConnections = 400;
    s.maxConnectionsPerClient = 100;
    s.headerTimeoutSeconds = 3;
  });
  std::vector<int> flood;
  for (int i = 0; i < 1500; ++i) {
    int fd = connectFrom(server.port(), "127.0.0.2");
    if (fd < 0) break;
    sendAll(fd, kHalfRequest);
    flood.push_back(fd);
  }
  ASSERT_EQ(flood.size(), 1500u);
  std::this_thread::sleep_for(300ms);
  // The window covers the twenty requests and a quiet second. A single spinning thread would use
  // about 1 s of processor time in it, twice the bound.
  double cpuBefore = cpuSeconds();
  int served = 0;
  for (int i = 0; i < 20; ++i) served += server.post("/Score.svc/Rest/devid", R"({"game":"orvane"})").ok();
  std::this_thread::sleep_for(1s);
  double cpuUsed = cpuSeconds() - cpuBefore;
  EXPECT_EQ(served, 20) << "the flood takes only its own share of the connections";
  EXPECT_LT(cpuUsed, 0.5) << "a held flood costs no processor time";
  // The flood's connections past its share were told so and closed.
  int refused = 0;
  for (int fd : flood) {
    pollfd p{fd, POLLIN, 0};
    // A zero timeout skips connections with nothing to read, such as those the server still holds
    // open.
    if (::poll(&p, 1, 0) <= 0) continue;
    char chunk[512];
    ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    refused += n > 0 && std::string(chunk, static_cast<std::size_t>(n)).find(" 503 ") != std::string::npos;
  }
  // 1,500 less 100 is 1,400. The slack allows for refusals that do not reach the client, for
  // example when a reset discards them.
  EXPECT_GE(refused, 1300) << "1,500 held, 100 allowed";
  std::size_t refusalLines = log.count("connection_refused");
  EXPECT_GE(refusalLines, 1u);
  EXPECT_LE(refusalLines, 2u) << "refusals are logged at most once per interval";
  // Every refusal is counted, though the log holds most of them back.
  Reply metrics = server.raw("GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_EQ(metrics.http, 200);
  const std::string counter = "ornaly_connections_refused_total{reason=\"client\"} ";
  const std::size_t at = metrics.body.find(counter);
  ASSERT_NE(at, std::string::npos) << metrics.body.substr(0, 600);
  const long long counted = std::atoll(metrics.body.c_str() + at + counter.size());
  EXPECT_GE(counted, refused);
  // Above 1,400 the counter would include connections that belong to the flood's allowed share.
  EXPECT_LE(counted, 1400);
  // The flood is stopped at its own 100, so the overall cap of 400 is not reached and must not be
  // given as a reason.
  EXPECT_NE(metrics.body.find("ornaly_connections_refused_total{reason=\"full\"} 0\n"), std::string::npos);
  for (int fd : flood) ::close(fd);
}

// A client that asks leave to send its body ("Expect: 100-continue", as curl
// does for bodies over 1 KiB) gets "100 Continue" once its head is read and
// accepted, then the answer; a head refused as it stands gets only its
// refusal, and an HTTP/1.0 client (which cannot read a 100) no 100 at all.
TEST(Connections, ABodyWaitingForLeaveGetsItOnceItsHeadIsAccepted) {
  TestServer server;
  const std::string key = server.registerDevice();
  const std::string body = R"({"game":"orvane","devID":")" + key + R"(","asc":0,"ahead":2,"report":"all"})";
  auto head = [&](const char* version, std::size_t length) {
    return std::string("POST /Score.svc/Rest/myrank ") + version + "\r\nHost: x\r\nKelvoraAuth: Basic " +
           kCredential + "\r\nContent-Type: application/json\r\nExpect: 100-continue\r\nContent-Length: " +
           std::to_string(length) + "\r\n\r\n";
  };
  struct Case {
    const char* name;
    const char* version;
    std::size_t length;
    bool continues;         // a 100 before the body
    const char* firstLine;  // of what arrives before the body is sent
  };
  // The HTTP/1.0 case expects an empty first line, which any text starts with. What tests it is
  // the search for " 100 " below.
  const Case cases[] = {
      {"accepted head", "HTTP/1.1", body.size(), true, "HTTP/1.1 100 Continue\r\n\r\n"},
      {"body over the limit", "HTTP/1.1", 100'000, false, "HTTP/1.1 413 "},
      {"HTTP/1.0", "HTTP/1.0", body.size(), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int fd = connectFrom(server.port(), "127.0.0.1");
    ASSERT_GE(fd, 0);
    sendAll(fd, head(c.version, c.length));
    // The server keeps an accepted connection open while it waits for the body, so this read lasts
    // the full 700 ms. The refused head ends it sooner by closing.
    auto [early, closed] = readUntilClosed(fd, 700ms);
    EXPECT_TRUE(early.starts_with(c.firstLine)) << early;
    if (c.continues) {
      EXPECT_EQ(early, c.firstLine) << "nothing but the 100 before the body";
    } else {
      EXPECT_EQ(early.find(" 100 "), std::string::npos) << early;
    }
    // Only the heads that declare the real length get their body. The oversized one has been
    // answered already.
    if (c.length == body.size()) {
      sendAll(fd, body);
      ::shutdown(fd, SHUT_WR);
      auto [rest, ended] = readUntilClosed(fd, 3s);
      EXPECT_NE(rest.find(" 200 OK\r\n"), std::string::npos) << rest;
      EXPECT_NE(rest.find(R"("status":"success")"), std::string::npos) << rest;
      EXPECT_EQ(rest.find(" 100 "), std::string::npos) << "one 100 per request: " << rest;
    } else {
      EXPECT_TRUE(closed) << "a refused head closes the connection";
    }
    ::close(fd);
  }
}

TEST(Connections, AtTheCapNewConnectionsWaitForAFreeSlot) {
  LogLines log;
  TestServer server([](config::Settings& s) {
    s.maxConnections = 50;
    // Zero lifts the cap per client, so one address can fill all 50 slots.
    s.maxConnectionsPerClient = 0;
    s.idleTimeoutSeconds = 2;
  });
  std::vector<int> idle;
  for (int i = 0; i < 50; ++i) idle.push_back(connectFrom(server.port(), "127.0.0.2"));
  std::this_thread::sleep_for(300ms);
  auto start = Clock::now();
  Reply late = server.post("/Score.svc/Rest/devid", R"({"game":"orvane"})");
  double waited = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_TRUE(late.ok()) << "served once the idle connections timed out";
  // The idle connections are about 0.3 s old when the request starts and live for 2 s, so it
  // should wait roughly 1.7 s.
  EXPECT_GT(waited, 1.0) << "no slot was free before the idle time-out";
  EXPECT_GE(log.count("connections_at_cap"), 1u);
  EXPECT_LE(log.count("connections_at_cap"), 2u);
  for (int fd : idle) ::close(fd);
}

// The directory being read is itself an open descriptor and is counted too, which the margin of 40
// below easily absorbs.
std::size_t openFiles() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST(Connections, OutOfFileDescriptorsTheAcceptorWaitsAndRecovers) {
  LogLines log;
  TestServer server([](config::Settings& s) { s.maxConnectionsPerClient = 0; });
  // The flood comes from a child process, so only the server's side of each
  // connection counts against this process's lowered limit.
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child waits for one byte, so the flood cannot start before the parent has lowered its
    // limit. It leaves by _exit, which skips destructors and exit handlers belonging to the
    // parent's server and test run.
    char byte;
    if (::read(go[0], &byte, 1) != 1) _exit(1);
    std::vector<int> fds;
    for (int i = 0; i < 200; ++i) fds.push_back(connectFrom(server.port(), "127.0.0.2"));
    ::sleep(2);
    _exit(0);
  }
  ::close(go[0]);
  rlimit saved{};
  getrlimit(RLIMIT_NOFILE, &saved);
  rlimit low = saved;
  // Room for about 40 more descriptors against 200 connections, so accepting must fail partway.
  // Only the soft limit moves, which lets the process raise it again, and the child forked earlier
  // keeps its own.
  low.rlim_cur = openFiles() + 40;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  ASSERT_EQ(::write(go[1], "x", 1), 1);
  std::this_thread::sleep_for(500ms);
  // Measured after the limit is reached. The child holds its connections for 2 s, longer than the
  // 1.5 s of waiting here, so the queue stays full throughout.
  double cpuBefore = cpuSeconds();
  std::this_thread::sleep_for(1s);
  double cpuUsed = cpuSeconds() - cpuBefore;
  // Restored before the checks, and before the last request needs descriptors of its own.
  setrlimit(RLIMIT_NOFILE, &saved);
  ::close(go[1]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_LT(cpuUsed, 0.5) << "the acceptor must not spin on a queue it cannot take from";
  EXPECT_EQ(log.count("accept_failed"), 1u) << "one line for the episode";
  EXPECT_TRUE(server.post("/Score.svc/Rest/devid", R"({"game":"orvane"})").ok()) << "serving again";
}

}  // namespace
}  // namespace ornaly::testing
