#pragma once
// A private redis-server on a free loopback port with no persistence, stopped
// when the object goes. Most tests share one per test process (shared()).
#include "tests/server/TempDir.h"
#include "tests/server/support/ChildProcess.h"

#include <memory>
#include <string>

namespace ornaly::testing {

class RedisServer {
 public:
  RedisServer();
  ~RedisServer();
  RedisServer(const RedisServer&) = delete;
  RedisServer& operator=(const RedisServer&) = delete;

  // This process's server, started on first use (check running()).
  static RedisServer* shared();

  bool running() const { return failure_.empty(); }
  const std::string& failure() const { return failure_; }
  // Set only when the server program is not installed: the one case in which
  // tests are skipped instead of failed.
  const std::string& missing() const { return missing_; }
  int port() const { return port_; }
  // Stops the server abruptly (a crashed Redis).
  void kill();
  // Starts it again, empty, on the same port; false if it does not come up.
  bool restart();

 private:
  bool start();

  TempDir dir_;
  std::unique_ptr<ChildProcess> process_;
  int port_ = 0;
  std::string failure_;
  std::string missing_;
};

}  // namespace ornaly::testing
