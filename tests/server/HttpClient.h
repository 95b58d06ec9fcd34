#pragma once
// A blocking HTTP/1.1 client for the tests that writes requests in the game's
// own wire form (fixed header order, no other headers) and reads one answer
// framed by Content-Length.
#include <string>

namespace ornaly::testing {

struct HttpAnswer {
  int status = 0;  // 0 when the connection failed or the answer did not parse
  std::string headers;
  std::string body;
};

// A blocking TCP connection to 127.0.0.1:port whose reads give up after 10 s
// without data; -1 when it cannot be made.
int connectLoopback(int port);

// Sends raw bytes to 127.0.0.1:port and reads one answer.
HttpAnswer httpExchange(int port, const std::string& raw);

// The game's request: POST path with the "KelvoraAuth: Basic <credential>" header.
std::string gameRequest(const std::string& path, const std::string& body, const std::string& credential);

}  // namespace ornaly::testing
