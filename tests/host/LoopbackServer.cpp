/*
 * Runs a one-connection-at-a-time HTTP server on a background thread, for tests that need a real
 * socket on the other end. The constructor binds and listens before it starts the thread, so a
 * client can connect as soon as the object exists. The thread reads a request, sends the current
 * response, closes the connection and then files the request. The response and the list of
 * requests are shared with the test's thread under one mutex.
 */
#include "tests/host/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace {

// Port 0 lets the system pick a free port, and getsockname then tells which one it was. A failure
// aborts the process, so callers need no error path.
int boundSocket(int* port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    std::abort();
  *port = ntohs(address.sin_port);
  return fd;
}

// Headers, then as many body bytes as Content-Length says.
std::string readRequest(int fd) {
  std::string data;
  char buffer[4096];
  size_t bodyStart = std::string::npos, expected = 0;
  while (true) {
    // Without a Content-Length the expected count stays 0, so the request is complete once its
    // headers are.
    if (bodyStart != std::string::npos && data.size() >= bodyStart + expected) return data;
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return data;
    data.append(buffer, static_cast<size_t>(n));
    if (bodyStart == std::string::npos) {
      size_t end = data.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      bodyStart = end + 4;
      size_t header = data.find("Content-Length: ");
      // The number starts 16 characters on, the length of "Content-Length: ". A match after the
      // end of the headers belongs to the body and is ignored.
      if (header != std::string::npos && header < end) expected = std::strtoul(data.c_str() + header + 16, nullptr, 10);
    }
  }
}

}  // namespace

LoopbackServer::LoopbackServer(std::string response) : response_(std::move(response)) {
  listener_ = boundSocket(&port_);
  listen(listener_, 8);
  // Started in the body, not the initializer list: thread_ is declared before the mutex, so the
  // thread could otherwise use members not yet constructed.
  thread_ = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer() {
  // Closing the descriptor alone may leave a blocked accept waiting; the shutdown makes it fail,
  // serve() returns and the join can finish.
  shutdown(listener_, SHUT_RDWR);
  close(listener_);
  thread_.join();
}

std::string LoopbackServer::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void LoopbackServer::setResponse(std::string response) {
  std::lock_guard lock(mutex_);
  response_ = std::move(response);
}

void LoopbackServer::serve() {
  while (true) {
    int client = accept(listener_, nullptr, nullptr);
    if (client < 0) return;
    std::string request = readRequest(client);
    std::string response;
    {
      std::lock_guard lock(mutex_);
      response = response_;
    }
    // If the client has already hung up, MSG_NOSIGNAL turns the SIGPIPE that would end the test
    // process into a plain error.
    send(client, response.data(), response.size(), MSG_NOSIGNAL);
    close(client);
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
    arrived_.notify_all();
  }
}

std::string LoopbackServer::request(size_t n) {
  std::unique_lock lock(mutex_);
  // A request is filed after its answer was sent, so a client can be done before its request is in
  // the list.
  arrived_.wait_for(lock, std::chrono::seconds(5), [&] { return requests_.size() >= n; });
  return requests_.size() >= n ? requests_[n - 1] : std::string();
}

size_t LoopbackServer::requestCount() {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

std::string LoopbackServer::okResponse(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

std::string LoopbackServer::chunkedResponse(const std::vector<std::string>& chunks) {
  std::string out = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
  char size[16];
  for (const auto& chunk : chunks) {
    // Chunk sizes are hexadecimal: 26 bytes are announced as "1a". An empty chunk would write the
    // same bytes as the terminator and end the body early.
    std::snprintf(size, sizeof size, "%zx", chunk.size());
    out += std::string(size) + "\r\n" + chunk + "\r\n";
  }
  return out + "0\r\n\r\n";
}

int LoopbackServer::closedPort() {
  int port = 0;
  int fd = boundSocket(&port);
  close(fd);
  return port;
}
