/*
 * Each exchange opens its own connection, sends the bytes it is given, whether built by
 * gameRequest or written by hand, and collects input until the answer is complete. Nothing is kept
 * between calls, so several threads may exchange at once. Failures come back as status 0 instead
 * of an exception.
 */
#include "HttpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>

namespace ornaly::testing {

std::string gameRequest(const std::string& path, const std::string& body, const std::string& credential) {
  return "POST " + path + " HTTP/1.1\r\nKelvoraAuth: Basic " + credential +
         "\r\nContent-Type: application/json\r\nHost: ornaly.test\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

int connectLoopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  // Bounds each wait for data, so a silent server makes recv fail rather than hang the test.
  timeval timeout{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

HttpAnswer httpExchange(int port, const std::string& raw) {
  HttpAnswer answer;
  const int fd = connectLoopback(port);
  if (fd < 0) return answer;
  std::size_t sent = 0;
  while (sent < raw.size()) {
    ssize_t n = ::send(fd, raw.data() + sent, raw.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  std::string received;
  char chunk[65536];
  std::size_t headerEnd = std::string::npos;
  // Without a Content-Length this stays at npos, and the answer then ends when the peer closes or
  // the read times out.
  std::size_t wanted = std::string::npos;
  while (true) {
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    received.append(chunk, static_cast<std::size_t>(n));
    if (headerEnd == std::string::npos) {
      headerEnd = received.find("\r\n\r\n");
      if (headerEnd != std::string::npos) {
        auto at = received.find("Content-Length: ");
        // A match beyond the head would be body text and is ignored.
        if (at != std::string::npos && at < headerEnd) wanted = std::strtoul(received.c_str() + at + 16, nullptr, 10);
        // 204 and 304 answers end with their header.
        if (received.rfind("HTTP/1.1 204", 0) == 0 || received.rfind("HTTP/1.1 304", 0) == 0) wanted = 0;
      }
    }
    // The 4 is the blank line's length: a head ending at 120 with 30 body bytes is complete at
    // 154.
    if (headerEnd != std::string::npos && wanted != std::string::npos && received.size() >= headerEnd + 4 + wanted)
      break;
  }
  ::close(fd);
  // An answer cut off within its body still passes here, with the body as far as it came.
  if (headerEnd == std::string::npos || received.rfind("HTTP/1.1 ", 0) != 0) return answer;
  answer.status = std::atoi(received.c_str() + 9);
  answer.headers = received.substr(0, headerEnd);
  answer.body = received.substr(headerEnd + 4);
  return answer;
}

}  // namespace ornaly::testing
