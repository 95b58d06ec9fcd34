/*
 * Brings the database tables from the version they have to the newest one known here. The
 * migrations array holds one SQL script per version, and the schema_migrations table records which
 * have run. migratePostgres takes a lock, reads the highest recorded version and runs the scripts
 * above it in order, inside the caller's transaction, so a failure in one undoes them all.
 */
#include "server/store/PostgresSchema.h"

#include "server/log/ServerLog.h"

#include <iterator>
#include <string>

namespace ornaly::store {
namespace {

// Never edit a migration that has shipped: add the next one.
constexpr const char* migrations[] = {
    // 1: the first schema.
    R"sql(
CREATE TABLE devices(
  id BIGSERIAL PRIMARY KEY, game TEXT NOT NULL, key_hash TEXT NOT NULL UNIQUE,
  alias TEXT NOT NULL UNIQUE, created BIGINT NOT NULL);
CREATE TABLE scores(
  device BIGINT PRIMARY KEY REFERENCES devices(id), name TEXT NOT NULL, city TEXT NOT NULL,
  country TEXT NOT NULL, score DOUBLE PRECISION NOT NULL, posted BIGINT NOT NULL,
  data TEXT NOT NULL DEFAULT '');
CREATE INDEX scores_order ON scores(score DESC, device);
CREATE TABLE accounts(
  id BIGSERIAL PRIMARY KEY, uid TEXT NOT NULL, pass_hash TEXT NOT NULL, email TEXT NOT NULL,
  name TEXT NOT NULL, city TEXT NOT NULL DEFAULT '', country TEXT NOT NULL DEFAULT '',
  alias TEXT NOT NULL UNIQUE, coins BIGINT NOT NULL DEFAULT 0 CHECK (coins >= 0),
  created BIGINT NOT NULL);
CREATE UNIQUE INDEX accounts_uid ON accounts(lower(uid));
CREATE INDEX accounts_email ON accounts(lower(email));
CREATE TABLE account_backups(
  account BIGINT NOT NULL REFERENCES accounts(id), game TEXT NOT NULL,
  device BIGINT NOT NULL REFERENCES devices(id), PRIMARY KEY(account, game));
CREATE TABLE tokens(
  hash TEXT PRIMARY KEY, account BIGINT NOT NULL REFERENCES accounts(id),
  issued BIGINT NOT NULL, expires BIGINT NOT NULL, revoked BOOLEAN NOT NULL DEFAULT FALSE);
CREATE INDEX tokens_account ON tokens(account);
CREATE TABLE coin_audit(
  id BIGSERIAL PRIMARY KEY, account BIGINT NOT NULL REFERENCES accounts(id), delta BIGINT NOT NULL,
  balance_after BIGINT NOT NULL, reason TEXT NOT NULL, at BIGINT NOT NULL);
CREATE INDEX coin_audit_account ON coin_audit(account, id);
CREATE TABLE messages(
  id BIGSERIAL PRIMARY KEY, game TEXT NOT NULL, type INTEGER NOT NULL, thid BIGINT NOT NULL,
  account BIGINT NOT NULL REFERENCES accounts(id), name TEXT NOT NULL, text TEXT NOT NULL,
  posted BIGINT NOT NULL);
CREATE INDEX messages_list ON messages(game, type, id);
CREATE TABLE resets(
  hash TEXT PRIMARY KEY, account BIGINT NOT NULL REFERENCES accounts(id),
  expires BIGINT NOT NULL, used BOOLEAN NOT NULL DEFAULT FALSE);
CREATE TABLE outbox(
  id BIGSERIAL PRIMARY KEY, recipient TEXT NOT NULL, subject TEXT NOT NULL, body TEXT NOT NULL,
  created BIGINT NOT NULL);
)sql",
    // 2: coin operation ids (one per account), the day's additions by index,
    // and every device an account's backup was ever linked to.
    R"sql(
ALTER TABLE coin_audit ADD COLUMN opid TEXT;
CREATE UNIQUE INDEX coin_audit_opid ON coin_audit(account, opid);
CREATE INDEX coin_audit_day ON coin_audit(account, at);
CREATE TABLE account_devices(
  account BIGINT NOT NULL REFERENCES accounts(id), game TEXT NOT NULL,
  device BIGINT NOT NULL REFERENCES devices(id), PRIMARY KEY(account, game, device));
INSERT INTO account_devices(account, game, device) SELECT account, game, device FROM account_backups;
)sql",
    // 3: the store's id (the data folder is stamped with it) and the record
    // of password-reset requests.
    R"sql(
CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
INSERT INTO meta(key, value) VALUES('store_id', md5(random()::text || clock_timestamp()::text));
CREATE TABLE reset_requests(id BIGSERIAL PRIMARY KEY, at BIGINT NOT NULL, links INTEGER NOT NULL);
CREATE INDEX resets_account ON resets(account, used);
)sql",
};

// Any constant shared by every instance of this server will do.
constexpr long long migrationLock = 0x6f726e616c79;

}  // namespace

// Versions start at 1 and the array at 0, so its length is the newest version: three scripts give
// 3. Appending a script raises the version by itself.
int postgresSchemaVersion() { return static_cast<int>(std::size(migrations)); }

// Nothing is committed here: the caller's commit makes the new tables and their version rows
// permanent together, so a recorded version means its script ran in full.
bool migratePostgres(pqxx::work& transaction) {
  // Two servers starting together could otherwise read the same version and run the same script
  // twice. The second waits here until the first one's transaction ends, when PostgreSQL drops the
  // lock by itself.
  transaction.exec_params("SELECT pg_advisory_xact_lock($1)", migrationLock);
  transaction.exec(
      "CREATE TABLE IF NOT EXISTS schema_migrations(version INTEGER PRIMARY KEY, applied BIGINT NOT NULL)");
  // Read after the lock is held, so that it sees what another server has just committed. An empty
  // table gives NULL, which COALESCE turns into 0.
  const int current = transaction.exec("SELECT COALESCE(MAX(version), 0) FROM schema_migrations")[0][0].as<int>();
  // The database was migrated by a newer server, whose tables this one may not understand, so
  // nothing is changed.
  if (current > postgresSchemaVersion()) {
    log::write(log::Level::error, "store_schema_too_new",
               {{"found", std::to_string(current)}, {"known", std::to_string(postgresSchemaVersion())}});
    return false;
  }
  // Starts just past the recorded version: with 1 recorded, versions 2 and 3 run from
  // migrations[1] and migrations[2]; with 3 recorded the loop does nothing.
  for (int version = current + 1; version <= postgresSchemaVersion(); ++version) {
    // Run without parameters because a script holds several statements, which PostgreSQL refuses
    // in a parameterised query.
    transaction.exec(migrations[version - 1]);
    transaction.exec_params(
        "INSERT INTO schema_migrations(version, applied) VALUES($1, EXTRACT(EPOCH FROM now())::BIGINT)", version);
    log::write(log::Level::info, "store_migrated", {{"version", std::to_string(version)}});
  }
  return true;
}

}  // namespace ornaly::store
