/*
 * Runs SQL on one SQLite connection through the C API. A connection compiles each SQL text once
 * and lends it out as a Bound, which is stepped by its caller and reset when its scope ends; a
 * Transaction puts BEGIN IMMEDIATE and COMMIT around such steps. Errors go through the two fail
 * functions, which log and throw, except where a false result is the answer: a refused constraint
 * and tryExec.
 */
#include "server/store/SqliteConnection.h"

#include "server/log/ServerLog.h"

namespace ornaly::store::sqlite {

void fail(const char* what, const std::string& reason) {
  log::write(log::Level::error, "store_failed", {{"op", what}, {"reason", reason}});
  throw Unavailable(std::string(what) + ": " + reason);
}

void fail(sqlite3* db, const char* what) { fail(what, db ? sqlite3_errmsg(db) : "no memory"); }

bool Bound::row() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail(sqlite3_db_handle(stmt_), what_);
}

void Bound::run() {
  while (row()) {
  }
}

bool Bound::runUnlessConstrained() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_DONE) return true;
  // Covers unique, CHECK and foreign key refusals alike, so false does not tell which one it was.
  if (rc == SQLITE_CONSTRAINT) return false;
  fail(sqlite3_db_handle(stmt_), what_);
}

std::string Bound::columnText(int column) const {
  const auto* chars = sqlite3_column_text(stmt_, column);
  return chars ? std::string(reinterpret_cast<const char*>(chars),
                             static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
               : std::string();
}

Connection::Connection(const std::string& path, const std::string& setup) {
  // NOMUTEX means SQLite does not serialise calls on this connection: its user must keep it to one
  // thread at a time.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  bool opened = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) == SQLITE_OK &&
                sqlite3_exec(db_, setup.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  if (!opened) {
    // Copied before the close, which frees the handle the message belongs to. The close is needed
    // here because a constructor that throws never reaches its destructor.
    std::string reason = db_ ? sqlite3_errmsg(db_) : "no memory";
    sqlite3_close(db_);
    fail("open", path + ": " + reason);
  }
}

Connection::~Connection() {
  // Statements go first: sqlite3_close refuses to close a connection that still has some.
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  sqlite3_close(db_);
}

Bound Connection::prepare(const char* sql, const char* what) {
  auto it = statements_.find(sql);
  if (it == statements_.end()) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) fail(db_, what);
    it = statements_.emplace(sql, stmt).first;
  }
  return Bound(it->second, what);
}

void Connection::exec(const char* sql, const char* what) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(db_, what);
}

bool Connection::tryExec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

Transaction::Transaction(Connection& connection, const char* what) : connection_(connection), what_(what) {
  connection_.exec("BEGIN IMMEDIATE", what_);
}

Transaction::~Transaction() {
  // After an I/O error SQLite may have ended the transaction itself.
  if (open_ && !sqlite3_get_autocommit(connection_.handle())) connection_.tryExec("ROLLBACK");
}

void Transaction::commit() {
  open_ = false;
  if (connection_.tryExec("COMMIT")) return;
  // Taken before the ROLLBACK, which would replace the connection's last error.
  std::string reason = sqlite3_errmsg(connection_.handle());
  if (!sqlite3_get_autocommit(connection_.handle())) connection_.tryExec("ROLLBACK");
  fail(what_, reason);
}

}  // namespace ornaly::store::sqlite
