#include "tests/server/support/PostgresServer.h"

#include <pqxx/pqxx>

#include <unistd.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

namespace ornaly::testing {
namespace {

const std::string binDir = "/usr/lib/postgresql/15/bin/";
const char* const serviceUser = "postgres";

bool accepts(const std::string& conninfo) {
  try {
    pqxx::connection connection(conninfo);
    return connection.is_open();
  } catch (const std::exception&) {
    return false;
  }
}

bool initdb(const std::string& data, const std::string& log, const std::string& user) {
  return runToCompletion({binDir + "initdb", "-D", data, "-A", "trust", "-U", "ornaly", "-E", "UTF8",
                          "--locale=C.UTF-8", "--no-sync", "--no-instructions"},
                         log, user) == 0;
}

// initdb costs most of a second of CPU and every test process needs a
// cluster, so the first one made is kept as a template in the temp folder
// (put in place by one atomic rename) and later ones are copies of it.
bool makeCluster(const std::string& data, const std::string& log, const std::string& user) {
  namespace fs = std::filesystem;
  const fs::path shared = fs::temp_directory_path() / ("ornaly-postgres-15-template-" + std::to_string(geteuid()));
  if (!fs::exists(shared / "PG_VERSION")) {
    if (!initdb(data, log, user)) return false;
    TempDir staging;
    if (!user.empty()) {
      uid_t uid = 0;
      gid_t gid = 0;
      if (!lookUpUser(user, uid, gid) || chown(staging.path().c_str(), uid, gid) != 0) return true;
    }
    const std::string copy = staging.file("data");
    // Losing the race to another process leaves its template in place.
    if (runToCompletion({"/bin/cp", "-a", data, copy}, log, user) == 0) {
      std::error_code ignored;
      fs::rename(copy, shared, ignored);
    }
    return true;
  }
  return runToCompletion({"/bin/cp", "-a", shared.string(), data}, log, user) == 0 || initdb(data, log, user);
}

}  // namespace

PostgresServer::PostgresServer() {
  if (!std::filesystem::exists(binDir + "initdb") || !std::filesystem::exists(binDir + "postgres")) {
    failure_ = missing_ = "PostgreSQL 15 is not installed in " + binDir + " (scripts/setup installs it)";
    return;
  }
  const bool asRoot = geteuid() == 0;
  if (asRoot) {
    uid_t uid = 0;
    gid_t gid = 0;
    if (!lookUpUser(serviceUser, uid, gid) || chown(dir_.path().c_str(), uid, gid) != 0) {
      failure_ = "cannot hand the test folder to the postgres user";
      return;
    }
  }
  socketDir_ = dir_.path().string();
  const std::string log = dir_.file("postgres.log");
  if (!makeCluster(dir_.file("data"), log, asRoot ? serviceUser : "")) {
    failure_ = "initdb failed (log in " + log + ")";
    return;
  }
  for (int attempt = 0; attempt < 3; ++attempt) {
    port_ = freeLoopbackPort();
    if (start(std::chrono::seconds(20))) return;
  }
  failure_ = "postgres did not start (log in " + log + ")";
}

bool PostgresServer::start(std::chrono::seconds patience) {
  const bool asRoot = geteuid() == 0;
  // The port only names the socket file; the server listens on no TCP port.
  // fsync is off: a test only needs to survive the server process dying.
  process_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{binDir + "postgres", "-D", dir_.file("data"), "-p", std::to_string(port_), "-k",
                               socketDir_, "-c", "listen_addresses=", "-c", "fsync=off", "-c", "full_page_writes=off",
                               "-c", "max_connections=200"},
      dir_.file("postgres.log"), asRoot ? serviceUser : "");
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (process_->running() && std::chrono::steady_clock::now() < deadline) {
    if (accepts(conninfo())) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  process_->stop(SIGQUIT);
  return false;
}

bool PostgresServer::restart() {
  kill();
  // Until the killed server's sessions notice and leave, its shared memory
  // keeps a new server from starting: try for a few seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline) {
    if (start(std::chrono::seconds(10))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

PostgresServer::~PostgresServer() {
  // Fast shutdown: the data goes away with the folder anyway.
  if (process_) process_->stop(SIGINT);
}

PostgresServer* PostgresServer::shared() {
  static PostgresServer server;
  return &server;
}

std::string PostgresServer::conninfo(const std::string& database) const {
  return "host=" + socketDir_ + " port=" + std::to_string(port_) + " user=ornaly dbname=" + database +
         " connect_timeout=5";
}

bool PostgresServer::createDatabase(const std::string& name) {
  try {
    pqxx::connection connection(conninfo());
    pqxx::nontransaction t(connection);
    t.exec("CREATE DATABASE " + t.quote_name(name));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::string PostgresServer::freshDatabase() {
  const std::string name = "test_" + std::to_string(++databases_);
  return createDatabase(name) ? name : std::string();
}

void PostgresServer::kill() {
  if (process_) process_->stop(SIGKILL);
}

}  // namespace ornaly::testing
