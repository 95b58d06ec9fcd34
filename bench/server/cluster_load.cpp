// The load and checking client of the cluster benches (bench/server/cluster-*),
// on loopback only. Modes:
//
//   cluster_load fill PLAYERS DIR
//       writes DIR/devices.tsv and DIR/scores.tsv (PostgreSQL COPY text) for
//       ranked players 1..PLAYERS, whose device keys the other modes send.
//   cluster_load run --target PORT… [--threads T] [--connections C]
//                    [--seconds S] [--rate R] [--mix myrank=80,postscore=10,…]
//                    [--players N] [--acked FILE] [--timeline] [--score-base B]
//       keep-alive connections spread over the targets send the game's
//       requests, closed-loop (one in flight per connection) or at a steady R
//       requests/s (latency counted from when each request was due, so a
//       stall is not hidden); prints errors and percentiles. Every write
//       goes from one connection only for a given device and raises its
//       score, so FILE ("device<TAB>score", the last acknowledged score of
//       each device written) can be checked against the store afterwards:
//       the stored score is at least the acknowledged one.
//   cluster_load lag --target PORT… [--posts N] [--players N] [--gap-ms G]
//       posts a new top score on each target in turn and times until every
//       other target ranks it first.
//   cluster_load warm --target PORT… [--players N] [--threads T]
//       asks every target once for every player's rank, so that each
//       instance holds every device in memory before a measurement.
//   cluster_load agree --target PORT… [--players N] [--sample K]
//                      [--within S] [--scores FILE]
//       waits until every target gives the same rank for K players (at most
//       S seconds) and, with FILE ("device<TAB>score" from the store), that
//       each rank lies among the ranks the stored scores allow.
//
// The credential comes from ORNALY_CREDENTIAL (scripts/cluster sets it).
#include "LatencyHistogram.h"
#include "http_bench_support.h"
#include "server/auth/FieldCipher.h"
#include "server/auth/Secrets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

using namespace ornaly;
using namespace ornaly::bench;
using Clock = std::chrono::steady_clock;

namespace {

// Loads and checks a group of server instances through plain sockets. The main function turns the
// command line into Args and picks a mode; the request builders, takeReply and succeeded serve
// both ways of talking to a server. The load mode gives each thread its own epoll loop,
// connections and Tally, sharing just the settings and a stop flag, and merges the tallies after
// the threads are joined. The checking modes use Link, which sends a request and blocks for its
// answer. The mode that writes table files uses no connection, but takes its device keys from the
// same function as the requests.
std::string credential() {
  const char* value = std::getenv("ORNALY_CREDENTIAL");
  return value ? value : kBenchCredential;
}

double secondsBetween(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// A negative span becomes 0; cast straight to unsigned it would turn into an enormous latency.
std::uint64_t microsBetween(Clock::time_point a, Clock::time_point b) {
  return static_cast<std::uint64_t>(
      std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::microseconds>(b - a).count()));
}

// "18101", "127.0.0.1:18101" or "http://127.0.0.1:18101": loopback ports only.
int portOf(std::string text) {
  if (text.rfind("http://", 0) == 0) text.erase(0, 7);
  if (auto colon = text.rfind(':'); colon != std::string::npos) {
    // 0 is the answer for anything unusable, and parse rejects the command line on it.
    if (text.substr(0, colon) != "127.0.0.1" && text.substr(0, colon) != "localhost") return 0;
    text.erase(0, colon + 1);
  }
  const int port = std::atoi(text.c_str());
  return port > 0 && port < 65536 ? port : 0;
}

std::string post(const std::string& path, const std::string& body) {
  // The whole request is one string. Content-Length is the body's size in bytes, which on a
  // connection kept open tells the server where this request ends.
  return "POST " + path + " HTTP/1.1\r\nKelvoraAuth: Basic " + credential() +
         "\r\nContent-Type: application/json\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

std::string myrank(std::int64_t player) { return post("/Score.svc/Rest/myrank", myrankBody(deviceKey(player))); }

std::string postscore(std::int64_t player, double score) {
  // snprintf cuts what does not fit. The fixed text takes 43 characters, so key and score together
  // have 116 before the JSON loses its end.
  char body[160];
  std::snprintf(body, sizeof body, "{\"game\":\"orvane\",\"did\":\"%s\",\"scr\":%.0f,\"ahead\":0}",
                deviceKey(player).c_str(), score);
  return post("/Score.svc/Rest/score", body);
}

std::string backup(std::int64_t player, double score) {
  // The score is part of the saved text, so a device's saved data changes with each new score.
  const std::string game = "saved game " + std::to_string(static_cast<std::int64_t>(score));
  // Base64 contains no quotes or backslashes, so it can go into the JSON string below unescaped.
  const std::string saved = auth::toBase64(reinterpret_cast<const unsigned char*>(game.data()), game.size());
  char body[256];
  std::snprintf(body, sizeof body,
                "{\"game\":\"orvane\",\"did\":\"%s\",\"name\":\"n\",\"city\":\"c\",\"cont\":\"k\","
                "\"data\":\"%s\",\"scr\":%.0f}",
                deviceKey(player).c_str(), saved.c_str(), score);
  return post("/Score.svc/Rest/backup", body);
}

std::string topscores() {
  return post("/Score.svc/Rest/topscores",
              "{\"game\":\"orvane\",\"report\":\"all\",\"did\":\"\",\"count\":10,\"asc\":0,\"cat\":1}");
}

// Returns a connected descriptor that the caller must close, or -1 with nothing left open.
int connectTo(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // A send that makes no progress for 5 seconds fails instead of blocking its thread. On Linux the
  // same limit bounds connect, so it is set before that call.
  timeval limit{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Keeps sending until all bytes are with the kernel. After false, part of the request may already
// have gone out, so the connection cannot be used for another; both callers close it.
bool sendAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // A peer that has closed gives an error here; without MSG_NOSIGNAL the signal would end the
    // process.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

struct Reply {
  // Stays 0 when the answer does not start with an HTTP/1.0 or HTTP/1.1 status line.
  int status = 0;
  std::string body;
};

// One whole answer at the front of `in` (removed from it), if it is there.
std::optional<Reply> takeReply(std::string& in) {
  const std::size_t headEnd = in.find("\r\n\r\n");
  if (headEnd == std::string::npos) return std::nullopt;
  std::size_t length = 0;
  // Walks the line ends up to the blank line; the header after each one starts two characters on.
  // The comparison ignores case, as header names may come in either. With no such header the
  // length stays 0.
  for (std::size_t line = in.find("\r\n"); line < headEnd; line = in.find("\r\n", line + 2)) {
    static constexpr char kName[] = "content-length:";
    if (strncasecmp(in.c_str() + line + 2, kName, sizeof kName - 1) == 0)
      length = std::strtoul(in.c_str() + line + 2 + sizeof kName - 1, nullptr, 10);
  }
  // Nothing has been removed yet, so the caller can append more bytes and try again. With headers
  // ending at 100 and a length of 20, 124 bytes are needed.
  if (in.size() < headEnd + 4 + length) return std::nullopt;
  Reply reply;
  if (in.compare(0, 9, "HTTP/1.1 ") == 0 || in.compare(0, 9, "HTTP/1.0 ") == 0)
    reply.status = std::atoi(in.c_str() + 9);
  reply.body = in.substr(headEnd + 4, length);
  // Bytes beyond this answer stay in the buffer as the beginning of the next one.
  in.erase(0, headEnd + 4 + length);
  return reply;
}

// Both conditions count: a 200 whose body reports something else is a refusal, and the load mode
// then lists it under HTTP 200.
bool succeeded(const Reply& reply) {
  return reply.status == 200 && reply.body.find("\"status\":\"success\"") != std::string::npos;
}

// The "rank" of an answer, 0 when it has none.
std::int64_t rankIn(const Reply& reply) {
  // The rank is sent as a quoted string, so 8 characters are skipped to reach the digits, and the
  // conversion stops at the closing quote.
  const std::size_t at = reply.body.find("\"rank\":\"");
  return at == std::string::npos ? 0 : std::atoll(reply.body.c_str() + at + 8);
}

// A blocking keep-alive connection for the checking modes.
class Link {
 public:
  // Opens nothing yet; the first exchange connects.
  explicit Link(int port) : port_(port) {}
  ~Link() {
    if (fd_ >= 0) close(fd_);
  }
  // A copy would hold the same descriptor, and both destructors would close it.
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;
  // Lets a vector move its links when it grows. The source gives up its descriptor, so its
  // destructor does not close the connection that has moved on.
  Link(Link&& other) noexcept : port_(other.port_), fd_(other.fd_) { other.fd_ = -1; }

  int port() const { return port_; }

  // One exchange; a dropped keep-alive connection is opened again once.
  std::optional<Reply> exchange(const std::string& request) {
    // The second attempt sends the same request again, so a server that took the first but lost
    // the connection may get it twice. For the requests sent here that means repeating a question
    // or posting the same score.
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (fd_ < 0 && (fd_ = connectTo(port_)) >= 0) {
        // Limits each wait for data to 5 seconds; a timeout ends the attempt just as a closed
        // connection does.
        timeval limit{5, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      }
      // A refused connect ends the exchange without the second attempt.
      if (fd_ < 0) return std::nullopt;
      if (sendAll(fd_, request)) {
        // Starts empty for each attempt, so half an answer from a broken connection cannot be
        // joined to the next one.
        std::string in;
        char buffer[8192];
        while (true) {
          if (auto reply = takeReply(in)) return reply;
          const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
          if (got <= 0) break;
          in.append(buffer, static_cast<std::size_t>(got));
        }
      }
      // Closed after a timeout as well: a late answer on the same connection would be read as the
      // answer to the next request.
      close(fd_);
      fd_ = -1;
    }
    return std::nullopt;
  }

 private:
  int port_;
  int fd_ = -1;
};

// ---- command line -------------------------------------------------------

struct Args {
  std::vector<int> targets;
  int threads = 4;
  int connections = 64;
  double seconds = 10;
  double rate = 0;  // 0: closed loop
  // Weights indexed by Kind; they are shares of their own sum and need not add up to 100.
  std::array<int, 4> mix{100, 0, 0, 0};
  std::int64_t players = 100'000;
  std::string acked;
  bool timeline = false;
  // Above what the fill mode writes, whose scores end at 400008, so with this default the first
  // score a connection posts, 500001, already beats them.
  double scoreBase = 500'000;
  int posts = 200;
  int gapMs = 20;
  int sample = 200;
  double within = 30;
  std::string scores;
};

// The order is shared with kKindNames, with the mix in Args and with the arrays in Tally. The last
// entry is the count, and the mix arrays are written with a plain 4 that must match it.
enum Kind { kMyrank, kPostscore, kBackup, kTopscores, kKinds };
const char* const kKindNames[kKinds] = {"myrank", "postscore", "backup", "topscores"};

bool parseMix(const std::string& text, std::array<int, 4>& mix) {
  // Naming one kind clears the default, so kinds left out get no requests: myrank=80,postscore=10
  // gives 80, 10, 0, 0.
  mix = {0, 0, 0, 0};
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    const std::string part = text.substr(at, end - at);
    const std::size_t equals = part.find('=');
    if (equals == std::string::npos) return false;
    const std::string name = part.substr(0, equals);
    int kind = 0;
    while (kind < kKinds && name != kKindNames[kind]) ++kind;
    if (kind == kKinds) return false;
    // Text that is not a number counts as 0.
    mix[kind] = std::atoi(part.c_str() + equals + 1);
    if (mix[kind] < 0) return false;
    at = end + 1;
  }
  // The sum must be positive, because the load loop draws a random number modulo it.
  return mix[0] + mix[1] + mix[2] + mix[3] > 0;
}

// One parser serves all modes but fill, so a mode accepts flags that it does not use. Numbers out
// of range are raised to a minimum; an unknown flag or a missing value gives no result, and main
// prints the usage text.
std::optional<Args> parse(int argc, char** argv) {
  Args a;
  for (int i = 2; i < argc; ++i) {
    const std::string flag = argv[i];
    // The one flag without a value, so it has to be handled before the next argument is taken as
    // one.
    if (flag == "--timeline") {
      a.timeline = true;
      continue;
    }
    if (i + 1 >= argc) return std::nullopt;
    const std::string value = argv[++i];
    if (flag == "--target") {
      const int port = portOf(value);
      if (!port) return std::nullopt;
      a.targets.push_back(port);
    } else if (flag == "--threads")
      a.threads = std::max(1, std::atoi(value.c_str()));
    else if (flag == "--connections")
      a.connections = std::max(1, std::atoi(value.c_str()));
    else if (flag == "--seconds")
      a.seconds = std::max(0.1, std::atof(value.c_str()));
    else if (flag == "--rate")
      a.rate = std::max(0.0, std::atof(value.c_str()));
    else if (flag == "--mix") {
      if (!parseMix(value, a.mix)) return std::nullopt;
    } else if (flag == "--players")
      a.players = std::max<std::int64_t>(1, std::atoll(value.c_str()));
    else if (flag == "--acked")
      a.acked = value;
    else if (flag == "--score-base")
      a.scoreBase = std::atof(value.c_str());
    else if (flag == "--posts")
      a.posts = std::max(1, std::atoi(value.c_str()));
    else if (flag == "--gap-ms")
      a.gapMs = std::max(0, std::atoi(value.c_str()));
    else if (flag == "--sample")
      a.sample = std::max(1, std::atoi(value.c_str()));
    else if (flag == "--within")
      a.within = std::max(0.1, std::atof(value.c_str()));
    else if (flag == "--scores")
      a.scores = value;
    else
      return std::nullopt;
  }
  if (a.targets.empty()) return std::nullopt;
  // Each thread gets at least one connection: 8 threads with 4 connections become 8 with 8.
  a.connections = std::max(a.connections, a.threads);
  return a;
}

// ---- run: the load ------------------------------------------------------

struct Slot {
  // -1 while the connection is down.
  int fd = -1;
  int port = 0;
  std::int64_t index = 0;  // which devices this connection writes
  // True from sending until the answer, a drop or the end of the run; a slot has at most one
  // request out.
  bool busy = false;
  Kind kind = kMyrank;
  // Device and score describe the write in flight and mean nothing while the kind is a read.
  std::int64_t device = 0;
  double score = 0;
  // Counts this connection's writes over all its devices, so the third one scores the base plus 3
  // whichever device it goes to.
  std::uint64_t writes = 0;
  // Where the latency starts: the scheduled time at a steady rate, or the start of the loop's
  // round in closed loop.
  Clock::time_point due;
  // The default lies in the past, so the first connect is tried at once.
  Clock::time_point retryAt;
  std::string in;
};

struct Tally {
  // One per thread, so counting needs no locks; run merges them after the joins.
  LatencyHistogram all;
  std::array<LatencyHistogram, kKinds> kinds;
  std::array<std::uint64_t, kKinds> ok{}, failed{};
  std::map<int, std::uint64_t> statuses;  // of answers that were not a success
  // Here closed counts connections lost with a request out, unanswered the requests still out
  // after the final wait, and behind the scheduled ones that were not sent.
  std::uint64_t sent = 0, closed = 0, connectFailures = 0, unanswered = 0, behind = 0, maxBacklog = 0;
  std::vector<std::uint64_t> okPerSecond, failedPerSecond;
  std::unordered_map<std::int64_t, double> acked;

  void second(std::size_t s, bool good) {
    // Both lists grow together and keep the same length, which lets the merge and the timeline
    // walk them with one index.
    auto& v = good ? okPerSecond : failedPerSecond;
    if (v.size() <= s) {
      okPerSecond.resize(s + 1);
      failedPerSecond.resize(s + 1);
    }
    ++v[s];
  }
};

void runThread(const Args& a, int thread, const std::atomic<bool>& stop, Clock::time_point start, Tally& tally) {
  // A fixed seed per thread makes each run with the same settings start from the same random
  // sequence.
  std::mt19937_64 rng(1234 + thread);
  // The first threads take the remainder: 10 connections over 4 threads are split 3, 3, 2, 2. The
  // sum below counts those of the earlier threads, so the first indexes are 0, 3, 6 and 8 and no
  // index is used twice.
  const int perThread = a.connections / a.threads + (thread < a.connections % a.threads ? 1 : 0);
  int firstIndex = 0;
  for (int t = 0; t < thread; ++t) firstIndex += a.connections / a.threads + (t < a.connections % a.threads ? 1 : 0);
  const int poll = epoll_create1(EPOLL_CLOEXEC);
  std::vector<Slot> slots(perThread);
  std::vector<int> idle, down;
  for (int i = 0; i < perThread; ++i) {
    slots[i].index = firstIndex + i;
    // Goes by the index over all threads, so the targets share the connections evenly even when
    // each thread has just a few.
    slots[i].port = a.targets[(firstIndex + i) % a.targets.size()];
    down.push_back(i);
  }
  const int total = std::accumulate(a.mix.begin(), a.mix.end(), 0);
  const double threadRate = a.rate / a.threads;
  // Due times that have come but whose requests still wait for a connection, oldest first.
  std::deque<Clock::time_point> backlog;
  std::uint64_t scheduled = 0;
  // How many devices each connection can write. 100000 players over 64 connections give 1562, so
  // index 0 writes 1, 65, 129 and so on up to 99905. Keeping the sets apart takes at least as many
  // players as connections.
  const std::int64_t writeGroups = std::max<std::int64_t>(1, a.players / a.connections);

  auto drop = [&](int i) {
    Slot& s = slots[i];
    epoll_ctl(poll, EPOLL_CTL_DEL, s.fd, nullptr);
    close(s.fd);
    s.fd = -1;
    // Half an answer from the old connection must not be put in front of the first answer on the
    // new one.
    s.in.clear();
    // A connection lost while no request was out is not an error in the figures; it is just opened
    // again.
    if (s.busy) {
      ++tally.closed;
      tally.second(static_cast<std::size_t>(secondsBetween(start, Clock::now())), false);
    }
    s.busy = false;
    // The pause keeps the loop from hammering a server that is down with connects.
    s.retryAt = Clock::now() + std::chrono::milliseconds(20);
    down.push_back(i);
  };
  auto send = [&](int i, Clock::time_point due) {
    Slot& s = slots[i];
    // Takes each kind's weight off the number until it falls inside one. With weights 80, 10, 5, 5
    // a draw of 93 leaves 13, then 3, which is below 5, so it is a backup.
    int pick = static_cast<int>(rng() % static_cast<std::uint64_t>(total));
    int kind = 0;
    while (pick >= a.mix[kind]) pick -= a.mix[kind++];
    s.kind = static_cast<Kind>(kind);
    std::string request;
    if (s.kind == kPostscore || s.kind == kBackup) {
      // Devices index+1, index+1+C, …: no other connection writes them.
      s.device = std::min<std::int64_t>(
          a.players,
          s.index + 1 + a.connections * static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(writeGroups)));
      // Rises with each write of this connection, so a later write to the same device carries the
      // higher score.
      s.score = a.scoreBase + static_cast<double>(++s.writes);
      request = s.kind == kPostscore ? postscore(s.device, s.score) : backup(s.device, s.score);
    } else if (s.kind == kMyrank) {
      request = myrank(1 + static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(a.players)));
    } else {
      request = topscores();
    }
    // Marked busy before sending, so that a failed send is counted by drop as a request cut off.
    s.busy = true;
    s.due = due;
    ++tally.sent;
    if (!sendAll(s.fd, request)) drop(i);
  };

  std::vector<epoll_event> events(std::max(1, perThread));
  char buffer[65536];
  // Reads what connection i has sent; its next whole answer, if one is in.
  // A closed or broken connection is dropped.
  auto receive = [&](int i) -> std::optional<Reply> {
    Slot& s = slots[i];
    if (s.fd < 0) return std::nullopt;
    // The sockets are blocking, so the flag keeps one slow connection from stalling the others.
    // One read per call is enough: epoll reports the socket again while bytes remain.
    const ssize_t got = recv(s.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got <= 0) {
      // Having no data yet, or being interrupted, leaves the connection as it is.
      if (got == 0 || (errno != EAGAIN && errno != EINTR)) drop(i);
      return std::nullopt;
    }
    s.in.append(buffer, static_cast<std::size_t>(got));
    return takeReply(s.in);
  };
  // Counts the answer to the request slot s had out; true when it succeeded.
  auto record = [&](Slot& s, const Reply& reply, Clock::time_point done) {
    s.busy = false;
    // Counted from the due time, so waiting for a free connection is part of the latency. Refused
    // answers are timed as well.
    const std::uint64_t micros = microsBetween(s.due, done);
    tally.all.add(micros);
    tally.kinds[s.kind].add(micros);
    const bool good = succeeded(reply);
    if (good) {
      ++tally.ok[s.kind];
      // An earlier entry for the device can be overwritten: this connection has one request out at
      // a time and its scores rise, so the newest acknowledged score is the highest.
      if (s.kind == kPostscore || s.kind == kBackup) tally.acked[s.device] = s.score;
    } else {
      ++tally.failed[s.kind];
      ++tally.statuses[reply.status];
    }
    return good;
  };
  // Relaxed order is enough, as the flag guards no other data; the results are handed over by the
  // join.
  while (!stop.load(std::memory_order_relaxed)) {
    const Clock::time_point now = Clock::now();
    for (std::size_t d = 0; d < down.size();) {
      Slot& s = slots[down[d]];
      if (s.retryAt > now) {
        ++d;
        continue;
      }
      // This connect blocks the thread, so its other connections wait meanwhile.
      s.fd = connectTo(s.port);
      if (s.fd < 0) {
        ++tally.connectFailures;
        s.retryAt = now + std::chrono::milliseconds(20);
        ++d;
        continue;
      }
      epoll_event event{};
      event.events = EPOLLIN | EPOLLRDHUP;
      // The event carries the slot's number, which stays valid when the descriptor changes on
      // reconnecting.
      event.data.u32 = static_cast<std::uint32_t>(down[d]);
      epoll_ctl(poll, EPOLL_CTL_ADD, s.fd, &event);
      idle.push_back(down[d]);
      // Fills the gap with the last entry, so d stays put and that entry is looked at next.
      down[d] = down.back();
      down.pop_back();
    }
    if (a.rate > 0) {
      // How many requests should have gone out by now. A rate of 1000 over 4 threads is 250 each,
      // so after 2 seconds 500 are due, and number 250 is dated exactly 1 second after the start.
      const auto due = static_cast<std::uint64_t>(secondsBetween(start, now) * threadRate);
      for (; scheduled < due; ++scheduled)
        backlog.push_back(start + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(static_cast<double>(scheduled) / threadRate)));
      // Measured before the idle connections take their share, so the peak includes requests that
      // are sent right after.
      tally.maxBacklog = std::max<std::uint64_t>(tally.maxBacklog, backlog.size());
      // Oldest first, each with its own due time, so a stall shows in the latency of all the
      // requests it delayed.
      while (!idle.empty() && !backlog.empty()) {
        const int i = idle.back();
        idle.pop_back();
        send(i, backlog.front());
        backlog.pop_front();
      }
    } else {
      // Ends even when sends fail, because drop puts the slot on the down list and not back on
      // this one.
      while (!idle.empty()) {
        const int i = idle.back();
        idle.pop_back();
        send(i, now);
      }
    }
    // Waits at most 1 ms, so that the schedule, the reconnects and the stop flag are looked at
    // even when no answers come.
    const int ready = epoll_wait(poll, events.data(), static_cast<int>(events.size()), 1);
    for (int e = 0; e < ready; ++e) {
      const int i = static_cast<int>(events[e].data.u32);
      Slot& s = slots[i];
      std::optional<Reply> reply = receive(i);
      if (!reply) continue;
      if (!s.busy) {  // an answer nobody asked for: the connection is out of step
        drop(i);
        continue;
      }
      const Clock::time_point done = Clock::now();
      // The second is that of the answer, not of the sending, so a stall appears as seconds with
      // few successes.
      tally.second(static_cast<std::size_t>(secondsBetween(start, done)), record(s, *reply, done));
      if (reply->status == 0) {  // not HTTP: start afresh
        drop(i);
        continue;
      }
      idle.push_back(i);
    }
  }
  // Wait a little for the answers still owed, so their writes are counted.
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(3);
  auto owed = [&] { return std::count_if(slots.begin(), slots.end(), [](const Slot& s) { return s.busy; }); };
  while (owed() > 0 && Clock::now() < deadline) {
    // A connection that breaks during this wait is dropped by receive, which clears its busy mark
    // and so lowers the number owed.
    const int ready = epoll_wait(poll, events.data(), static_cast<int>(events.size()), 10);
    for (int e = 0; e < ready; ++e) {
      const int i = static_cast<int>(events[e].data.u32);
      Slot& s = slots[i];
      // These answers go into the totals and percentiles but not into the counts per second.
      if (std::optional<Reply> reply = receive(i); reply && s.busy) record(s, *reply, Clock::now());
    }
  }
  // Whatever is still busy has passed the deadline. Whether the server carried out such a write is
  // unknown, so it is not among the acknowledged ones.
  tally.unanswered += static_cast<std::uint64_t>(owed());
  tally.behind += backlog.size();
  for (Slot& s : slots)
    if (s.fd >= 0) close(s.fd);
  close(poll);
}

int run(const Args& a) {
  std::printf("load: %d threads, %d connections over %zu target(s), %s for %.0f s, mix", a.threads, a.connections,
              a.targets.size(),
              a.rate > 0 ? ("steady " + std::to_string(static_cast<long>(a.rate)) + " req/s").c_str() : "closed loop",
              a.seconds);
  for (int k = 0; k < kKinds; ++k)
    if (a.mix[k]) std::printf(" %s %d", kKindNames[k], a.mix[k]);
  std::printf("\n");
  // Full size from the start, since each worker holds a reference to its element.
  std::vector<Tally> tallies(a.threads);
  std::atomic<bool> stop{false};
  // One start for all threads, so that their seconds line up when added together.
  const Clock::time_point start = Clock::now();
  std::vector<std::thread> workers;
  for (int t = 0; t < a.threads; ++t)
    workers.emplace_back(runThread, std::cref(a), t, std::cref(stop), start, std::ref(tallies[t]));
  std::this_thread::sleep_for(std::chrono::duration<double>(a.seconds));
  // Workers notice this at their next round and then wait up to 3 seconds for answers, so the
  // joins can take that long.
  stop = true;
  for (auto& w : workers) w.join();
  // The length asked for, without the final wait, is what the rate is divided by.
  const double seconds = a.seconds;

  Tally all;
  for (Tally& t : tallies) {
    all.all.merge(t.all);
    for (int k = 0; k < kKinds; ++k) {
      all.kinds[k].merge(t.kinds[k]);
      all.ok[k] += t.ok[k];
      all.failed[k] += t.failed[k];
    }
    for (auto [status, n] : t.statuses) all.statuses[status] += n;
    all.sent += t.sent;
    all.closed += t.closed;
    all.connectFailures += t.connectFailures;
    all.unanswered += t.unanswered;
    all.behind += t.behind;
    all.maxBacklog = std::max(all.maxBacklog, t.maxBacklog);
    // Threads may have seen their last answer in different seconds, so the sum is stretched to the
    // longest list before adding.
    const std::size_t n = std::max(all.okPerSecond.size(), t.okPerSecond.size());
    all.okPerSecond.resize(n);
    all.failedPerSecond.resize(n);
    for (std::size_t s = 0; s < t.okPerSecond.size(); ++s) {
      all.okPerSecond[s] += t.okPerSecond[s];
      all.failedPerSecond[s] += t.failedPerSecond[s];
    }
    // A device not yet in the merged map starts at 0, and the maximum keeps the highest
    // acknowledged score.
    for (auto [device, score] : t.acked) all.acked[device] = std::max(all.acked[device], score);
  }
  std::uint64_t ok = 0, failed = 0;
  for (int k = 0; k < kKinds; ++k) {
    ok += all.ok[k];
    failed += all.failed[k];
  }
  // Failed connects are printed but left out here, since no request was out at the time.
  const std::uint64_t errors = failed + all.closed + all.unanswered;
  std::printf("  sent %llu, succeeded %llu, refused %llu", static_cast<unsigned long long>(all.sent),
              static_cast<unsigned long long>(ok), static_cast<unsigned long long>(failed));
  for (auto [status, n] : all.statuses) std::printf(" (HTTP %d: %llu)", status, static_cast<unsigned long long>(n));
  std::printf(", cut off %llu, unanswered %llu, failed connects %llu\n", static_cast<unsigned long long>(all.closed),
              static_cast<unsigned long long>(all.unanswered), static_cast<unsigned long long>(all.connectFailures));
  for (int k = 0; k < kKinds; ++k) {
    if (!all.kinds[k].count()) continue;
    std::printf("  %-10s %9llu answers, %7llu refused   p50 %8.0f us   p99 %8.0f us   max %8llu us\n", kKindNames[k],
                static_cast<unsigned long long>(all.kinds[k].count()), static_cast<unsigned long long>(all.failed[k]),
                all.kinds[k].percentile(0.5), all.kinds[k].percentile(0.99),
                static_cast<unsigned long long>(all.kinds[k].max()));
  }
  if (a.rate > 0)
    std::printf(
        "  behind the schedule: most requests waiting for a free connection in one thread %llu, never sent %llu\n",
        static_cast<unsigned long long>(all.maxBacklog), static_cast<unsigned long long>(all.behind));
  if (a.timeline) {
    std::printf("  second: succeeded / failed\n");
    // The bound leaves room for the 3 seconds of waiting after the run.
    for (std::size_t s = 0; s < all.okPerSecond.size() && s < static_cast<std::size_t>(a.seconds + 4); ++s)
      std::printf("  %4zu: %8llu / %llu\n", s, static_cast<unsigned long long>(all.okPerSecond[s]),
                  static_cast<unsigned long long>(all.failedPerSecond[s]));
  }
  if (!a.acked.empty()) {
    std::ofstream out(a.acked);
    // Scores are whole numbers as long as the base is one, so the cast gives the value that was
    // sent.
    for (auto [device, score] : all.acked) out << device << '\t' << static_cast<std::int64_t>(score) << '\n';
    std::printf("  acknowledged writes: %zu devices, last scores in %s\n", all.acked.size(), a.acked.c_str());
  }
  // The rate counts successes, while the percentiles cover each answer, refused ones too. Errors
  // show up in this line and not in the exit code, which is 0 here.
  std::printf("figures: rate %.0f p50_us %.0f p99_us %.0f max_us %llu errors %llu\n", static_cast<double>(ok) / seconds,
              all.all.percentile(0.5), all.all.percentile(0.99), static_cast<unsigned long long>(all.all.max()),
              static_cast<unsigned long long>(errors));
  return 0;
}

// ---- lag: a post on one instance seen on the others --------------------

int lag(const Args& a) {
  if (a.targets.size() < 2) {
    std::printf("lag needs two targets or more\n");
    return 2;
  }
  std::vector<Link> links;
  for (int port : a.targets) links.emplace_back(port);
  // Here seen gets one entry per post and other instance, worst one per post with the slowest of
  // them, and afterAnswer the part of worst that came after the poster's own answer.
  LatencyHistogram seen, worst, acknowledged, afterAnswer;
  int missed = 0;
  // Scores above every earlier post (wall-clock milliseconds since late 2023).
  const auto wallMs = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  for (int i = 0; i < a.posts; ++i) {
    Link& poster = links[i % links.size()];
    // The stride spreads the posts over the players: with 100000 of them the first posts go to 1,
    // 7920 and 15839, and the modulo wraps later ones round.
    const std::int64_t player = 1 + (static_cast<std::int64_t>(i) * 7919) % a.players;
    // The check below waits for rank 1, so this has to beat every score already on the board. The
    // difference is small enough for a double to hold it exactly.
    const double score = static_cast<double>(wallMs() - 1'700'000'000'000LL);
    const Clock::time_point sent = Clock::now();
    std::optional<Reply> posted = poster.exchange(postscore(player, score));
    if (!posted || !succeeded(*posted)) {
      std::printf("post %d on port %d failed (HTTP %d)\n", i, poster.port(), posted ? posted->status : 0);
      ++missed;
      continue;
    }
    const std::uint64_t answeredAfter = microsBetween(sent, Clock::now());
    acknowledged.add(answeredAfter);
    std::uint64_t slowest = 0;
    for (Link& other : links) {
      if (&other == &poster) continue;
      // Counted from the sending and shared by all the other instances, so time spent waiting for
      // one is gone for the next.
      const Clock::time_point giveUp = sent + std::chrono::seconds(2);
      bool ranked = false;
      while (!ranked && Clock::now() < giveUp) {
        std::optional<Reply> answer = other.exchange(myrank(player));
        // Anything but a successful answer with rank 1 means asking again at once, until the
        // deadline.
        ranked = answer && succeeded(*answer) && rankIn(*answer) == 1;
      }
      if (!ranked) {
        ++missed;
        continue;
      }
      // Instances are asked one after another, so a later one's time includes the wait for those
      // before it. If the first ranks the player after 30 ms, one that was ready after 10 is still
      // recorded at 30 or more; the slowest of the post is not inflated by this.
      const std::uint64_t micros = microsBetween(sent, Clock::now());
      seen.add(micros);
      slowest = std::max(slowest, micros);
    }
    worst.add(slowest);
    // The comparison guards the unsigned subtraction. An answer after 5000 us and a slowest sight
    // after 12000 give 7000.
    afterAnswer.add(slowest > answeredAfter ? slowest - answeredAfter : 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(a.gapMs));
  }
  std::printf("lag: %d posts over %zu instances (each post's new top score asked for on every other instance)\n",
              a.posts, links.size());
  std::printf("  post answered:             p50 %7.2f ms  p99 %7.2f ms  max %7.2f ms\n",
              acknowledged.percentile(0.5) / 1000, acknowledged.percentile(0.99) / 1000,
              static_cast<double>(acknowledged.max()) / 1000);
  std::printf("  (times from the post's sending)\n");
  std::printf("  ranked on another:         p50 %7.2f ms  p99 %7.2f ms  max %7.2f ms  (%llu checks)\n",
              seen.percentile(0.5) / 1000, seen.percentile(0.99) / 1000, static_cast<double>(seen.max()) / 1000,
              static_cast<unsigned long long>(seen.count()));
  std::printf("  ranked on every other:     p50 %7.2f ms  p99 %7.2f ms  max %7.2f ms  (goal: within 100 ms)\n",
              worst.percentile(0.5) / 1000, worst.percentile(0.99) / 1000, static_cast<double>(worst.max()) / 1000);
  std::printf("  every other, after the answer: p50 %6.2f ms  p99 %7.2f ms  max %7.2f ms\n",
              afterAnswer.percentile(0.5) / 1000, afterAnswer.percentile(0.99) / 1000,
              static_cast<double>(afterAnswer.max()) / 1000);
  std::printf("  not ranked within 2 s or failed: %d\n", missed);
  std::printf("figures: lag_p50_ms %.2f lag_p99_ms %.2f lag_max_ms %.2f missed %d\n", worst.percentile(0.5) / 1000,
              worst.percentile(0.99) / 1000, static_cast<double>(worst.max()) / 1000, missed);
  // A script can rely on the exit code: one failed post or one instance that was too late is
  // enough for 1.
  return missed == 0 ? 0 : 1;
}

// ---- agree: every instance gives the same (and a possible) rank ---------

int agree(const Args& a) {
  std::vector<Link> links;
  for (int port : a.targets) links.emplace_back(port);
  std::vector<std::int64_t> players;
  // Spreads the sample evenly: 200 out of 100000 players are 1, 501, 1001 and so on. A sample
  // larger than the number of players asks for some of them twice.
  for (int i = 0; i < a.sample; ++i) players.push_back(1 + static_cast<std::int64_t>(i) * a.players / a.sample);
  // The ranks the stored scores allow for each sampled player: above it are
  // the higher scores, and at most all the equal ones.
  std::unordered_map<std::int64_t, std::pair<std::int64_t, std::int64_t>> allowed;
  if (!a.scores.empty()) {
    std::ifstream in(a.scores);
    std::unordered_map<std::int64_t, double> stored;
    std::vector<double> all;
    std::int64_t device;
    double score;
    while (in >> device >> score) {
      stored[device] = score;
      all.push_back(score);
    }
    std::sort(all.begin(), all.end());
    for (std::int64_t p : players) {
      auto found = stored.find(p);
      // A player without a stored score gets no range and is checked for agreement alone.
      if (found == stored.end()) continue;
      // With stored scores 50, 40, 40, 30, a player at 40 has one higher and three not lower, so
      // ranks 2 and 3 are both possible.
      const auto higher = all.end() - std::upper_bound(all.begin(), all.end(), found->second);
      const auto notLower = all.end() - std::lower_bound(all.begin(), all.end(), found->second);
      allowed[p] = {higher + 1, notLower};
    }
  }
  const Clock::time_point start = Clock::now();
  std::string why;
  while (true) {
    // Each round starts again from the first player, so success means that all of them agreed
    // within one pass and not at scattered moments.
    why.clear();
    for (std::int64_t p : players) {
      std::optional<std::int64_t> first;
      for (Link& link : links) {
        std::optional<Reply> answer = link.exchange(myrank(p));
        if (!answer || !succeeded(*answer)) {
          why = "port " + std::to_string(link.port()) + " did not answer a rank (HTTP " +
                std::to_string(answer ? answer->status : 0) + ")";
          break;
        }
        const std::int64_t rank = rankIn(*answer);
        // Each instance is compared with the one before it; as the first difference ends the
        // round, that is the same as comparing with the first.
        if (first && *first != rank) {
          why = "player " + std::to_string(p) + " is ranked " + std::to_string(*first) + " and " + std::to_string(rank);
          break;
        }
        first = rank;
        if (auto range = allowed.find(p);
            range != allowed.end() && (rank < range->second.first || rank > range->second.second)) {
          why = "player " + std::to_string(p) + " is ranked " + std::to_string(rank) + " on port " +
                std::to_string(link.port()) + ", the store allows " + std::to_string(range->second.first) + " to " +
                std::to_string(range->second.second);
          break;
        }
      }
      // One disagreement settles the round, and its reason is kept for the message if time runs
      // out.
      if (!why.empty()) break;
    }
    const double elapsed = secondsBetween(start, Clock::now());
    if (why.empty()) {
      std::printf("agree: %zu instances rank %zu players alike%s after %.2f s\n", links.size(), players.size(),
                  allowed.empty() ? "" : " and as the store's scores allow", elapsed);
      std::printf("figures: agree_s %.2f\n", elapsed);
      return 0;
    }
    // Checked after a round, so at least one is made, and a slow round can run past the limit
    // before giving up.
    if (elapsed > a.within) {
      std::printf("agree: still apart after %.1f s: %s\n", elapsed, why.c_str());
      std::printf("figures: agree_s none\n");
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// ---- warm: every device once on every instance ------------------------

int warm(const Args& a) {
  // The workers' one shared result, atomic because they all count into it.
  std::atomic<std::uint64_t> failures{0};
  std::vector<std::thread> workers;
  const Clock::time_point start = Clock::now();
  // The thread count is per target: 4 threads and 3 targets make 12 workers.
  for (int port : a.targets)
    for (int t = 0; t < a.threads; ++t)
      workers.emplace_back([&, port, t] {
        // Each worker has its own connection, because a Link has no lock and handles one exchange
        // at a time.
        Link link(port);
        // The stride shares out the players without gaps or repeats: with 4 threads the first asks
        // for 1, 5, 9 and the last for 4, 8, 12.
        for (std::int64_t p = 1 + t; p <= a.players; p += a.threads) {
          std::optional<Reply> answer = link.exchange(myrank(p));
          if (!answer || !succeeded(*answer)) ++failures;
        }
      });
  for (auto& w : workers) w.join();
  std::printf("warm: %lld players asked on %zu instances in %.1f s, %llu failed\n", static_cast<long long>(a.players),
              a.targets.size(), secondsBetween(start, Clock::now()), static_cast<unsigned long long>(failures.load()));
  return failures == 0 ? 0 : 1;
}

// ---- fill: the ranked players, for COPY ---------------------------------

int fill(std::int64_t players, const std::string& dir) {
  // The folder must exist already, as opening a stream does not create it.
  std::ofstream devices(dir + "/devices.tsv"), scores(dir + "/scores.tsv");
  // Read once, so all rows carry the same time.
  const auto now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  for (std::int64_t p = 1; p <= players; ++p) {
    // The hash is made from the key that the other modes send for this player number, so player p
    // in a request is device p in the table.
    devices << p << "\torvane\t" << auth::tokenHash(deviceKey(p)) << "\tp" << p << '\t' << now << '\n';
    // Spreads the scores so that player order is not rank order: player 1 gets 7919, player 51
    // gets 3860. The two factors share no divisor, so scores repeat only after 400009 players. The
    // last column is left empty.
    scores << p << "\tn\tc\tk\t" << (p * 7919) % 400009 << '\t' << now << "\t\n";
  }
  return devices && scores ? 0 : 1;
}

// Returns 2, so callers can print the text and leave with one statement; 1 is left for modes that
// ran and failed.
int usage() {
  std::printf(
      "usage: cluster_load fill PLAYERS DIR\n"
      "       cluster_load run --target PORT… [--threads T] [--connections C] [--seconds S] [--rate R]\n"
      "                        [--mix myrank=80,postscore=10,backup=5,topscores=5] [--players N] [--acked FILE]\n"
      "                        [--timeline] [--score-base B]\n"
      "       cluster_load lag --target PORT… [--posts N] [--players N] [--gap-ms G]\n"
      "       cluster_load warm --target PORT… [--players N] [--threads T]\n"
      "       cluster_load agree --target PORT… [--players N] [--sample K] [--within S] [--scores FILE]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Line by line even into a pipe or file, so a script sees each result as soon as it is printed.
  // It has to come before the first output.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (argc < 2 || !auth::initialise()) return usage();
  const std::string mode = argv[1];
  // Handled before parse, which accepts just flags after the mode, while this one takes two plain
  // arguments. Fewer than one player is raised to 1.
  if (mode == "fill") return argc == 4 ? fill(std::max<std::int64_t>(1, std::atoll(argv[2])), argv[3]) : usage();
  const std::optional<Args> args = parse(argc, argv);
  if (!args) return usage();
  if (mode == "run") return run(*args);
  if (mode == "lag") return lag(*args);
  if (mode == "agree") return agree(*args);
  if (mode == "warm") return warm(*args);
  return usage();
}
