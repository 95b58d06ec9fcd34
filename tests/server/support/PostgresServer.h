#pragma once
// A private PostgreSQL 15 for tests: a fresh cluster (initdb) in a temporary
// folder, served on a private port through a socket in that folder only (no
// TCP), stopped and removed when the object goes. PostgreSQL refuses to run
// as root, so under root both run as the "postgres" user.
#include "tests/server/TempDir.h"
#include "tests/server/support/ChildProcess.h"

#include <chrono>
#include <memory>
#include <string>

namespace ornaly::testing {

class PostgresServer {
 public:
  PostgresServer();
  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  // This process's server, started on first use (check running()).
  static PostgresServer* shared();

  bool running() const { return failure_.empty(); }
  // Why it is not running: the binaries are missing, or what failed.
  const std::string& failure() const { return failure_; }
  // Set only when the server program is not installed: the one case in which
  // tests are skipped instead of failed.
  const std::string& missing() const { return missing_; }

  // A libpq connection string for `database` on this server.
  std::string conninfo(const std::string& database = "postgres") const;
  // Creates an empty database; false when that fails.
  bool createDatabase(const std::string& name);
  // A new, empty database with a name of its own.
  std::string freshDatabase();

  // Stops the server abruptly, as a crash would.
  void kill();
  // Starts it again over the same data, socket and port.
  bool restart();

 private:
  bool start(std::chrono::seconds patience);

  TempDir dir_;
  std::string socketDir_;
  int port_ = 0;
  std::unique_ptr<ChildProcess> process_;
  std::string failure_;
  std::string missing_;
  int databases_ = 0;
};

}  // namespace ornaly::testing
