#pragma once
// One SQLite connection with its cache of prepared statements, and the small
// tools the SQLite store runs its SQL with. Every failure is logged and thrown
// as Unavailable; "no row" and "constraint" are answers the caller reads.
#include "server/store/Store.h"

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace ornaly::store::sqlite {

// Logs what failed with its reason and throws Unavailable.
[[noreturn]] void fail(const char* what, const std::string& reason);
// The same with the connection's last error as the reason.
[[noreturn]] void fail(sqlite3* db, const char* what);

// One prepared statement, reset and cleared of its bindings when the scope ends.
class Bound {
 public:
  Bound(sqlite3_stmt* stmt, const char* what) : stmt_(stmt), what_(what) {}
  ~Bound() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  Bound(const Bound&) = delete;
  Bound& operator=(const Bound&) = delete;

  Bound& text(int index, std::string_view value) {
    sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // An empty value is stored as NULL (for columns unique only when set).
  Bound& textOrNull(int index, std::string_view value) {
    if (value.empty()) {
      sqlite3_bind_null(stmt_, index);
      return *this;
    }
    return text(index, value);
  }
  Bound& integer(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
  }
  Bound& real(int index, double value) {
    sqlite3_bind_double(stmt_, index, value);
    return *this;
  }

  // The next row: true on a row, false past the last; throws on an error.
  bool row();
  // Runs a statement that returns no rows.
  void run();
  // Runs an insert or update; false when a constraint refused it.
  bool runUnlessConstrained();

  std::string columnText(int column) const;
  std::int64_t columnInt(int column) const { return sqlite3_column_int64(stmt_, column); }
  double columnReal(int column) const { return sqlite3_column_double(stmt_, column); }

 private:
  sqlite3_stmt* stmt_;
  const char* what_;
};

class Connection {
 public:
  // Opens path with the given setup SQL; throws Unavailable when it cannot.
  Connection(const std::string& path, const std::string& setup);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* handle() const { return db_; }
  // The statement for sql, prepared once and kept; `what` names the store
  // call in the log.
  Bound prepare(const char* sql, const char* what);
  void exec(const char* sql, const char* what);
  // For the paths that must not throw (rollback, checkpoints): false on an error.
  bool tryExec(const char* sql);
  std::int64_t lastInsertId() const { return sqlite3_last_insert_rowid(db_); }
  int changes() const { return sqlite3_changes(db_); }

 private:
  sqlite3* db_ = nullptr;
  std::map<std::string, sqlite3_stmt*, std::less<>> statements_;
};

// BEGIN IMMEDIATE on construction; rolled back unless commit() ran.
class Transaction {
 public:
  Transaction(Connection& connection, const char* what);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Connection& connection_;
  const char* what_;
  bool open_ = true;
};

}  // namespace ornaly::store::sqlite
