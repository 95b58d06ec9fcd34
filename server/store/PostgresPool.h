#pragma once
// Connections to one PostgreSQL database shared by the server's threads. A
// call borrows a connection (opening one while fewer than the pool size
// exist, otherwise waiting for one to come back) and runs a transaction on
// it; a broken connection is dropped instead of returned.
#include <pqxx/pqxx>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ornaly::store {

class PostgresPool {
 public:
  // A statement every connection prepares (parsed and planned once per
  // connection instead of on every call), run with exec_prepared(name, …).
  struct Statement {
    std::string name;
    std::string sql;
  };

  PostgresPool(std::string conninfo, int size, std::vector<Statement> statements = {});

  // Runs work in one transaction and commits it. A connection found broken
  // before the commit is replaced and the work run once more (the server
  // rolled it back); a commit whose outcome is unknown is not repeated.
  // A unique-key violation is the caller's answer, not a fault: false (logged
  // unless quietOnConflict). Any other failure is logged with `what` and
  // thrown as store::Unavailable.
  bool transact(const char* what, const std::function<void(pqxx::work&)>& work, bool quietOnConflict = false);
  // Runs one read statement outside a transaction (it has a snapshot of its
  // own), sparing the BEGIN and COMMIT round trips; failures as above.
  void read(const char* what, const std::function<void(pqxx::transaction_base&)>& work);

 private:
  template <class Transaction, class Work>
  bool run(const char* what, const Work& work, bool quietOnConflict);
  std::unique_ptr<pqxx::connection> borrow();
  void giveBack(std::unique_ptr<pqxx::connection> connection);
  void forget();
  void dropIdle();

  std::string conninfo_;
  int size_;
  std::vector<Statement> statements_;
  int open_ = 0;
  std::mutex lock_;
  std::condition_variable returned_;
  std::vector<std::unique_ptr<pqxx::connection>> idle_;
};

}  // namespace ornaly::store
