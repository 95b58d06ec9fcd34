/*
 * Keeps devices, scores, accounts, tokens, coins, messages and password resets in one SQLite
 * database. Writes go through a single connection under one mutex, while reads of a database file
 * normally borrow a connection from a small pool. Opening applies the schema, then the migrations,
 * then an integrity check, and only then starts the checkpointer. Score writes share a transaction
 * and return after it has committed; other writes close that batch first and commit on their own.
 * A call takes its lock or reader before it prepares a statement, so the statement is reset before
 * the lock or reader is given up.
 */
#include "server/store/SqliteStore.h"

#include "server/log/ServerLog.h"
#include "server/store/SqliteCheckpointer.h"
#include "server/store/SqliteConnection.h"

#include <atomic>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace ornaly::store {
namespace {

using sqlite::Bound;
using sqlite::Connection;
using sqlite::Transaction;

// Runs each time the write connection opens. IF NOT EXISTS leaves existing tables alone, and
// INSERT OR IGNORE keeps the version of a database that has already been migrated. One row per
// device in scores follows from its primary key, and NOCASE on uid makes "Bob" and "bob" the same
// account name.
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
    // 3: the store's id (the data folder is stamped with it) and the record
    // of password-reset requests.
    R"sql(
INSERT OR IGNORE INTO meta(key, value) VALUES('store_id', lower(hex(randomblob(16))));
CREATE TABLE reset_requests(id INTEGER PRIMARY KEY, at INTEGER NOT NULL, links INTEGER NOT NULL);
CREATE INDEX resets_account ON resets(account, used);
)sql",
};
// Two steps make this 1 + 2 = 3. Adding a step to the array raises it without another edit.
constexpr int kSchemaVersion = 1 + static_cast<int>(std::size(kMigrations));

// The backup a restore brings back: of the latest backups of the account's
// devices (the five most recent), the one with the highest score, the newest
// of equals. A new device that backs up before it restores links its fresh,
// empty progress to the account; this keeps the earlier device's backup
// restorable. (The PostgreSQL backend asks the same with its placeholders.)
constexpr const char* kAccountBackup = R"sql(
SELECT data FROM (
  SELECT s.data, s.score, s.posted FROM account_devices d JOIN scores s ON s.device = d.device
  WHERE d.account = ?1 AND d.game = ?2 AND s.data <> '' ORDER BY s.posted DESC, s.device DESC LIMIT 5)
ORDER BY score DESC, posted DESC LIMIT 1
)sql";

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

// readAccount picks these columns by position, so a change in the order here must be made there
// too.
constexpr const char* kAccountColumns = "id, uid, pass_hash, email, name, city, country, alias, coins, created";
// The same bond holds with readScore; the prefixes s and d are the table aliases set in
// scoreQuery.
constexpr const char* kScoreColumns = "s.device, d.game, d.alias, s.name, s.city, s.country, s.score, s.posted";

std::string accountQuery(const char* where) {
  return std::string("SELECT ") + kAccountColumns + " FROM accounts " + where;
}
std::string scoreQuery(const char* where) {
  return std::string("SELECT ") + kScoreColumns + " FROM scores s JOIN devices d ON d.id = s.device " + where;
}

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

// Every connection's set-up; the write connection adds the schema.
std::string connectionSetup(const SqliteOptions& options, bool writer) {
  // SQLite leaves foreign keys unenforced by default and the setting belongs to the connection, so
  // it is repeated for each one. A statement that meets another connection's lock retries for up
  // to five seconds before it fails as busy.
  std::string setup = "PRAGMA busy_timeout = 5000; PRAGMA foreign_keys = ON; ";
  // Served from memory (a mapped file and a page cache) a read takes
  // microseconds; through a pread per page every request waits on the disk
  // (7x fewer myrank/s at a million devices).
  setup += "PRAGMA mmap_size = 1073741824; ";
  // A negative cache_size counts KiB: 32 MiB for a reader here, 128 MiB for the writer below.
  // query_only turns a write sent to a reader by mistake into an error.
  if (!writer) return setup + "PRAGMA cache_size = -32768; PRAGMA query_only = 1;";
  // The checkpointer copies the log back; a log that grew during a burst is
  // cut back to its bound when it starts over.
  setup += "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; PRAGMA journal_size_limit = " +
           std::to_string(4 * options.checkpoints.walBytes) + "; ";
  setup += "PRAGMA cache_size = -131072; ";
  // FULL syncs the log at every commit. NORMAL in WAL mode leaves the sync to checkpoints, so a
  // power cut may take the latest commits back although the database stays consistent.
  setup += options.fullSync ? "PRAGMA synchronous = FULL;" : "PRAGMA synchronous = NORMAL;";
  return setup + kSchema;
}

// Brings the schema up to kSchemaVersion, one step per transaction; throws
// Unavailable for a schema newer than this server or a step that failed.
void migrate(Connection& db, const std::string& path) {
  // Stays 0 when the row is missing, and text that is no number also casts to 0; both are refused
  // by the range check below.
  int version = 0;
  {
    // The inner scope ends this read before the migration transactions begin.
    Bound q = db.prepare("SELECT CAST(value AS INTEGER) FROM meta WHERE key = 'schema'", "migrate");
    if (q.row()) version = static_cast<int>(q.columnInt(0));
  }
  if (version < 1 || version > kSchemaVersion) {
    sqlite::fail("migrate", path + ": schema version " + std::to_string(version) + ", this server knows 1 to " +
                                std::to_string(kSchemaVersion));
  }
  // A file at version 1 runs next = 2 (array index 0) and then next = 3 (index 1); a file at 3
  // runs nothing. Since each step commits with its own version number, a start that fails at step
  // 3 leaves a usable version 2, and the next start resumes from there.
  for (int next = version + 1; next <= kSchemaVersion; ++next) {
    Transaction t(db, "migrate");
    db.exec(kMigrations[next - 2], "migrate");
    db.exec(("UPDATE meta SET value = '" + std::to_string(next) + "' WHERE key = 'schema'").c_str(), "migrate");
    t.commit();
    log::write(log::Level::info, "store_migrated", {{"path", path}, {"version", std::to_string(next)}});
  }
}

// A damaged file is refused at start rather than found out request by request.
void checkIntact(Connection& db, const std::string& path) {
  // The argument stops the check at the first problem found. quick_check leaves out the comparison
  // of indexes with their tables that the full integrity_check makes, which keeps the start
  // shorter.
  Bound q = db.prepare("PRAGMA quick_check(1)", "quick_check");
  std::string verdict = q.row() ? q.columnText(0) : std::string("no answer");
  if (verdict != "ok") sqlite::fail("quick_check", path + " is damaged: " + verdict);
}

// mutex_ guards the write connection and the batch fields, readersMutex_ guards the pool. In each
// method the Guard or ReadLease is declared first, and C++ destroys locals in reverse, so a
// Transaction has rolled back and a Bound has been reset before the lock or the reader passes to
// another thread.
class SqliteStore final : public Store {
 public:
  SqliteStore(const std::string& path, const SqliteOptions& options)
      : path_(path), options_(options), writer_(path, connectionSetup(options, true)) {
    migrate(writer_, path);
    checkIntact(writer_, path);
    // A database in memory exists only on its one connection.
    if (path == ":memory:") {
      options_.readers = 0;
      return;
    }
    // A checkpointer that cannot open does not stop the store from opening.
    try {
      checkpointer_ = std::make_unique<sqlite::Checkpointer>(path, options.checkpoints);
      checkpointer_->watch(writer_.handle());
    } catch (const Unavailable&) {
      // Without its thread the log is still checkpointed, inside commits.
      writer_.tryExec("PRAGMA wal_autocheckpoint = 1000");
      log::write(log::Level::warn, "store_checkpointer_off", {{"path", path}});
    }
  }
  ~SqliteStore() override {
    // The checkpointer's last truncation runs while no reader holds a snapshot.
    readers_.clear();
    // The writer's commit hook holds a plain pointer to the checkpointer, so nothing may commit on
    // the writer after this.
    checkpointer_.reset();
  }

  // Exercises the same path as an ordinary read, so with the pool fully lent out it waits for a
  // reader rather than answering false.
  bool probe() override {
    try {
      ReadLease db(*this);
      Bound q = db->prepare("SELECT value FROM meta WHERE key = 'schema'", "probe");
      return q.row();
    } catch (const Unavailable&) {
      return false;
    }
  }

  // A database in memory, or one whose checkpointer could not start, answers with a default
  // StoreStats.
  StoreStats stats() override { return checkpointer_ ? checkpointer_->stats() : StoreStats{}; }

  std::string storeId() override {
    ReadLease db(*this);
    Bound q = db->prepare("SELECT value FROM meta WHERE key = 'store_id'", "storeId");
    return q.row() ? q.columnText(0) : std::string();
  }

  std::optional<DeviceId> addDevice(std::string_view game, std::string_view keyHash, std::string_view alias,
                                    std::int64_t now) override {
    Guard lock(*this, Access::write);
    Bound q = writer_.prepare("INSERT INTO devices(game, key_hash, alias, created) VALUES(?, ?, ?, ?)", "addDevice");
    // nullopt means the key hash or the alias is already in use; the two cases are not told apart.
    if (!q.text(1, game).text(2, keyHash).text(3, alias).integer(4, now).runUnlessConstrained()) return std::nullopt;
    // The id column is SQLite's rowid, so the last insert id is the new device's id. It must be
    // read under the same lock as the insert, before another thread inserts on this connection.
    return writer_.lastInsertId();
  }

  std::optional<Device> findDevice(std::string_view keyHash) override {
    ReadLease db(*this);
    Bound q = db->prepare("SELECT id, game, alias FROM devices WHERE key_hash = ?", "findDevice");
    q.text(1, keyHash);
    if (!q.row()) return std::nullopt;
    return Device{q.columnInt(0), q.columnText(1), q.columnText(2)};
  }

  // The newest post replaces the score even when it is lower: 120 followed by 90 leaves 90. An
  // update without data keeps the stored backup, and keepDetails keeps the stored name, city and
  // country; on a device's first post there is nothing to keep, so the given values go in.
  bool saveScore(DeviceId device, const ScoreUpdate& u) override {
    Guard lock(*this, Access::batched);
    // No batch means BEGIN failed, and the connection's last error still tells why.
    if (!lock.inBatch()) sqlite::fail(writer_.handle(), "saveScore");
    bool ok = true;
    try {
      // Scoped: the shared statement is reset before this thread waits.
      Bound q = writer_.prepare(
          "INSERT INTO scores(device, name, city, country, score, posted, data) VALUES(?, ?, ?, ?, ?, ?, ?) "
          "ON CONFLICT(device) DO UPDATE SET name = CASE WHEN ?8 THEN scores.name ELSE excluded.name END, "
          "city = CASE WHEN ?8 THEN scores.city ELSE excluded.city END, "
          "country = CASE WHEN ?8 THEN scores.country ELSE excluded.country END, "
          "score = excluded.score, posted = excluded.posted, "
          "data = CASE WHEN excluded.data = '' THEN scores.data ELSE excluded.data END",
          "saveScore");
      // The seven plain placeholders take the numbers 1 to 7. The flag is written as ?8 so that
      // one binding serves all three CASE expressions.
      q.integer(1, device)
          .text(2, u.name)
          .text(3, u.city)
          .text(4, u.country)
          .real(5, u.score)
          .integer(6, u.postedAt)
          .text(7, u.data)
          .integer(8, u.keepDetails ? 1 : 0)
          .run();
    } catch (const Unavailable&) {
      // Only noted here, so that the statement is reset before the state of the transaction is
      // examined.
      ok = false;
    }
    // When the transaction survived the error, only this statement's changes are undone. The batch
    // stays open with the other writers' scores, and the Guard's destructor or a queued writer
    // commits it.
    if (!ok) {
      // An I/O error ends the whole transaction: the batch it held is lost,
      // and so are the writes of everyone waiting on it.
      if (sqlite3_get_autocommit(writer_.handle())) endBatch(false);
      throw Unavailable("saveScore");
    }
    // Waiting gives up the lock, so other threads may add to the batch or commit it in the
    // meantime.
    if (!lock.awaitCommit()) throw Unavailable("saveScore: the batch did not commit");
    return true;
  }

  std::optional<ScoreEntry> findScore(DeviceId device) override {
    ReadLease db(*this);
    // The query text is a temporary that dies with this statement. That is enough, because the
    // statement cache keeps its own copy as the key.
    Bound q = db->prepare(scoreQuery("WHERE s.device = ?").c_str(), "findScore");
    q.integer(1, device);
    if (!q.row()) return std::nullopt;
    return readScore(q);
  }

  std::optional<ScoreEntry> findScoreByAlias(std::string_view alias) override {
    ReadLease db(*this);
    Bound q = db->prepare(scoreQuery("WHERE d.alias = ?").c_str(), "findScoreByAlias");
    q.text(1, alias);
    if (!q.row()) return std::nullopt;
    return readScore(q);
  }

  std::vector<ScoreEntry> allScores(std::string_view game) override {
    ReadLease db(*this);
    // There is no ORDER BY: the rows come in whatever order SQLite finds them, and all of them are
    // held in memory at once.
    Bound q = db->prepare(scoreQuery("WHERE d.game = ?").c_str(), "allScores");
    q.text(1, game);
    std::vector<ScoreEntry> rows;
    while (q.row()) rows.push_back(readScore(q));
    return rows;
  }

  std::optional<std::string> deviceBackup(DeviceId device) override {
    ReadLease db(*this);
    // An empty data column means the device has posted scores but no backup, which is answered
    // like a missing row.
    Bound q = db->prepare("SELECT data FROM scores WHERE device = ? AND data <> ''", "deviceBackup");
    q.integer(1, device);
    if (!q.row()) return std::nullopt;
    return q.columnText(0);
  }

  // Linking device 5 and then device 9 leaves account_backups pointing at 9, while account_devices
  // holds both. The transaction keeps the two tables in step.
  bool linkBackup(AccountId account, std::string_view game, DeviceId device) override {
    Guard lock(*this, Access::write);
    Transaction t(writer_, "linkBackup");
    writer_
        .prepare(
            "INSERT INTO account_backups(account, game, device) VALUES(?, ?, ?) "
            "ON CONFLICT(account, game) DO UPDATE SET device = excluded.device",
            "linkBackup")
        .integer(1, account)
        .text(2, game)
        .integer(3, device)
        .run();
    // OR IGNORE makes linking the same device again harmless.
    writer_.prepare("INSERT OR IGNORE INTO account_devices(account, game, device) VALUES(?, ?, ?)", "linkBackup")
        .integer(1, account)
        .text(2, game)
        .integer(3, device)
        .run();
    t.commit();
    return true;
  }

  std::optional<std::string> accountBackup(AccountId account, std::string_view game) override {
    ReadLease db(*this);
    // Say device 5 posted score 500 at time 100 and device 9 posted score 0 at time 200, both with
    // data. Both are among the five latest, and the sort by score returns the data of device 5.
    Bound q = db->prepare(kAccountBackup, "accountBackup");
    q.integer(1, account).text(2, game);
    if (!q.row()) return std::nullopt;
    return q.columnText(0);
  }

  std::optional<AccountId> createAccount(const NewAccount& a) override {
    Guard lock(*this, Access::write);
    // City, country and coins are left to the column defaults: empty, empty and 0.
    Bound q = writer_.prepare(
        "INSERT INTO accounts(uid, pass_hash, email, name, alias, created) VALUES(?, ?, ?, ?, ?, ?)", "createAccount");
    q.text(1, a.uid).text(2, a.passwordHash).text(3, a.email).text(4, a.name).text(5, a.alias).integer(6, a.createdAt);
    // uid or alias taken: an answer, not a fault.
    if (!q.runUnlessConstrained()) return std::nullopt;
    return writer_.lastInsertId();
  }

  std::optional<Account> findAccount(AccountId id) override {
    ReadLease db(*this);
    Bound q = db->prepare(accountQuery("WHERE id = ?").c_str(), "findAccount");
    q.integer(1, id);
    return oneAccount(q);
  }

  std::optional<Account> findAccountByUid(std::string_view uid) override {
    ReadLease db(*this);
    // The comparison takes NOCASE from the column, so a uid is found whatever the case of its
    // ASCII letters.
    Bound q = db->prepare(accountQuery("WHERE uid = ?").c_str(), "findAccountByUid");
    q.text(1, uid);
    return oneAccount(q);
  }

  std::vector<Account> findAccountsByEmail(std::string_view email) override {
    ReadLease db(*this);
    // Emails are not unique, so one address can return several accounts. The collation matches
    // that of the accounts_email index, which lets the lookup use it.
    Bound q = db->prepare(accountQuery("WHERE email = ? COLLATE NOCASE ORDER BY id").c_str(), "findAccountsByEmail");
    q.text(1, email);
    std::vector<Account> rows;
    while (q.row()) rows.push_back(readAccount(q));
    return rows;
  }

  std::optional<Account> findAccountByAlias(std::string_view alias) override {
    ReadLease db(*this);
    Bound q = db->prepare(accountQuery("WHERE alias = ?").c_str(), "findAccountByAlias");
    q.text(1, alias);
    return oneAccount(q);
  }

  // An empty passwordHash leaves the password and the tokens as they are. A new one revokes the
  // account's tokens in the same transaction.
  bool updateProfile(AccountId id, const ProfileUpdate& u) override {
    Guard lock(*this, Access::write);
    Transaction t(writer_, "updateProfile");
    writer_
        .prepare(
            "UPDATE accounts SET name = ?, email = ?, city = ?, country = ?, "
            "pass_hash = CASE WHEN ? = '' THEN pass_hash ELSE ? END WHERE id = ?",
            "updateProfile")
        .text(1, u.name)
        .text(2, u.email)
        .text(3, u.city)
        .text(4, u.country)
        .text(5, u.passwordHash)
        .text(6, u.passwordHash)
        .integer(7, id)
        .run();
    // SQLite counts a matched row even if its values stay the same, so 0 means there is no such
    // account. The count must be read before revokeLocked runs its own UPDATE; returning here
    // rolls back.
    if (writer_.changes() != 1) return false;
    if (!u.passwordHash.empty()) revokeLocked(id);
    t.commit();
    return true;
  }

  bool setPassword(AccountId id, std::string_view passwordHash) override {
    Guard lock(*this, Access::write);
    Transaction t(writer_, "setPassword");
    writer_.prepare("UPDATE accounts SET pass_hash = ? WHERE id = ?", "setPassword")
        .text(1, passwordHash)
        .integer(2, id)
        .run();
    if (writer_.changes() != 1) return false;
    // Committed together with the new hash, so the new password never stands beside tokens issued
    // under the old one.
    revokeLocked(id);
    t.commit();
    return true;
  }

  bool addToken(std::string_view tokenHash, const Token& t) override {
    Guard lock(*this, Access::write);
    Bound q = writer_.prepare("INSERT INTO tokens(hash, account, issued, expires) VALUES(?, ?, ?, ?)", "addToken");
    // False when the hash is already stored, and also when the account does not exist, since that
    // breaks the foreign key.
    return q.text(1, tokenHash)
        .integer(2, t.account)
        .integer(3, t.issuedAt)
        .integer(4, t.expiresAt)
        .runUnlessConstrained();
  }

  std::optional<Token> findToken(std::string_view tokenHash, std::int64_t now) override {
    ReadLease db(*this);
    // The comparison is strict: a token that expires at 1000 is found at 999 and no longer at
    // 1000.
    Bound q = db->prepare("SELECT account, issued, expires FROM tokens WHERE hash = ? AND revoked = 0 AND expires > ?",
                          "findToken");
    q.text(1, tokenHash).integer(2, now);
    if (!q.row()) return std::nullopt;
    return Token{q.columnInt(0), q.columnInt(1), q.columnInt(2)};
  }

  // Also true when the account had no tokens. One statement needs no explicit transaction, as
  // SQLite commits it by itself.
  bool revokeTokens(AccountId account) override {
    Guard lock(*this, Access::write);
    revokeLocked(account);
    return true;
  }

  CoinChange changeCoins(AccountId account, const CoinOperation& op) override {
    Guard lock(*this, Access::write);
    // BEGIN IMMEDIATE takes the write lock before the balance is read, so not even another process
    // can change it between that read and the update.
    Transaction t(writer_, "changeCoins");
    CoinChange change = coinChangeLocked(account, op);
    // Only an applied change is committed; anything else rolls back.
    if (change.outcome == CoinOutcome::ok && !change.replayed) t.commit();
    return change;
  }

  std::vector<CoinAudit> coinAudit(AccountId account) override {
    ReadLease db(*this);
    // Entries without an operation id hold NULL in the table and come back as an empty string.
    Bound q = db->prepare(
        "SELECT account, delta, balance_after, reason, at, COALESCE(opid, '') FROM coin_audit "
        "WHERE account = ? ORDER BY id",
        "coinAudit");
    q.integer(1, account);
    std::vector<CoinAudit> rows;
    while (q.row()) {
      rows.push_back(
          {q.columnInt(0), q.columnInt(1), q.columnInt(2), q.columnText(3), q.columnInt(4), q.columnText(5)});
    }
    return rows;
  }

  std::vector<AccountActivity> unusualAccounts(std::int64_t since, std::int64_t addedAtLeast,
                                               std::int64_t devicesAtLeast) override {
    ReadLease db(*this);
    Bound q = db->prepare(kUnusualAccounts, "unusualAccounts");
    // The query divides times by 86400 to group additions into days and keeps the best day of each
    // account: 300 and 400 on one day and 500 on the next give 700. Either threshold alone is
    // enough to list an account, and a threshold of 0 lists them all.
    q.integer(1, since).integer(2, addedAtLeast).integer(3, devicesAtLeast);
    std::vector<AccountActivity> rows;
    while (q.row()) {
      rows.push_back(
          {q.columnInt(0), q.columnText(1), q.columnText(2), q.columnInt(3), q.columnInt(4), q.columnInt(5)});
    }
    return rows;
  }

  std::vector<CoinEntry> allCoins() override {
    ReadLease db(*this);
    Bound q = db->prepare("SELECT id, alias, name, city, country, coins FROM accounts ORDER BY id", "allCoins");
    std::vector<CoinEntry> rows;
    while (q.row()) {
      rows.push_back(
          {q.columnInt(0), q.columnText(1), q.columnText(2), q.columnText(3), q.columnText(4), q.columnInt(5)});
    }
    return rows;
  }

  // An unknown account breaks the foreign key and throws, as this insert has no refusal to report.
  std::optional<std::int64_t> addMessage(const NewMessage& m) override {
    Guard lock(*this, Access::write);
    writer_
        .prepare("INSERT INTO messages(game, type, thid, account, name, text, posted) VALUES(?, ?, ?, ?, ?, ?, ?)",
                 "addMessage")
        .text(1, m.game)
        .integer(2, m.type)
        .integer(3, m.thid)
        .integer(4, m.account)
        .text(5, m.name)
        .text(6, m.text)
        .integer(7, m.postedAt)
        .run();
    return writer_.lastInsertId();
  }

  std::vector<Message> listMessages(std::string_view game, int type, std::int64_t index, int count) override {
    ReadLease db(*this);
    Bound q = db->prepare(
        "SELECT m.id, m.game, m.type, m.thid, m.account, a.alias, m.name, m.text, m.posted "
        "FROM messages m JOIN accounts a ON a.id = m.account WHERE m.game = ? AND m.type = ? "
        "ORDER BY m.id DESC LIMIT ? OFFSET ?",
        "listMessages");
    // index counts back from the newest message. With ids 1 to 10 in one game and type, index 3
    // and count 2 skip 10, 9 and 8 and return 7 and 6.
    q.text(1, game).integer(2, type).integer(3, count).integer(4, index);
    std::vector<Message> rows;
    while (q.row()) {
      rows.push_back({q.columnInt(0), q.columnText(1), static_cast<int>(q.columnInt(2)), q.columnInt(3), q.columnInt(4),
                      q.columnText(5), q.columnText(6), q.columnText(7), q.columnInt(8)});
    }
    return rows;
  }

  // The links and their mails are stored in one transaction, so neither exists without the other.
  // The request is recorded even when links is empty.
  bool addResets(std::int64_t at, const std::vector<ResetLink>& links) override {
    Guard lock(*this, Access::write);
    Transaction t(writer_, "addResets");
    writer_.prepare("INSERT INTO reset_requests(at, links) VALUES(?, ?)", "addResets")
        .integer(1, at)
        .integer(2, static_cast<std::int64_t>(links.size()))
        .run();
    for (const auto& link : links) {
      // Retires the account's earlier unused links, so only the newest can be consumed. If one
      // call holds two links for an account, the later one wins.
      writer_.prepare("UPDATE resets SET used = 1 WHERE account = ? AND used = 0", "addResets")
          .integer(1, link.account)
          .run();
      writer_.prepare("INSERT INTO resets(hash, account, expires) VALUES(?, ?, ?)", "addResets")
          .text(1, link.tokenHash)
          .integer(2, link.account)
          .integer(3, link.expiresAt)
          .run();
      const auto& mail = link.mail;
      writer_.prepare("INSERT INTO outbox(recipient, subject, body, created) VALUES(?, ?, ?, ?)", "addResets")
          .text(1, mail.recipient)
          .text(2, mail.subject)
          .text(3, mail.body)
          .integer(4, mail.createdAt)
          .run();
    }
    t.commit();
    return true;
  }

  std::optional<AccountId> consumeReset(std::string_view tokenHash, std::int64_t now) override {
    Guard lock(*this, Access::write);
    // Check and mark are a single UPDATE, so of two calls with the same hash only one gets the
    // account back. A used, expired or unknown hash matches no row.
    Bound q = writer_.prepare(
        "UPDATE resets SET used = 1 WHERE hash = ? AND used = 0 AND expires > ? RETURNING account", "consumeReset");
    q.text(1, tokenHash).integer(2, now);
    if (!q.row()) return std::nullopt;
    AccountId account = q.columnInt(0);
    // Steps the statement to its end, where SQLite commits it. An error there throws before the
    // account is handed out.
    q.run();
    return account;
  }

  std::vector<OutboxMail> outbox() override {
    ReadLease db(*this);
    Bound q = db->prepare("SELECT id, recipient, subject, body, created FROM outbox ORDER BY id", "outbox");
    std::vector<OutboxMail> rows;
    while (q.row()) rows.push_back({q.columnInt(0), q.columnText(1), q.columnText(2), q.columnText(3), q.columnInt(4)});
    return rows;
  }

  bool removeOutboxMail(std::int64_t id) override {
    Guard lock(*this, Access::write);
    writer_.prepare("DELETE FROM outbox WHERE id = ?", "removeOutboxMail").integer(1, id).run();
    // False when the mail was not there, for example because it had already been removed.
    return writer_.changes() == 1;
  }

 private:
  // Score writes arrive far faster than one commit each allows; they share
  // transactions instead ("group commit"). A score write runs inside the open
  // batch and returns only once that batch has committed. The last thread to
  // leave the lock with nobody queued behind it commits, so a batch grows
  // exactly while writers keep arriving, up to kMaxBatch. Every other write
  // first commits an open batch and then runs on its own, as before. Reads
  // take this lock only for a database in memory (see ReadLease).
  enum class Access { read, write, batched };
  static constexpr int kMaxBatch = 256;

  // Holds the store's lock for one call and decides, on the way in and on the way out, what
  // happens to the open batch.
  class Guard {
   public:
    Guard(SqliteStore& store, Access access) : store_(store) {
      // Counted before blocking on the mutex, so that the thread holding it can see somebody is
      // coming and leave the batch open for them.
      store_.queued_.fetch_add(1);
      lock_ = std::unique_lock(store_.mutex_);
      store_.queued_.fetch_sub(1);
      // A write starts its own transaction, and BEGIN fails inside one that is already open.
      if (access == Access::write) store_.commitBatch();
      if (access == Access::batched) batch_ = store_.joinBatch();
    }
    ~Guard() {
      // Catches a batch its writers left open, such as after a score write that threw, so that no
      // waiter is stranded once the queue is empty. The lock is still held, since lock_ is
      // released after this body.
      if (store_.batchOpen_ && store_.queued_.load() == 0) store_.commitBatch();
      // Only with no transaction open, because SQLite refuses a checkpoint on a connection that is
      // inside one.
      if (!store_.batchOpen_ && store_.checkpointer_) store_.checkpointer_->restartIfLong(store_.writer_.handle());
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    bool inBatch() const { return batch_ != 0; }

    // Commits the batch (or waits for whoever does); true once it is durable.
    bool awaitCommit() {
      // With nobody queued, waiting would gain nothing, so this thread commits for all. At 256
      // writers it commits even with others queued, which bounds the batch and the wait of those
      // who joined first.
      if (store_.queued_.load() == 0 || store_.batchWriters_ >= kMaxBatch) {
        store_.commitBatch();
      } else {
        // A queued thread will take the lock next and either commits the batch or joins it and
        // faces the same choice. The test is >= because later batches may close before this thread
        // wakes: one waiting for 7 may find 8.
        store_.committed_.wait(lock_, [this] { return store_.lastClosed_ >= batch_; });
      }
      // Looked up by id, so a failure is reported to the writers of that batch and not to those of
      // a later one.
      return store_.failedBatches_.count(batch_) == 0;
    }

   private:
    SqliteStore& store_;
    std::unique_lock<std::mutex> lock_;
    std::uint64_t batch_ = 0;
  };

  // A connection to read on: one of the pool's, or for a database in memory
  // the write connection under the lock.
  class ReadLease {
   public:
    explicit ReadLease(SqliteStore& store) : store_(store) {
      // The choice hangs on the reader count and not on the path: a file opened with readers at 0
      // is also read through the write connection.
      if (store_.options_.readers <= 0) {
        // Reading does not close an open batch, so on this path a read sees scores that are not
        // committed yet.
        guard_.emplace(store_, Access::read);
        connection_ = &store_.writer_;
      } else {
        connection_ = store_.borrowReader();
      }
    }
    ~ReadLease() {
      // With a guard there is no reader to return; the guard releases the lock itself.
      if (!guard_) store_.returnReader(connection_);
    }
    ReadLease(const ReadLease&) = delete;
    ReadLease& operator=(const ReadLease&) = delete;
    Connection* operator->() const { return connection_; }

   private:
    SqliteStore& store_;
    std::optional<Guard> guard_;
    Connection* connection_ = nullptr;
  };

  Connection* borrowReader() {
    std::unique_lock lock(readersMutex_);
    // With readers at 2, the first two simultaneous borrowers each open a connection and a third
    // waits until one comes back.
    readerReturned_.wait(
        lock, [this] { return !idleReaders_.empty() || static_cast<int>(readers_.size()) < options_.readers; });
    if (!idleReaders_.empty()) {
      // Takes the connection returned last, whose page cache is the most recently used.
      Connection* c = idleReaders_.back();
      idleReaders_.pop_back();
      return c;
    }
    // Connections are opened on demand, with readersMutex_ held, so other borrowers wait
    // meanwhile. If opening throws, readers_ has not grown and a later call tries again.
    readers_.push_back(std::make_unique<Connection>(path_, connectionSetup(options_, false)));
    return readers_.back().get();
  }

  void returnReader(Connection* connection) {
    {
      std::lock_guard lock(readersMutex_);
      idleReaders_.push_back(connection);
    }
    readerReturned_.notify_one();
  }

  // The open batch's id, opening one when none is; 0 when BEGIN fails.
  std::uint64_t joinBatch() {
    if (!batchOpen_) {
      // Ids start at 1, which leaves 0 free to mean that no batch was joined.
      if (!writer_.tryExec("BEGIN IMMEDIATE")) return 0;
      batchOpen_ = true;
      batchWriters_ = 0;
      ++batchId_;
    }
    ++batchWriters_;
    return batchId_;
  }

  // Called with mutex_ held; does nothing when no batch is open. A failed COMMIT is not thrown,
  // because it concerns every writer in the batch: each learns of it in awaitCommit.
  void commitBatch() {
    if (!batchOpen_) return;
    bool ok = writer_.tryExec("COMMIT");
    if (!ok) {
      log::write(log::Level::error, "store_failed",
                 {{"op", "saveScore"}, {"reason", sqlite3_errmsg(writer_.handle())}});
      // A failed COMMIT can leave the transaction open, and the next BEGIN would then fail. If
      // SQLite has already ended it, this fails without effect.
      writer_.tryExec("ROLLBACK");
    }
    endBatch(ok);
  }

  void endBatch(bool ok) {
    // The failure is recorded before the waiters are woken, as they look it up by batch id.
    if (!ok) failedBatches_.insert(batchId_);
    batchOpen_ = false;
    lastClosed_ = batchId_;
    committed_.notify_all();
  }

  static std::optional<Account> oneAccount(Bound& q) {
    if (!q.row()) return std::nullopt;
    return readAccount(q);
  }

  // The coin change inside an open transaction; the caller commits only an
  // applied change (ok and not replayed).
  CoinChange coinChangeLocked(AccountId account, const CoinOperation& op) {
    // The checks run in a fixed order: account, replay, balance, cap. A replay must come before
    // the last two, or a retry of an applied operation could be refused by limits that its first
    // run already passed.
    std::int64_t balance = 0;
    {
      Bound q = writer_.prepare("SELECT coins FROM accounts WHERE id = ?", "changeCoins");
      q.integer(1, account);
      if (!q.row()) return {CoinOutcome::noAccount, 0};
      balance = q.columnInt(0);
    }
    // Without an operation id a repeated call counts as a new change.
    if (!op.opid.empty()) {
      Bound q = writer_.prepare("SELECT balance_after FROM coin_audit WHERE account = ? AND opid = ?", "changeCoins");
      q.integer(1, account).text(2, op.opid);
      // Answers with the balance as it was after the first run. Take 100 coins, add 50 as "a"
      // (150), spend 120 (30): repeating "a" reports 150 as replayed, and the account keeps 30.
      if (q.row()) return {CoinOutcome::ok, q.columnInt(0), true};
    }
    // Spending down to exactly 0 is allowed. With 30 coins a delta of -40 would give -10 and is
    // refused with the balance unchanged at 30.
    if (balance + op.delta < 0) return {CoinOutcome::insufficient, balance};
    // A cap of 0 or less means none, and spending is not capped. Only additions are summed, so
    // coins spent do not make room again: with a cap of 500 and 450 already added since
    // addedSince, 50 more passes and 60 is refused.
    if (op.addCap > 0 && op.delta > 0) {
      Bound q = writer_.prepare(
          "SELECT COALESCE(SUM(delta), 0) FROM coin_audit WHERE account = ? AND delta > 0 AND at >= ?", "changeCoins");
      q.integer(1, account).integer(2, op.addedSince);
      if (q.row() && q.columnInt(0) + op.delta > op.addCap) return {CoinOutcome::limit, balance};
    }
    writer_.prepare("UPDATE accounts SET coins = ? WHERE id = ?", "changeCoins")
        .integer(1, balance + op.delta)
        .integer(2, account)
        .run();
    // Writes the same balance as the update above, so the last audit row agrees with the account.
    // An empty operation id is stored as NULL, since a unique index accepts any number of NULLs
    // but only one empty string per account.
    writer_
        .prepare("INSERT INTO coin_audit(account, delta, balance_after, reason, at, opid) VALUES(?, ?, ?, ?, ?, ?)",
                 "changeCoins")
        .integer(1, account)
        .integer(2, op.delta)
        .integer(3, balance + op.delta)
        .text(4, op.reason)
        .integer(5, op.at)
        .textOrNull(6, op.opid)
        .run();
    return {CoinOutcome::ok, balance + op.delta};
  }

  // The caller holds the lock and, where the change must go together with others, an open
  // transaction. Tokens are marked and not deleted, and findToken skips the marked ones.
  void revokeLocked(AccountId account) {
    writer_.prepare("UPDATE tokens SET revoked = 1 WHERE account = ?", "revokeTokens").integer(1, account).run();
  }

  std::string path_;
  SqliteOptions options_;
  Connection writer_;
  std::unique_ptr<sqlite::Checkpointer> checkpointer_;
  std::mutex mutex_;
  // Threads on their way to mutex_, not those waiting in committed_, which have already joined a
  // batch. It is atomic because it is raised before the mutex is held.
  std::atomic<int> queued_{0};
  std::condition_variable committed_;
  bool batchOpen_ = false;
  int batchWriters_ = 0;
  std::uint64_t batchId_ = 0;
  // The highest batch id that has ended, whether committed or failed.
  std::uint64_t lastClosed_ = 0;
  std::set<std::uint64_t> failedBatches_;
  std::mutex readersMutex_;
  std::condition_variable readerReturned_;
  // Owns the pool's connections; idleReaders_ points at those not lent out, so entries here must
  // stay in place while the store is in use.
  std::vector<std::unique_ptr<Connection>> readers_;
  std::vector<Connection*> idleReaders_;
};

}  // namespace

std::unique_ptr<Store> openSqliteStore(const std::string& path, const SqliteOptions& options) {
  try {
    // A failure in the constructor has already logged its reason; the caller gets nullptr in place
    // of the exception.
    return std::make_unique<SqliteStore>(path, options);
  } catch (const Unavailable&) {
    log::write(log::Level::error, "store_open_failed", {{"path", path}});
    return nullptr;
  }
}

}  // namespace ornaly::store
