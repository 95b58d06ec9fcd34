/*
 * Keeps devices, scores, accounts, tokens, coins, messages and password resets in PostgreSQL
 * tables behind the Store interface. openPostgresStore builds the store and runs the migrations
 * before handing it out, as the methods depend on those tables. Reads go to the pool as one
 * statement and writes as a transaction, and results leave the lambdas through captured locals. An
 * empty result or false is an answer, such as a taken alias or an unknown account, while database
 * faults come out of the pool as Unavailable. The pool is the store's one data member, so
 * concurrent calls are kept apart by transactions and row locks.
 */
#include "server/store/PostgresStore.h"

#include "server/log/ServerLog.h"
#include "server/store/PostgresPool.h"
#include "server/store/PostgresSchema.h"

#include <algorithm>
#include <initializer_list>

namespace ornaly::store {
namespace {

// The order is a contract with readAccount, which picks columns by position: a column added or
// moved here has to be added or moved there too.
constexpr const char* accountColumns = "id, uid, pass_hash, email, name, city, country, alias, coins, created";
// readScore relies on this order in the same way. The s and d prefixes are the table aliases set
// in scoreQuery.
constexpr const char* scoreColumns = "s.device, d.game, d.alias, s.name, s.city, s.country, s.score, s.posted";

// The clause is joined to the SQL as it stands, so callers pass fixed text and hand over values as
// $1.
std::string accountQuery(const char* where) {
  return std::string("SELECT ") + accountColumns + " FROM accounts " + where;
}
std::string scoreQuery(const char* where) {
  return std::string("SELECT ") + scoreColumns + " FROM scores s JOIN devices d ON d.id = s.device " + where;
}

Account readAccount(const pqxx::row& r) {
  return {r[0].as<AccountId>(),    r[1].as<std::string>(), r[2].as<std::string>(), r[3].as<std::string>(),
          r[4].as<std::string>(),  r[5].as<std::string>(), r[6].as<std::string>(), r[7].as<std::string>(),
          r[8].as<std::int64_t>(), r[9].as<std::int64_t>()};
}

ScoreEntry readScore(const pqxx::row& r) {
  return {r[0].as<DeviceId>(),    r[1].as<std::string>(), r[2].as<std::string>(), r[3].as<std::string>(),
          r[4].as<std::string>(), r[5].as<std::string>(), r[6].as<double>(),      r[7].as<std::int64_t>()};
}

// PostgreSQL text cannot hold a NUL byte and libpq would cut the value there:
// such a value is refused rather than stored shortened.
bool storable(std::initializer_list<std::string_view> texts) {
  for (std::string_view text : texts)
    if (text.find('\0') != std::string_view::npos) {
      log::write(log::Level::warn, "store_refused_text", {{"reason", "NUL byte in a text field"}});
      return false;
    }
  return true;
}

// The score write, the busiest statement by far, is prepared on every
// connection. A score post keeps the stored display fields ($8).
constexpr const char* saveScoreSql =
    "INSERT INTO scores(device, name, city, country, score, posted, data) VALUES($1, $2, $3, $4, $5, $6, $7) "
    "ON CONFLICT(device) DO UPDATE SET name = CASE WHEN $8 THEN scores.name ELSE excluded.name END, "
    "city = CASE WHEN $8 THEN scores.city ELSE excluded.city END, "
    "country = CASE WHEN $8 THEN scores.country ELSE excluded.country END, "
    "score = excluded.score, posted = excluded.posted, "
    "data = CASE WHEN excluded.data = '' THEN scores.data ELSE excluded.data END";

class PostgresStore final : public Store {
 public:
  explicit PostgresStore(const PostgresOptions& options)
      : pool_(options.conninfo, options.poolSize, {{"saveScore", saveScoreSql}}) {}

  void migrate() {
    pool_.transact("migrate", [](pqxx::work& t) {
      // The exception rolls the transaction back and leaves the pool as Unavailable, which
      // openPostgresStore catches. A plain return would commit instead.
      if (!migratePostgres(t)) throw std::runtime_error("schema newer than this server");
    });
  }

  bool probe() override {
    try {
      read("probe", [](pqxx::transaction_base& t) { t.exec("SELECT 1 FROM schema_migrations LIMIT 1"); });
      return true;
    } catch (const Unavailable&) {
      return false;
    }
  }

  StoreStats stats() override { return {}; }

  std::string storeId() override {
    std::string id;
    read("storeId", [&](pqxx::transaction_base& t) {
      auto r = t.exec("SELECT value FROM meta WHERE key = 'store_id'");
      if (!r.empty()) id = r[0][0].as<std::string>();
    });
    return id;
  }

  // Returns the new id, or nothing when the key hash or alias is taken or a text holds a NUL byte.
  // On a conflict the INSERT throws before id is assigned, so the pool's false need not be
  // checked.
  std::optional<DeviceId> addDevice(std::string_view game, std::string_view keyHash, std::string_view alias,
                                    std::int64_t now) override {
    if (!storable({game, keyHash, alias})) return std::nullopt;
    std::optional<DeviceId> id;
    pool_.transact(
        "addDevice",
        [&](pqxx::work& t) {
          id = t.exec_params1("INSERT INTO devices(game, key_hash, alias, created) VALUES($1, $2, $3, $4) RETURNING id",
                              std::string(game), std::string(keyHash), std::string(alias), now)[0]
                   .as<DeviceId>();
        },
        true);
    return id;
  }

  std::optional<Device> findDevice(std::string_view keyHash) override {
    std::optional<Device> found;
    read("findDevice", [&](pqxx::transaction_base& t) {
      auto r = t.exec_params("SELECT id, game, alias FROM devices WHERE key_hash = $1", std::string(keyHash));
      if (!r.empty()) found = Device{r[0][0].as<DeviceId>(), r[0][1].as<std::string>(), r[0][2].as<std::string>()};
    });
    return found;
  }

  // Writes the device's single score row, replacing the score even when the new one is lower.
  // keepDetails matters for a row that already exists; a first post inserts the name, city and
  // country given. Empty data keeps the stored data. A device missing from devices breaks the
  // foreign key, which is thrown as Unavailable rather than returned as false.
  bool saveScore(DeviceId device, const ScoreUpdate& u) override {
    if (!storable({u.name, u.city, u.country, u.data})) return false;
    return pool_.transact("saveScore", [&](pqxx::work& t) {
      t.exec_prepared("saveScore", device, u.name, u.city, u.country, u.score, u.postedAt, u.data, u.keepDetails);
    });
  }

  std::optional<ScoreEntry> findScore(DeviceId device) override {
    // The id is sent as text so that oneScore can serve both lookups; PostgreSQL takes it as
    // BIGINT from the comparison.
    return oneScore("findScore", scoreQuery("WHERE s.device = $1"), std::to_string(device));
  }

  std::optional<ScoreEntry> findScoreByAlias(std::string_view alias) override {
    return oneScore("findScoreByAlias", scoreQuery("WHERE d.alias = $1"), std::string(alias));
  }

  std::vector<ScoreEntry> allScores(std::string_view game) override {
    std::vector<ScoreEntry> rows;
    read("allScores", [&](pqxx::transaction_base& t) {
      // A broken connection makes the pool run this again, and rows from the first attempt would
      // then appear twice. The other list methods clear for the same reason.
      rows.clear();
      for (const auto& r : t.exec_params(scoreQuery("WHERE d.game = $1 ORDER BY s.device"), std::string(game)))
        rows.push_back(readScore(r));
    });
    return rows;
  }

  std::optional<std::string> deviceBackup(DeviceId device) override {
    // Empty data counts as no backup, so the caller gets the same answer for it as for an unknown
    // device.
    return oneText("deviceBackup", "SELECT data FROM scores WHERE device = $1 AND data <> ''", device);
  }

  // account_backups holds the latest device for an account and game, while account_devices
  // collects all those linked so far. accountBackup reads the second, so both are written in one
  // transaction. Linking the same device again adds no row.
  bool linkBackup(AccountId account, std::string_view game, DeviceId device) override {
    if (!storable({game})) return false;
    return pool_.transact("linkBackup", [&](pqxx::work& t) {
      t.exec_params(
          "INSERT INTO account_backups(account, game, device) VALUES($1, $2, $3) "
          "ON CONFLICT(account, game) DO UPDATE SET device = excluded.device",
          account, std::string(game), device);
      t.exec_params("INSERT INTO account_devices(account, game, device) VALUES($1, $2, $3) ON CONFLICT DO NOTHING",
                    account, std::string(game), device);
    });
  }

  // The inner query takes the five most recently posted backups of the linked devices, the outer
  // one the highest score among them, the newer on a tie. With scores 90, 40, 70, 10, 20 and 99
  // from newest to oldest, 99 is the sixth and left out, so 90 wins.
  std::optional<std::string> accountBackup(AccountId account, std::string_view game) override {
    std::optional<std::string> data;
    read("accountBackup", [&](pqxx::transaction_base& t) {
      // As the SQLite backend: the best of the five latest device backups.
      auto r = t.exec_params(R"sql(
SELECT data FROM (
  SELECT s.data, s.score, s.posted FROM account_devices d JOIN scores s ON s.device = d.device
  WHERE d.account = $1 AND d.game = $2 AND s.data <> '' ORDER BY s.posted DESC, s.device DESC LIMIT 5) latest
ORDER BY score DESC, posted DESC LIMIT 1
)sql",
                             account, std::string(game));
      if (!r.empty()) data = r[0][0].as<std::string>();
    });
    return data;
  }

  // The index on lower(uid) makes uid unique without regard to case, so Abc and abc cannot both
  // exist. Email has no such rule. City, country and coins start at the table's defaults.
  std::optional<AccountId> createAccount(const NewAccount& a) override {
    if (!storable({a.uid, a.passwordHash, a.email, a.name, a.alias})) return std::nullopt;
    std::optional<AccountId> id;
    // A taken uid or alias is an answer, not a fault.
    pool_.transact(
        "createAccount",
        [&](pqxx::work& t) {
          id = t.exec_params1(
                    "INSERT INTO accounts(uid, pass_hash, email, name, alias, created) VALUES($1, $2, $3, $4, $5, $6) "
                    "RETURNING id",
                    a.uid, a.passwordHash, a.email, a.name, a.alias, a.createdAt)[0]
                   .as<AccountId>();
        },
        true);
    return id;
  }

  std::optional<Account> findAccount(AccountId id) override {
    return oneAccount("findAccount", accountQuery("WHERE id = $1"), std::to_string(id));
  }
  std::optional<Account> findAccountByUid(std::string_view uid) override {
    return oneAccount("findAccountByUid", accountQuery("WHERE lower(uid) = lower($1)"), std::string(uid));
  }
  // Several accounts may share one address, hence a list, ordered by id so that it comes back the
  // same way each time.
  std::vector<Account> findAccountsByEmail(std::string_view email) override {
    std::vector<Account> rows;
    if (!storable({email})) return rows;
    read("findAccountsByEmail", [&](pqxx::transaction_base& t) {
      rows.clear();
      for (const auto& r :
           t.exec_params(accountQuery("WHERE lower(email) = lower($1) ORDER BY id"), std::string(email)))
        rows.push_back(readAccount(r));
    });
    return rows;
  }
  std::optional<Account> findAccountByAlias(std::string_view alias) override {
    return oneAccount("findAccountByAlias", accountQuery("WHERE alias = $1"), std::string(alias));
  }

  // Overwrites name, email, city and country even with empty texts; an empty passwordHash is the
  // exception and keeps the old one. A new password also revokes the account's tokens, in the same
  // transaction, while a plain profile edit leaves them valid. False means an unknown account or a
  // refused text.
  bool updateProfile(AccountId id, const ProfileUpdate& u) override {
    if (!storable({u.name, u.email, u.city, u.country, u.passwordHash})) return false;
    bool found = false;
    const bool ok = pool_.transact("updateProfile", [&](pqxx::work& t) {
      auto r = t.exec_params(
          "UPDATE accounts SET name = $1, email = $2, city = $3, country = $4, "
          "pass_hash = CASE WHEN $5 = '' THEN pass_hash ELSE $5 END WHERE id = $6",
          u.name, u.email, u.city, u.country, u.passwordHash, id);
      found = r.affected_rows() == 1;
      if (found && !u.passwordHash.empty()) revoke(t, id);
    });
    return ok && found;
  }

  bool setPassword(AccountId id, std::string_view passwordHash) override {
    if (!storable({passwordHash})) return false;
    bool found = false;
    const bool ok = pool_.transact("setPassword", [&](pqxx::work& t) {
      // An unknown id updates no row, which leaves found false and skips the revocation.
      found = t.exec_params("UPDATE accounts SET pass_hash = $1 WHERE id = $2", std::string(passwordHash), id)
                  .affected_rows() == 1;
      if (found) revoke(t, id);
    });
    return ok && found;
  }

  bool addToken(std::string_view tokenHash, const Token& token) override {
    if (!storable({tokenHash})) return false;
    return pool_.transact("addToken", [&](pqxx::work& t) {
      t.exec_params("INSERT INTO tokens(hash, account, issued, expires) VALUES($1, $2, $3, $4)", std::string(tokenHash),
                    token.account, token.issuedAt, token.expiresAt);
    });
  }

  // Revoked and expired tokens are filtered by the query, so the caller cannot tell them from
  // unknown ones. A token with expires 1000 is found at 999 and no longer at 1000.
  std::optional<Token> findToken(std::string_view tokenHash, std::int64_t now) override {
    std::optional<Token> token;
    read("findToken", [&](pqxx::transaction_base& t) {
      auto r = t.exec_params(
          "SELECT account, issued, expires FROM tokens WHERE hash = $1 AND NOT revoked AND expires > $2",
          std::string(tokenHash), now);
      if (!r.empty()) token = Token{r[0][0].as<AccountId>(), r[0][1].as<std::int64_t>(), r[0][2].as<std::int64_t>()};
    });
    return token;
  }

  bool revokeTokens(AccountId account) override {
    return pool_.transact("revokeTokens", [&](pqxx::work& t) { revoke(t, account); });
  }

  // Locks the account, answers a replayed opid, checks the balance, then the cap, and writes last.
  // The replay check comes first of the three because a repeat must get its first result even if
  // the balance or cap would now refuse it. Refusals return from the lambda without writing, so
  // the transaction still commits, ok is true and the outcome travels in change.
  CoinChange changeCoins(AccountId account, const CoinOperation& op) override {
    if (!storable({op.reason, op.opid})) return {CoinOutcome::failed, 0};
    CoinChange change;
    const bool ok = pool_.transact("changeCoins", [&](pqxx::work& t) {
      // The row lock makes concurrent changes of one balance run one by one,
      // and a replay of one opid wait for the first to commit before it looks.
      auto r = t.exec_params("SELECT coins FROM accounts WHERE id = $1 FOR UPDATE", account);
      if (r.empty()) {
        change = {CoinOutcome::noAccount, 0};
        return;
      }
      const auto balance = r[0][0].as<std::int64_t>();
      if (!op.opid.empty()) {
        auto seen = t.exec_params("SELECT balance_after FROM coin_audit WHERE account = $1 AND opid = $2", account,
                                  op.opid);
        if (!seen.empty()) {
          // Returns the balance recorded by the first run, which may not be the current one. If
          // opid x took 100 to 130 and later spending left 90, repeating x gives 130 and changes
          // nothing.
          change = {CoinOutcome::ok, seen[0][0].as<std::int64_t>(), true};
          return;
        }
      }
      // A balance of 50 with delta -60 would give -10. Refusing it here gives the caller an
      // outcome and the present balance instead of a failed CHECK on the table.
      if (balance + op.delta < 0) {
        change = {CoinOutcome::insufficient, balance};
        return;
      }
      // A cap of 0 means no limit, and spending is not checked. The sum counts additions alone, so
      // spending does not make room for more. With cap 100 and 80 added since addedSince, 20 more
      // passes, as 100 is not above 100, and 30 more is refused.
      if (op.addCap > 0 && op.delta > 0) {
        auto added = t.exec_params1(
                          "SELECT COALESCE(SUM(delta), 0) FROM coin_audit WHERE account = $1 AND delta > 0 AND at >= "
                          "$2",
                          account, op.addedSince)[0]
                         .as<std::int64_t>();
        if (added + op.delta > op.addCap) {
          change = {CoinOutcome::limit, balance};
          return;
        }
      }
      t.exec_params("UPDATE accounts SET coins = $1 WHERE id = $2", balance + op.delta, account);
      // A missing opid is stored as NULL because the unique index treats NULLs as distinct, so an
      // account can have many such rows; a second empty string would collide.
      t.exec_params(
          "INSERT INTO coin_audit(account, delta, balance_after, reason, at, opid) VALUES($1, $2, $3, $4, $5, $6)",
          account, op.delta, balance + op.delta, op.reason, op.at,
          op.opid.empty() ? std::optional<std::string>() : std::optional<std::string>(op.opid));
      change = {CoinOutcome::ok, balance + op.delta};
    });
    if (!ok) return {CoinOutcome::failed, change.balance};
    return change;
  }

  std::vector<CoinAudit> coinAudit(AccountId account) override {
    std::vector<CoinAudit> rows;
    read("coinAudit", [&](pqxx::transaction_base& t) {
      rows.clear();
      for (const auto& r :
           t.exec_params("SELECT account, delta, balance_after, reason, at, COALESCE(opid, '') FROM coin_audit "
                         "WHERE account = $1 ORDER BY id",
                         account))
        rows.push_back({r[0].as<AccountId>(), r[1].as<std::int64_t>(), r[2].as<std::int64_t>(), r[3].as<std::string>(),
                        r[4].as<std::int64_t>(), r[5].as<std::string>()});
    });
    return rows;
  }

  // Finds accounts whose best day of additions reaches addedAtLeast or whose linked devices reach
  // devicesAtLeast. Integer division by 86400 numbers the days, so times 86399 and 86400 fall in
  // days 0 and 1. Additions of 300 and 500 on two days count as 500, not 800. since limits the
  // additions but not the devices, which count once each across games. An account lacking either
  // figure has 0 for it, so a threshold of 0 matches every account.
  std::vector<AccountActivity> unusualAccounts(std::int64_t since, std::int64_t addedAtLeast,
                                               std::int64_t devicesAtLeast) override {
    std::vector<AccountActivity> rows;
    read("unusualAccounts", [&](pqxx::transaction_base& t) {
      rows.clear();
      for (const auto& r : t.exec_params(R"sql(
WITH days AS (SELECT account, SUM(delta) AS added FROM coin_audit WHERE delta > 0 AND at >= $1
              GROUP BY account, at / 86400),
     busiest AS (SELECT account, MAX(added) AS added FROM days GROUP BY account),
     linked AS (SELECT account, COUNT(DISTINCT device) AS devices FROM account_devices GROUP BY account)
SELECT a.id, a.uid, a.alias, a.coins, COALESCE(b.added, 0), COALESCE(l.devices, 0)
FROM accounts a LEFT JOIN busiest b ON b.account = a.id LEFT JOIN linked l ON l.account = a.id
WHERE COALESCE(b.added, 0) >= $2 OR COALESCE(l.devices, 0) >= $3 ORDER BY a.id
)sql",
                                         since, addedAtLeast, devicesAtLeast))
        rows.push_back({r[0].as<AccountId>(), r[1].as<std::string>(), r[2].as<std::string>(), r[3].as<std::int64_t>(),
                        r[4].as<std::int64_t>(), r[5].as<std::int64_t>()});
    });
    return rows;
  }

  std::vector<CoinEntry> allCoins() override {
    std::vector<CoinEntry> rows;
    read("allCoins", [&](pqxx::transaction_base& t) {
      rows.clear();
      for (const auto& r : t.exec("SELECT id, alias, name, city, country, coins FROM accounts ORDER BY id"))
        rows.push_back({r[0].as<AccountId>(), r[1].as<std::string>(), r[2].as<std::string>(), r[3].as<std::string>(),
                        r[4].as<std::string>(), r[5].as<std::int64_t>()});
    });
    return rows;
  }

  std::optional<std::int64_t> addMessage(const NewMessage& m) override {
    if (!storable({m.game, m.name, m.text})) return std::nullopt;
    std::optional<std::int64_t> id;
    pool_.transact("addMessage", [&](pqxx::work& t) {
      id = t.exec_params1(
                "INSERT INTO messages(game, type, thid, account, name, text, posted) "
                "VALUES($1, $2, $3, $4, $5, $6, $7) RETURNING id",
                m.game, m.type, m.thid, m.account, m.name, m.text, m.postedAt)[0]
               .as<std::int64_t>();
    });
    return id;
  }

  // index counts back from the newest message: index 10 and count 5 return the 11th to the 15th
  // newest, and a negative index is taken as 0. The alias is the account's current one, while the
  // name is the one stored with the message.
  std::vector<Message> listMessages(std::string_view game, int type, std::int64_t index, int count) override {
    std::vector<Message> rows;
    // PostgreSQL raises an error for a negative LIMIT, so such a count is answered without a
    // query.
    if (count <= 0) return rows;
    read("listMessages", [&](pqxx::transaction_base& t) {
      rows.clear();
      for (const auto& r :
           t.exec_params("SELECT m.id, m.game, m.type, m.thid, m.account, a.alias, m.name, m.text, m.posted "
                         "FROM messages m JOIN accounts a ON a.id = m.account WHERE m.game = $1 AND m.type = $2 "
                         "ORDER BY m.id DESC LIMIT $3 OFFSET $4",
                         std::string(game), type, count, std::max<std::int64_t>(0, index)))
        rows.push_back({r[0].as<std::int64_t>(), r[1].as<std::string>(), r[2].as<int>(), r[3].as<std::int64_t>(),
                        r[4].as<AccountId>(), r[5].as<std::string>(), r[6].as<std::string>(), r[7].as<std::string>(),
                        r[8].as<std::int64_t>()});
    });
    return rows;
  }

  // Texts are checked before the first write. The request row, the links and their mails share one
  // transaction, so no mail is queued for a link that was not stored. An empty list still records
  // a request, with links 0.
  bool addResets(std::int64_t at, const std::vector<ResetLink>& links) override {
    for (const auto& link : links) {
      if (!storable({link.tokenHash, link.mail.recipient, link.mail.subject, link.mail.body})) return false;
    }
    return pool_.transact("addResets", [&](pqxx::work& t) {
      t.exec_params("INSERT INTO reset_requests(at, links) VALUES($1, $2)", at, static_cast<int>(links.size()));
      for (const auto& link : links) {
        // Spends the account's earlier links so that the newest is the one that works. Run after
        // the INSERT, it would spend the new link as well.
        t.exec_params("UPDATE resets SET used = TRUE WHERE account = $1 AND NOT used", link.account);
        t.exec_params("INSERT INTO resets(hash, account, expires) VALUES($1, $2, $3)", link.tokenHash, link.account,
                      link.expiresAt);
        t.exec_params("INSERT INTO outbox(recipient, subject, body, created) VALUES($1, $2, $3, $4)",
                      link.mail.recipient, link.mail.subject, link.mail.body, link.mail.createdAt);
      }
    });
  }

  // Checks and spends the link in one UPDATE: when two calls bring the same hash, the second waits
  // for the row, finds it used and gets nothing. Unknown, spent and expired links give the same
  // empty answer. The password is left alone here; setPassword takes the returned id.
  std::optional<AccountId> consumeReset(std::string_view tokenHash, std::int64_t now) override {
    std::optional<AccountId> account;
    pool_.transact("consumeReset", [&](pqxx::work& t) {
      auto r = t.exec_params(
          "UPDATE resets SET used = TRUE WHERE hash = $1 AND NOT used AND expires > $2 RETURNING account",
          std::string(tokenHash), now);
      if (!r.empty()) account = r[0][0].as<AccountId>();
    });
    return account;
  }

  // Lists the mails oldest first without removing them; each stays until removeOutboxMail is
  // called with its id.
  std::vector<OutboxMail> outbox() override {
    std::vector<OutboxMail> rows;
    read("outbox", [&](pqxx::transaction_base& t) {
      rows.clear();
      for (const auto& r : t.exec("SELECT id, recipient, subject, body, created FROM outbox ORDER BY id"))
        rows.push_back({r[0].as<std::int64_t>(), r[1].as<std::string>(), r[2].as<std::string>(), r[3].as<std::string>(),
                        r[4].as<std::int64_t>()});
    });
    return rows;
  }

  // False when the mail is already gone, so two calls for one id cannot both get true.
  bool removeOutboxMail(std::int64_t id) override {
    bool removed = false;
    const bool ok = pool_.transact("removeOutboxMail", [&](pqxx::work& t) {
      removed = t.exec_params("DELETE FROM outbox WHERE id = $1", id).affected_rows() == 1;
    });
    return ok && removed;
  }

 private:
  // A read is one statement, run outside a transaction (its snapshot is its
  // own); a read that fails throws Unavailable like any other call.
  void read(const char* what, const std::function<void(pqxx::transaction_base&)>& work) { pool_.read(what, work); }

  // Works in the caller's transaction rather than its own, so that the tokens and a password
  // change commit or roll back together.
  static void revoke(pqxx::work& t, AccountId account) {
    t.exec_params("UPDATE tokens SET revoked = TRUE WHERE account = $1", account);
  }

  // The SQL has to select accountColumns in their order and take the key as its single $1. Stored
  // text cannot hold a NUL byte, so a key with one is answered as not found.
  std::optional<Account> oneAccount(const char* what, const std::string& sql, const std::string& key) {
    std::optional<Account> found;
    if (!storable({key})) return found;
    read(what, [&](pqxx::transaction_base& t) {
      auto r = t.exec_params(sql, key);
      if (!r.empty()) found = readAccount(r[0]);
    });
    return found;
  }

  std::optional<ScoreEntry> oneScore(const char* what, const std::string& sql, const std::string& key) {
    std::optional<ScoreEntry> found;
    if (!storable({key})) return found;
    read(what, [&](pqxx::transaction_base& t) {
      auto r = t.exec_params(sql, key);
      if (!r.empty()) found = readScore(r[0]);
    });
    return found;
  }

  std::optional<std::string> oneText(const char* what, const char* sql, std::int64_t key) {
    std::optional<std::string> found;
    read(what, [&](pqxx::transaction_base& t) {
      auto r = t.exec_params(sql, key);
      if (!r.empty()) found = r[0][0].as<std::string>();
    });
    return found;
  }

  PostgresPool pool_;
};

}  // namespace

// Returns a store whose schema is at the newest version, or a null pointer when the database
// cannot be reached, a migration fails or the schema is too new. The pool connects on first use,
// so migrate is also the first contact with the server.
std::unique_ptr<Store> openPostgresStore(const PostgresOptions& options) {
  auto store = std::make_unique<PostgresStore>(options);
  try {
    store->migrate();
  } catch (const Unavailable&) {
    log::write(log::Level::error, "store_open_failed", {{"backend", "postgres"}});
    return nullptr;
  }
  return store;
}

}  // namespace ornaly::store
