/*
 * Relays single HTTP exchanges between the game and the server and spoils chosen ones on the way.
 * One thread accepts connections and starts a worker for each, which reads the request, takes the
 * next queued fate if it is a coin operation, waits out the latency and then forwards, drops or
 * holds. The mutex guards the settings, the fates and the counter that test and workers share. The
 * condition variable reports both a newly counted request and the stop.
 */
#include "tests/e2e/FaultProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace e2e {
namespace {

// Reads one HTTP message (head and a Content-Length body); empty on a closed
// or broken connection.
std::string readMessage(int fd) {
  std::string data;
  char buffer[4096];
  size_t need = std::string::npos;
  while (need == std::string::npos || data.size() < need) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return {};
    data.append(buffer, static_cast<size_t>(n));
    const size_t end = data.find("\r\n\r\n");
    // The total is fixed once the blank line has arrived: a head of 120 bytes, 4 for the blank
    // line and a Content-Length of 30 make 154. Without that header the message ends with its
    // head.
    if (need == std::string::npos && end != std::string::npos) {
      size_t length = 0;
      for (const char* name : {"Content-Length:", "content-length:"}) {
        const size_t at = data.find(name);
        if (at != std::string::npos && at < end) length = std::strtoul(data.c_str() + at + 15, nullptr, 10);
      }
      need = end + 4 + length;
    }
  }
  return data;
}

bool sendAll(int fd, const std::string& data) {
  for (size_t sent = 0; sent < data.size();) {
    // MSG_NOSIGNAL turns a write to a connection the killed game has left into an error; SIGPIPE
    // would end the test process.
    const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

int connectTo(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

FaultProxy::FaultProxy(int serverPort) : serverPort_(serverPort) {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // On failure port_ stays 0 and no thread is started, which the destructor allows for.
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener_, 16) != 0) return;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { acceptLoop(); });
}

// The flag is set before the wake-up so that held workers see it and finish. The acceptor is
// joined before workers_ is walked, because it appends to that vector.
FaultProxy::~FaultProxy() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (listener_ >= 0) shutdown(listener_, SHUT_RDWR);
  if (acceptor_.joinable()) acceptor_.join();
  for (std::thread& worker : workers_) worker.join();
  if (listener_ >= 0) close(listener_);
}

void FaultProxy::setLatency(int milliseconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  latencyMs_ = milliseconds;
}

void FaultProxy::queueCoinFates(std::vector<Fate> fates) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Replaces fates left over from an earlier step instead of adding to them.
  fates_.assign(fates.begin(), fates.end());
}

int FaultProxy::coinRequests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return coinRequests_;
}

bool FaultProxy::waitForCoinRequests(int count, int timeoutSeconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::seconds(timeoutSeconds), [&] { return coinRequests_ >= count; });
}

void FaultProxy::acceptLoop() {
  for (;;) {
    pollfd waiting{listener_, POLLIN, 0};
    // The 100 ms limit lets the loop look at stopping_ even when nobody connects.
    if (poll(&waiting, 1, 100) < 0) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return;
    }
    if (!(waiting.revents & POLLIN)) continue;
    const int client = accept(listener_, nullptr, nullptr);
    if (client < 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    workers_.emplace_back([this, client] { serve(client); });
  }
}

void FaultProxy::serve(int client) {
  const std::string request = readMessage(client);
  const bool coin = request.find("\"opid\"") != std::string::npos;
  Fate fate = Fate::Pass;
  int latency = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    latency = latencyMs_;
    if (coin && !fates_.empty()) {
      fate = fates_.front();
      fates_.pop_front();
    }
  }
  // For a forwarded request this runs after the exchange with the server, so a test woken by the
  // count can already look for the committed operation.
  auto counted = [&] {
    if (!coin) return;
    std::lock_guard<std::mutex> lock(mutex_);
    ++coinRequests_;
    changed_.notify_all();
  };
  auto holdUntilStopped = [&] {
    std::unique_lock<std::mutex> lock(mutex_);
    // Counted requests notify the same condition variable; the predicate keeps those wake-ups from
    // releasing a held connection.
    changed_.wait(lock, [&] { return stopping_; });
  };
  if (latency > 0) std::this_thread::sleep_for(std::chrono::milliseconds(latency));
  if (request.empty() || fate == Fate::DropBefore || fate == Fate::HoldBefore) {
    counted();
    if (fate == Fate::HoldBefore) holdUntilStopped();
    close(client);
    return;
  }
  std::string answer;
  if (const int server = connectTo(serverPort_); server >= 0) {
    if (sendAll(server, request)) answer = readMessage(server);
    close(server);
  }
  counted();
  if (fate == Fate::HoldAfter) holdUntilStopped();
  if (fate == Fate::Pass) sendAll(client, answer);
  close(client);
}

}  // namespace e2e
