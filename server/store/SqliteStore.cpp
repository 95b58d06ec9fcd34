#include "server/store/SqliteStore.h"

#include "server/log/ServerLog.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace ornaly::store {
namespace {

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS devices(
  id INTEGER PRIMARY KEY, game TEXT NOT NULL, key_hash TEXT NOT NULL UNIQUE,
  alias TEXT NOT NULL UNIQUE, created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS scores(
  device INTEGER PRIMARY KEY REFERENCES devices(id), name TEXT NOT NULL, city TEXT NOT NULL,
  country TEXT NOT NULL, score REAL NOT NULL, posted INTEGER NOT NULL, data TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS accounts(
  id INTEGER PRIMARY KEY, uid TEXT NOT NULL UNIQUE COLLATE NOCASE, pass_hash TEXT NOT NULL,
  email TEXT NOT NULL, name TEXT NOT NULL, city TEXT NOT NULL DEFAULT '',
  country TEXT NOT NULL DEFAULT '', alias TEXT NOT NULL UNIQUE,
  coins INTEGER NOT NULL DEFAULT 0 CHECK(coins >= 0), created INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS accounts_email ON accounts(email COLLATE NOCASE);
CREATE TABLE IF NOT EXISTS account_backups(
  account INTEGER NOT NULL REFERENCES accounts(id), game TEXT NOT NULL,
  device INTEGER NOT NULL REFERENCES devices(id), PRIMARY KEY(account, game));
CREATE TABLE IF NOT EXISTS tokens(
  hash TEXT PRIMARY KEY, account INTEGER NOT NULL REFERENCES accounts(id),
  issued INTEGER NOT NULL, expires INTEGER NOT NULL, revoked INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS tokens_account ON tokens(account);
CREATE TABLE IF NOT EXISTS coin_audit(
  id INTEGER PRIMARY KEY, account INTEGER NOT NULL REFERENCES accounts(id), delta INTEGER NOT NULL,
  balance_after INTEGER NOT NULL, reason TEXT NOT NULL, at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS messages(
  id INTEGER PRIMARY KEY, game TEXT NOT NULL, type INTEGER NOT NULL, thid INTEGER NOT NULL,
  account INTEGER NOT NULL REFERENCES accounts(id), name TEXT NOT NULL, text TEXT NOT NULL,
  posted INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS messages_list ON messages(game, type, id);
CREATE TABLE IF NOT EXISTS resets(
  hash TEXT PRIMARY KEY, account INTEGER NOT NULL REFERENCES accounts(id),
  expires INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS outbox(
  id INTEGER PRIMARY KEY, recipient TEXT NOT NULL, subject TEXT NOT NULL, body TEXT NOT NULL,
  created INTEGER NOT NULL);
INSERT OR IGNORE INTO meta(key, value) VALUES('schema', '1');
)sql";

// The schema above is version 1 as it first shipped; each later version is
// one step here, run in order inside one transaction with the version bump.
// Never edit a step that has shipped: add the next one.
constexpr const char* kMigrations[] = {
    // 2: coin operation ids (one per account), the day's additions by index,
    // and every device an account's backup was ever linked to.
    R"sql(
ALTER TABLE coin_audit ADD COLUMN opid TEXT;
CREATE UNIQUE INDEX coin_audit_opid ON coin_audit(account, opid);
CREATE INDEX coin_audit_account ON coin_audit(account, at);
CREATE TABLE account_devices(
  account INTEGER NOT NULL REFERENCES accounts(id), game TEXT NOT NULL,
  device INTEGER NOT NULL REFERENCES devices(id), PRIMARY KEY(account, game, device));
INSERT INTO account_devices(account, game, device) SELECT account, game, device FROM account_backups;
)sql",
};
constexpr int kSchemaVersion = 1 + static_cast<int>(std::size(kMigrations));

// One prepared statement, reset and cleared of its bindings when the scope ends.
class Bound {
 public:
  explicit Bound(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~Bound() {
    if (stmt_) {
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
    }
  }
  Bound(const Bound&) = delete;
  Bound& operator=(const Bound&) = delete;

  explicit operator bool() const { return stmt_ != nullptr; }

  Bound& text(int index, std::string_view value) {
    if (stmt_) sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // An empty value is stored as NULL (for columns unique only when set).
  Bound& textOrNull(int index, std::string_view value) {
    if (stmt_ && value.empty()) sqlite3_bind_null(stmt_, index);
    return value.empty() ? *this : text(index, value);
  }
  Bound& integer(int index, std::int64_t value) {
    if (stmt_) sqlite3_bind_int64(stmt_, index, value);
    return *this;
  }
  Bound& real(int index, double value) {
    if (stmt_) sqlite3_bind_double(stmt_, index, value);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE; }
  bool done() { return step() == SQLITE_DONE; }

  std::string columnText(int column) const {
    const auto* chars = sqlite3_column_text(stmt_, column);
    return chars ? std::string(reinterpret_cast<const char*>(chars), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                 : std::string();
  }
  std::int64_t columnInt(int column) const { return sqlite3_column_int64(stmt_, column); }
  double columnReal(int column) const { return sqlite3_column_double(stmt_, column); }

 private:
  sqlite3_stmt* stmt_;
};

// Accounts with a busy coin day or many devices (the PostgreSQL backend asks
// the same with its own placeholders).
constexpr const char* kUnusualAccounts = R"sql(
WITH days AS (SELECT account, SUM(delta) AS added FROM coin_audit WHERE delta > 0 AND at >= ?1
              GROUP BY account, at / 86400),
     busiest AS (SELECT account, MAX(added) AS added FROM days GROUP BY account),
     linked AS (SELECT account, COUNT(DISTINCT device) AS devices FROM account_devices GROUP BY account)
SELECT a.id, a.uid, a.alias, a.coins, COALESCE(b.added, 0), COALESCE(l.devices, 0)
FROM accounts a LEFT JOIN busiest b ON b.account = a.id LEFT JOIN linked l ON l.account = a.id
WHERE COALESCE(b.added, 0) >= ?2 OR COALESCE(l.devices, 0) >= ?3 ORDER BY a.id
)sql";

constexpr const char* kAccountColumns =
    "id, uid, pass_hash, email, name, city, country, alias, coins, created";
constexpr const char* kScoreColumns =
    "s.device, d.game, d.alias, s.name, s.city, s.country, s.score, s.posted";

Account readAccount(const Bound& row) {
  Account a;
  a.id = row.columnInt(0);
  a.uid = row.columnText(1);
  a.passwordHash = row.columnText(2);
  a.email = row.columnText(3);
  a.name = row.columnText(4);
  a.city = row.columnText(5);
  a.country = row.columnText(6);
  a.alias = row.columnText(7);
  a.coins = row.columnInt(8);
  a.createdAt = row.columnInt(9);
  return a;
}

ScoreEntry readScore(const Bound& row) {
  ScoreEntry e;
  e.device = row.columnInt(0);
  e.game = row.columnText(1);
  e.alias = row.columnText(2);
  e.name = row.columnText(3);
  e.city = row.columnText(4);
  e.country = row.columnText(5);
  e.score = row.columnReal(6);
  e.postedAt = row.columnInt(7);
  return e;
}

// Copies the write-ahead log back into the database on its own connection
// and thread, so no request waits for a checkpoint (the automatic one runs
// inside whichever commit crosses the threshold). A passive checkpoint never
// blocks the writer.
class Checkpointer {
 public:
  explicit Checkpointer(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
      log::write(log::Level::warn, "store_checkpointer_off", {{"reason", db_ ? sqlite3_errmsg(db_) : "no memory"}});
      sqlite3_close(db_);
      db_ = nullptr;
      return;
    }
    sqlite3_busy_timeout(db_, 5000);
    thread_ = std::thread([this] { run(); });
  }
  ~Checkpointer() {
    if (!db_) return;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_close(db_);
  }
  Checkpointer(const Checkpointer&) = delete;
  Checkpointer& operator=(const Checkpointer&) = delete;

 private:
  void run() {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stopping_; })) {
      lock.unlock();
      sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      lock.lock();
    }
  }

  sqlite3* db_ = nullptr;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
};

class SqliteStore final : public Store {
 public:
  SqliteStore(sqlite3* db, const std::string& path) : db_(db) {
    if (path != ":memory:") checkpointer_ = std::make_unique<Checkpointer>(path);
  }
  ~SqliteStore() override {
    checkpointer_.reset();
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
  }

  std::optional<DeviceId> addDevice(std::string_view game, std::string_view keyHash, std::string_view alias,
                                    std::int64_t now) override {
    Guard lock(*this, Access::write);
    Bound q = prepare("INSERT INTO devices(game, key_hash, alias, created) VALUES(?, ?, ?, ?)");
    if (!q.text(1, game).text(2, keyHash).text(3, alias).integer(4, now).done()) return fail("addDevice");
    return sqlite3_last_insert_rowid(db_);
  }

  std::optional<Device> findDevice(std::string_view keyHash) override {
    Guard lock(*this, Access::read);
    Bound q = prepare("SELECT id, game, alias FROM devices WHERE key_hash = ?");
    q.text(1, keyHash);
    if (q.step() != SQLITE_ROW) return std::nullopt;
    return Device{q.columnInt(0), q.columnText(1), q.columnText(2)};
  }

  bool saveScore(DeviceId device, const ScoreUpdate& u) override {
    Guard lock(*this, Access::batched);
    bool ok;
    {
      // Scoped: the shared statement is reset before this thread waits.
      Bound q = prepare(
          "INSERT INTO scores(device, name, city, country, score, posted, data) VALUES(?, ?, ?, ?, ?, ?, ?) "
          "ON CONFLICT(device) DO UPDATE SET name = excluded.name, city = excluded.city, "
          "country = excluded.country, score = excluded.score, posted = excluded.posted, "
          "data = CASE WHEN excluded.data = '' THEN scores.data ELSE excluded.data END");
      ok = q.integer(1, device).text(2, u.name).text(3, u.city).text(4, u.country).real(5, u.score)
               .integer(6, u.postedAt).text(7, u.data).done();
    }
    if (!ok) {
      failed("saveScore");
      // An I/O error ends the whole transaction: the batch it held is lost.
      if (sqlite3_get_autocommit(db_)) endBatch(false);
      return false;
    }
    return lock.awaitCommit();
  }

  std::optional<ScoreEntry> findScore(DeviceId device) override {
    Guard lock(*this, Access::read);
    Bound q = prepare(scoreQuery("WHERE s.device = ?").c_str());
    q.integer(1, device);
    if (q.step() != SQLITE_ROW) return std::nullopt;
    return readScore(q);
  }

  std::optional<ScoreEntry> findScoreByAlias(std::string_view alias) override {
    Guard lock(*this, Access::read);
    Bound q = prepare(scoreQuery("WHERE d.alias = ?").c_str());
    q.text(1, alias);
    if (q.step() != SQLITE_ROW) return std::nullopt;
    return readScore(q);
  }

  std::vector<ScoreEntry> allScores(std::string_view game) override {
    Guard lock(*this, Access::read);
    Bound q = prepare(scoreQuery("WHERE d.game = ?").c_str());
    q.text(1, game);
    std::vector<ScoreEntry> rows;
    while (q.step() == SQLITE_ROW) rows.push_back(readScore(q));
    return rows;
  }

  std::optional<std::string> deviceBackup(DeviceId device) override {
    Guard lock(*this, Access::read);
    Bound q = prepare("SELECT data FROM scores WHERE device = ? AND data <> ''");
    q.integer(1, device);
    if (q.step() != SQLITE_ROW) return std::nullopt;
    return q.columnText(0);
  }

  bool linkBackup(AccountId account, std::string_view game, DeviceId device) override {
    Guard lock(*this, Access::write);
    if (!exec("BEGIN IMMEDIATE")) return false;
    bool ok;
    {
      Bound q = prepare(
          "INSERT INTO account_backups(account, game, device) VALUES(?, ?, ?) "
          "ON CONFLICT(account, game) DO UPDATE SET device = excluded.device");
      ok = q.integer(1, account).text(2, game).integer(3, device).done();
    }
    if (ok) {
      Bound q = prepare("INSERT OR IGNORE INTO account_devices(account, game, device) VALUES(?, ?, ?)");
      ok = q.integer(1, account).text(2, game).integer(3, device).done();
    }
    return finish(ok, "linkBackup");
  }

  std::optional<std::string> accountBackup(AccountId account, std::string_view game) override {
    Guard lock(*this, Access::read);
    Bound q = prepare(
        "SELECT s.data FROM account_backups b JOIN scores s ON s.device = b.device "
        "WHERE b.account = ? AND b.game = ? AND s.data <> ''");
    q.integer(1, account).text(2, game);
    if (q.step() != SQLITE_ROW) return std::nullopt;
    return q.columnText(0);
  }

  std::optional<AccountId> createAccount(const NewAccount& a) override {
    Guard lock(*this, Access::write);
    Bound q = prepare("INSERT INTO accounts(uid, pass_hash, email, name, alias, created) VALUES(?, ?, ?, ?, ?, ?)");
    q.text(1, a.uid).text(2, a.passwordHash).text(3, a.email).text(4, a.name).text(5, a.alias).integer(6, a.createdAt);
    int rc = q.step();
    if (rc == SQLITE_CONSTRAINT) return std::nullopt;  // uid or alias taken: an answer, not a fault
    if (rc != SQLITE_DONE) return fail("createAccount");
    return sqlite3_last_insert_rowid(db_);
  }

  std::optional<Account> findAccount(AccountId id) override {
    Guard lock(*this, Access::read);
    Bound q = prepare(accountQuery("WHERE id = ?").c_str());
    q.integer(1, id);
    return oneAccount(q);
  }

  std::optional<Account> findAccountByUid(std::string_view uid) override {
    Guard lock(*this, Access::read);
    Bound q = prepare(accountQuery("WHERE uid = ?").c_str());
    q.text(1, uid);
    return oneAccount(q);
  }

  std::optional<Account> findAccountByEmail(std::string_view email) override {
    Guard lock(*this, Access::read);
    Bound q = prepare(accountQuery("WHERE email = ? COLLATE NOCASE ORDER BY id LIMIT 1").c_str());
    q.text(1, email);
    return oneAccount(q);
  }

  std::optional<Account> findAccountByAlias(std::string_view alias) override {
    Guard lock(*this, Access::read);
    Bound q = prepare(accountQuery("WHERE alias = ?").c_str());
    q.text(1, alias);
    return oneAccount(q);
  }

  bool updateProfile(AccountId id, const ProfileUpdate& u) override {
    Guard lock(*this, Access::write);
    if (!exec("BEGIN IMMEDIATE")) return false;
    bool ok;
    {
      Bound q = prepare(
          "UPDATE accounts SET name = ?, email = ?, city = ?, country = ?, "
          "pass_hash = CASE WHEN ? = '' THEN pass_hash ELSE ? END WHERE id = ?");
      ok = q.text(1, u.name).text(2, u.email).text(3, u.city).text(4, u.country).text(5, u.passwordHash)
               .text(6, u.passwordHash).integer(7, id).done() && sqlite3_changes(db_) == 1;
    }
    if (ok && !u.passwordHash.empty()) ok = revokeLocked(id);
    return finish(ok, "updateProfile");
  }

  bool setPassword(AccountId id, std::string_view passwordHash) override {
    Guard lock(*this, Access::write);
    if (!exec("BEGIN IMMEDIATE")) return false;
    bool ok;
    {
      Bound q = prepare("UPDATE accounts SET pass_hash = ? WHERE id = ?");
      ok = q.text(1, passwordHash).integer(2, id).done() && sqlite3_changes(db_) == 1;
    }
    ok = ok && revokeLocked(id);
    return finish(ok, "setPassword");
  }

  bool addToken(std::string_view tokenHash, const Token& t) override {
    Guard lock(*this, Access::write);
    Bound q = prepare("INSERT INTO tokens(hash, account, issued, expires) VALUES(?, ?, ?, ?)");
    return q.text(1, tokenHash).integer(2, t.account).integer(3, t.issuedAt).integer(4, t.expiresAt).done() ||
           failed("addToken");
  }

  std::optional<Token> findToken(std::string_view tokenHash, std::int64_t now) override {
    Guard lock(*this, Access::read);
    Bound q = prepare("SELECT account, issued, expires FROM tokens WHERE hash = ? AND revoked = 0 AND expires > ?");
    q.text(1, tokenHash).integer(2, now);
    if (q.step() != SQLITE_ROW) return std::nullopt;
    return Token{q.columnInt(0), q.columnInt(1), q.columnInt(2)};
  }

  bool revokeTokens(AccountId account) override {
    Guard lock(*this, Access::write);
    return revokeLocked(account) || failed("revokeTokens");
  }

  CoinChange changeCoins(AccountId account, const CoinOperation& op) override {
    Guard lock(*this, Access::write);
    if (!exec("BEGIN IMMEDIATE")) return {CoinOutcome::failed, 0};
    CoinChange change = coinChangeLocked(account, op);
    if (change.outcome != CoinOutcome::ok || change.replayed) {
      exec("ROLLBACK");
      return change;
    }
    if (!finish(true, "changeCoins")) return {CoinOutcome::failed, 0};
    return change;
  }

  std::vector<CoinAudit> coinAudit(AccountId account) override {
    Guard lock(*this, Access::read);
    Bound q = prepare(
        "SELECT account, delta, balance_after, reason, at, COALESCE(opid, '') FROM coin_audit "
        "WHERE account = ? ORDER BY id");
    q.integer(1, account);
    std::vector<CoinAudit> rows;
    while (q.step() == SQLITE_ROW) {
      rows.push_back({q.columnInt(0), q.columnInt(1), q.columnInt(2), q.columnText(3), q.columnInt(4), q.columnText(5)});
    }
    return rows;
  }

  std::vector<AccountActivity> unusualAccounts(std::int64_t since, std::int64_t addedAtLeast,
                                               std::int64_t devicesAtLeast) override {
    Guard lock(*this, Access::read);
    Bound q = prepare(kUnusualAccounts);
    q.integer(1, since).integer(2, addedAtLeast).integer(3, devicesAtLeast);
    std::vector<AccountActivity> rows;
    while (q.step() == SQLITE_ROW) {
      rows.push_back({q.columnInt(0), q.columnText(1), q.columnText(2), q.columnInt(3), q.columnInt(4), q.columnInt(5)});
    }
    return rows;
  }

  std::vector<CoinEntry> allCoins() override {
    Guard lock(*this, Access::read);
    Bound q = prepare("SELECT id, alias, name, city, country, coins FROM accounts ORDER BY id");
    std::vector<CoinEntry> rows;
    while (q.step() == SQLITE_ROW) {
      rows.push_back({q.columnInt(0), q.columnText(1), q.columnText(2), q.columnText(3), q.columnText(4), q.columnInt(5)});
    }
    return rows;
  }

  std::optional<std::int64_t> addMessage(const NewMessage& m) override {
    Guard lock(*this, Access::write);
    Bound q = prepare("INSERT INTO messages(game, type, thid, account, name, text, posted) VALUES(?, ?, ?, ?, ?, ?, ?)");
    q.text(1, m.game).integer(2, m.type).integer(3, m.thid).integer(4, m.account).text(5, m.name).text(6, m.text)
        .integer(7, m.postedAt);
    if (!q.done()) return fail("addMessage");
    return sqlite3_last_insert_rowid(db_);
  }

  std::vector<Message> listMessages(std::string_view game, int type, std::int64_t index, int count) override {
    Guard lock(*this, Access::read);
    Bound q = prepare(
        "SELECT m.id, m.game, m.type, m.thid, m.account, a.alias, m.name, m.text, m.posted "
        "FROM messages m JOIN accounts a ON a.id = m.account WHERE m.game = ? AND m.type = ? "
        "ORDER BY m.id DESC LIMIT ? OFFSET ?");
    q.text(1, game).integer(2, type).integer(3, count).integer(4, index);
    std::vector<Message> rows;
    while (q.step() == SQLITE_ROW) {
      rows.push_back({q.columnInt(0), q.columnText(1), static_cast<int>(q.columnInt(2)), q.columnInt(3),
                      q.columnInt(4), q.columnText(5), q.columnText(6), q.columnText(7), q.columnInt(8)});
    }
    return rows;
  }

  bool addReset(std::string_view tokenHash, AccountId account, std::int64_t expiresAt, const OutboxMail& mail) override {
    Guard lock(*this, Access::write);
    if (!exec("BEGIN IMMEDIATE")) return false;
    bool ok;
    {
      Bound q = prepare("INSERT INTO resets(hash, account, expires) VALUES(?, ?, ?)");
      ok = q.text(1, tokenHash).integer(2, account).integer(3, expiresAt).done();
    }
    if (ok) {
      Bound q = prepare("INSERT INTO outbox(recipient, subject, body, created) VALUES(?, ?, ?, ?)");
      ok = q.text(1, mail.recipient).text(2, mail.subject).text(3, mail.body).integer(4, mail.createdAt).done();
    }
    return finish(ok, "addReset");
  }

  std::optional<AccountId> consumeReset(std::string_view tokenHash, std::int64_t now) override {
    Guard lock(*this, Access::write);
    Bound q = prepare("UPDATE resets SET used = 1 WHERE hash = ? AND used = 0 AND expires > ? RETURNING account");
    q.text(1, tokenHash).integer(2, now);
    if (q.step() != SQLITE_ROW) return std::nullopt;
    AccountId account = q.columnInt(0);
    if (q.step() != SQLITE_DONE) return fail("consumeReset");
    return account;
  }

  std::vector<OutboxMail> outbox() override {
    Guard lock(*this, Access::read);
    Bound q = prepare("SELECT id, recipient, subject, body, created FROM outbox ORDER BY id");
    std::vector<OutboxMail> rows;
    while (q.step() == SQLITE_ROW) {
      rows.push_back({q.columnInt(0), q.columnText(1), q.columnText(2), q.columnText(3), q.columnInt(4)});
    }
    return rows;
  }

  bool removeOutboxMail(std::int64_t id) override {
    Guard lock(*this, Access::write);
    Bound q = prepare("DELETE FROM outbox WHERE id = ?");
    return (q.integer(1, id).done() && sqlite3_changes(db_) == 1) || failed("removeOutboxMail");
  }

 private:
  // Score writes arrive far faster than one commit each allows; they share
  // transactions instead ("group commit"). A score write runs inside the open
  // batch and returns only once that batch has committed. The last thread to
  // leave the lock with nobody queued behind it commits, so a batch grows
  // exactly while writers keep arriving, up to kMaxBatch. Every other write
  // first commits an open batch and then runs on its own, as before.
  enum class Access { read, write, batched };
  static constexpr int kMaxBatch = 256;

  class Guard {
   public:
    Guard(SqliteStore& store, Access access) : store_(store) {
      store_.queued_.fetch_add(1);
      lock_ = std::unique_lock(store_.mutex_);
      store_.queued_.fetch_sub(1);
      if (access == Access::write) store_.commitBatch();
      if (access == Access::batched) batch_ = store_.joinBatch();
    }
    ~Guard() {
      if (store_.batchOpen_ && store_.queued_.load() == 0) store_.commitBatch();
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    // Commits the batch (or waits for whoever does); true once it is durable.
    bool awaitCommit() {
      if (batch_ == 0) return false;
      if (store_.queued_.load() == 0 || store_.batchWriters_ >= kMaxBatch) {
        store_.commitBatch();
      } else {
        store_.committed_.wait(lock_, [this] { return store_.lastClosed_ >= batch_; });
      }
      return store_.failedBatches_.count(batch_) == 0;
    }

   private:
    SqliteStore& store_;
    std::unique_lock<std::mutex> lock_;
    std::uint64_t batch_ = 0;
  };

  // The open batch's id, opening one when none is; 0 when BEGIN fails.
  std::uint64_t joinBatch() {
    if (!batchOpen_) {
      if (!exec("BEGIN IMMEDIATE")) return 0;
      batchOpen_ = true;
      batchWriters_ = 0;
      ++batchId_;
    }
    ++batchWriters_;
    return batchId_;
  }

  void commitBatch() {
    if (!batchOpen_) return;
    bool ok = exec("COMMIT");
    if (!ok) exec("ROLLBACK");
    endBatch(ok);
  }

  void endBatch(bool ok) {
    if (!ok) failedBatches_.insert(batchId_);
    batchOpen_ = false;
    lastClosed_ = batchId_;
    committed_.notify_all();
  }

  static std::string accountQuery(const char* where) {
    return std::string("SELECT ") + kAccountColumns + " FROM accounts " + where;
  }
  static std::string scoreQuery(const char* where) {
    return std::string("SELECT ") + kScoreColumns + " FROM scores s JOIN devices d ON d.id = s.device " + where;
  }

  static std::optional<Account> oneAccount(Bound& q) {
    if (q.step() != SQLITE_ROW) return std::nullopt;
    return readAccount(q);
  }

  // Statements are cached by their text; the cache lives as long as the
  // connection. Caller holds mutex_.
  Bound prepare(const char* sql) {
    auto it = statements_.find(sql);
    if (it == statements_.end()) {
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        log::write(log::Level::error, "store_prepare_failed", {{"reason", sqlite3_errmsg(db_)}});
        return Bound(nullptr);
      }
      it = statements_.emplace(sql, stmt).first;
    }
    return Bound(it->second);
  }

  bool exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    log::write(log::Level::error, "store_exec_failed", {{"reason", message ? message : "unknown"}});
    sqlite3_free(message);
    return false;
  }

  // The coin change inside an open transaction; the caller commits only an
  // applied change (ok and not replayed).
  CoinChange coinChangeLocked(AccountId account, const CoinOperation& op) {
    std::int64_t balance = 0;
    {
      Bound q = prepare("SELECT coins FROM accounts WHERE id = ?");
      q.integer(1, account);
      if (q.step() != SQLITE_ROW) return {CoinOutcome::noAccount, 0};
      balance = q.columnInt(0);
    }
    if (!op.opid.empty()) {
      Bound q = prepare("SELECT balance_after FROM coin_audit WHERE account = ? AND opid = ?");
      q.integer(1, account).text(2, op.opid);
      if (q.step() == SQLITE_ROW) return {CoinOutcome::ok, q.columnInt(0), true};
    }
    if (balance + op.delta < 0) return {CoinOutcome::insufficient, balance};
    if (op.addCap > 0 && op.delta > 0) {
      Bound q = prepare("SELECT COALESCE(SUM(delta), 0) FROM coin_audit WHERE account = ? AND delta > 0 AND at >= ?");
      q.integer(1, account).integer(2, op.addedSince);
      if (q.step() != SQLITE_ROW) return {CoinOutcome::failed, balance};
      if (q.columnInt(0) + op.delta > op.addCap) return {CoinOutcome::limit, balance};
    }
    bool ok;
    {
      Bound q = prepare("UPDATE accounts SET coins = ? WHERE id = ?");
      ok = q.integer(1, balance + op.delta).integer(2, account).done();
    }
    if (ok) {
      Bound q = prepare(
          "INSERT INTO coin_audit(account, delta, balance_after, reason, at, opid) VALUES(?, ?, ?, ?, ?, ?)");
      ok = q.integer(1, account).integer(2, op.delta).integer(3, balance + op.delta).text(4, op.reason)
               .integer(5, op.at).textOrNull(6, op.opid).done();
    }
    if (!ok) return {CoinOutcome::failed, balance};
    return {CoinOutcome::ok, balance + op.delta};
  }

  bool revokeLocked(AccountId account) {
    Bound q = prepare("UPDATE tokens SET revoked = 1 WHERE account = ?");
    return q.integer(1, account).done();
  }

  // Commits a transaction that went well, rolls back one that did not.
  bool finish(bool ok, const char* what) {
    if (ok && exec("COMMIT")) return true;
    exec("ROLLBACK");
    return failed(what);
  }

  bool failed(const char* what) {
    log::write(log::Level::error, "store_write_failed", {{"op", what}, {"reason", sqlite3_errmsg(db_)}});
    return false;
  }
  std::nullopt_t fail(const char* what) {
    failed(what);
    return std::nullopt;
  }

  sqlite3* db_;
  std::unique_ptr<Checkpointer> checkpointer_;
  std::mutex mutex_;
  std::atomic<int> queued_{0};
  std::condition_variable committed_;
  bool batchOpen_ = false;
  int batchWriters_ = 0;
  std::uint64_t batchId_ = 0;
  std::uint64_t lastClosed_ = 0;
  std::set<std::uint64_t> failedBatches_;
  std::map<std::string, sqlite3_stmt*, std::less<>> statements_;
};

// Brings the schema up to kSchemaVersion, one step per transaction; false
// (logged) for a schema newer than this server or a step that failed.
bool migrate(sqlite3* db, const std::string& path) {
  int version = 0;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT CAST(value AS INTEGER) FROM meta WHERE key = 'schema'", -1, &stmt, nullptr) ==
          SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    version = sqlite3_column_int(stmt, 0);
  }
  sqlite3_finalize(stmt);
  if (version < 1 || version > kSchemaVersion) {
    log::write(log::Level::error, "store_schema_unknown",
               {{"path", path}, {"found", std::to_string(version)}, {"known", std::to_string(kSchemaVersion)}});
    return false;
  }
  for (int next = version + 1; next <= kSchemaVersion; ++next) {
    std::string step = std::string("BEGIN IMMEDIATE;") + kMigrations[next - 2] +
                       "UPDATE meta SET value = '" + std::to_string(next) + "' WHERE key = 'schema'; COMMIT;";
    char* message = nullptr;
    if (sqlite3_exec(db, step.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      log::write(log::Level::error, "store_migration_failed",
                 {{"path", path}, {"version", std::to_string(next)}, {"reason", message ? message : "unknown"}});
      sqlite3_free(message);
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      return false;
    }
    log::write(log::Level::info, "store_migrated", {{"path", path}, {"version", std::to_string(next)}});
  }
  return true;
}

}  // namespace

std::unique_ptr<Store> openSqliteStore(const std::string& path, const SqliteOptions& options) {
  sqlite3* db = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    log::write(log::Level::error, "store_open_failed", {{"path", path}, {"reason", db ? sqlite3_errmsg(db) : "no memory"}});
    sqlite3_close(db);
    return nullptr;
  }
  std::string setup =
      "PRAGMA busy_timeout = 5000; PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON; "
      "PRAGMA wal_autocheckpoint = 0; ";
  // Reads run under the store's one lock: served from memory (a mapped file
  // and a 128 MiB page cache) they take microseconds, through a pread per
  // page they serialise every request on the disk (7x fewer myrank/s at a
  // million devices).
  setup += "PRAGMA mmap_size = 1073741824; PRAGMA cache_size = -131072; ";
  setup += options.fullSync ? "PRAGMA synchronous = FULL;" : "PRAGMA synchronous = NORMAL;";
  setup += kSchema;
  char* message = nullptr;
  if (sqlite3_exec(db, setup.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    log::write(log::Level::error, "store_open_failed", {{"path", path}, {"reason", message ? message : "unknown"}});
    sqlite3_free(message);
    sqlite3_close(db);
    return nullptr;
  }
  if (!migrate(db, path)) {
    sqlite3_close(db);
    return nullptr;
  }
  return std::make_unique<SqliteStore>(db, path);
}

}  // namespace ornaly::store
