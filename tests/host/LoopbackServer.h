#pragma once
// A minimal HTTP server on 127.0.0.1 with an ephemeral port for the desktop
// host's network tests: it keeps every raw request it receives and answers
// each with the same prepared response.
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackServer {
 public:
  explicit LoopbackServer(std::string response);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::string url() const;
  // The answer to every later request.
  void setResponse(std::string response);
  int port() const { return port_; }
  // Waits up to 5 s for the n-th request (1-based); empty if it did not come.
  std::string request(size_t n);
  size_t requestCount();

  static std::string okResponse(const std::string& body);
  static std::string chunkedResponse(const std::vector<std::string>& chunks);
  // A port on which nothing listens.
  static int closedPort();

 private:
  void serve();

  int listener_ = -1;
  int port_ = 0;
  std::string response_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> requests_;
};
