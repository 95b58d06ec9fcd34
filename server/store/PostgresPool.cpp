/*
 * Lends database connections to threads and runs their work in a transaction, with one retry when
 * the connection breaks. run borrows a connection, executes the work and commits, then settles the
 * borrowed slot: giveBack returns a usable connection to idle_, forget gives up the slot of a lost
 * one. open_ counts idle and borrowed connections plus those still being opened, and lock_ guards
 * both it and idle_. Freed slots and connections are signalled through returned_, on which borrow
 * waits.
 */
#include "server/store/PostgresPool.h"

#include "server/log/ServerLog.h"
#include "server/store/Store.h"

namespace ornaly::store {
namespace {

// PostgreSQL puts the offending values (a user name, an address) on the
// lines after the first; only the first line is safe to log.
std::string firstLine(const char* message) {
  std::string text(message);
  return text.substr(0, text.find('\n'));
}

}  // namespace

PostgresPool::PostgresPool(std::string conninfo, int size, std::vector<Statement> statements)
    : conninfo_(std::move(conninfo)), size_(size < 1 ? 1 : size), statements_(std::move(statements)) {}

std::unique_ptr<pqxx::connection> PostgresPool::borrow() {
  {
    std::unique_lock guard(lock_);
    returned_.wait(guard, [this] { return !idle_.empty() || open_ < size_; });
    if (!idle_.empty()) {
      auto connection = std::move(idle_.back());
      idle_.pop_back();
      return connection;
    }
    // The slot is claimed before the lock is let go, so two threads cannot both take the last one,
    // and the slow connect below holds up nobody else. With size_ 4 and open_ 3, one thread raises
    // it to 4 and the next waits.
    ++open_;
  }
  try {
    auto connection = std::make_unique<pqxx::connection>(conninfo_);
    for (const auto& statement : statements_) connection->prepare(statement.name, statement.sql);
    return connection;
  } catch (const std::exception& e) {
    // Gives back the slot claimed above; otherwise each failed connect would shrink the pool for
    // good.
    forget();
    log::write(log::Level::error, "store_connect_failed", {{"reason", firstLine(e.what())}});
    return nullptr;
  }
}

void PostgresPool::giveBack(std::unique_ptr<pqxx::connection> connection) {
  {
    std::lock_guard guard(lock_);
    idle_.push_back(std::move(connection));
  }
  returned_.notify_one();
}

void PostgresPool::forget() {
  {
    std::lock_guard guard(lock_);
    --open_;
  }
  returned_.notify_one();
}

void PostgresPool::dropIdle() {
  // Declared outside the lock so that the connections are closed after it is released.
  std::vector<std::unique_ptr<pqxx::connection>> dropped;
  {
    std::lock_guard guard(lock_);
    dropped.swap(idle_);
    open_ -= static_cast<int>(dropped.size());
  }
  returned_.notify_all();
}

bool PostgresPool::transact(const char* what, const std::function<void(pqxx::work&)>& work, bool quietOnConflict) {
  return run<pqxx::work>(what, work, quietOnConflict);
}

void PostgresPool::read(const char* what, const std::function<void(pqxx::transaction_base&)>& work) {
  run<pqxx::nontransaction>(what, work, false);
}

template <class Transaction, class Work>
bool PostgresPool::run(const char* what, const Work& work, bool quietOnConflict) {
  // The work may run twice, so it has to reset or overwrite whatever it captured in the first
  // attempt.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto connection = borrow();
    if (!connection) throw Unavailable(std::string(what) + ": no connection to the database");
    try {
      Transaction transaction(*connection);
      work(transaction);
      transaction.commit();
      giveBack(std::move(connection));
      return true;
    } catch (const pqxx::in_doubt_error& e) {
      // Running the work again could apply it twice, since the server may have committed before
      // the connection died.
      forget();
      log::write(log::Level::error, "store_commit_unknown", {{"op", what}, {"reason", firstLine(e.what())}});
      throw Unavailable(std::string(what) + ": commit outcome unknown");
    } catch (const pqxx::broken_connection& e) {
      forget();
      // The idle connections went to the same server: if it restarted, they
      // are all dead, and the retry must not pick one of them.
      dropIdle();
      log::write(log::Level::warn, "store_connection_lost", {{"op", what}, {"reason", firstLine(e.what())}});
    } catch (const pqxx::unique_violation& e) {
      // Leaving the try block has destroyed the transaction and so rolled it back, which frees the
      // connection for the next borrower.
      giveBack(std::move(connection));
      if (!quietOnConflict)
        log::write(log::Level::error, "store_write_failed", {{"op", what}, {"reason", firstLine(e.what())}});
      return false;
    } catch (const std::exception& e) {
      // A connection that threw for another reason is still usable unless
      // libpq says otherwise.
      if (connection->is_open())
        giveBack(std::move(connection));
      else
        forget();
      log::write(log::Level::error, "store_failed", {{"op", what}, {"reason", firstLine(e.what())}});
      throw Unavailable(std::string(what) + ": " + firstLine(e.what()));
    }
  }
  throw Unavailable(std::string(what) + ": the connection broke twice");
}

}  // namespace ornaly::store
