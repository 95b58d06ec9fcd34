/*
 * Opens the configured store, ties it to its data folder by a stamp, and builds the rank backend
 * from the settings. openStore first makes the folder private and reads the stamp, then opens the
 * backend and compares ids. The check for a missing SQLite file has to come before the opening,
 * which would create that file. A new stamp is written only on a first start or when `init`
 * accepts a different store.
 */
#include "server/app/Backends.h"

#include "server/app/DataFolder.h"

#include "server/log/ServerLog.h"
#include "server/store/PostgresStore.h"
#include "server/store/SqliteStore.h"

#include <filesystem>

namespace ornaly::app {

namespace {

std::unique_ptr<store::Store> openBackend(const config::Settings& s) {
  if (s.store == "postgres") {
    if (s.postgresUrl.empty()) {
      log::write(log::Level::error, "store_unavailable", {{"store", s.store}, {"reason", "postgres_url is not set"}});
      return nullptr;
    }
    return store::openPostgresStore({s.postgresUrl, config::storeCallers(s)});
  }
  const std::string path = (std::filesystem::path(s.dataDir) / "ornaly.db").string();
  // Permissions are settled before SQLite opens the files. The database file is created here if
  // absent, while the -wal and -shm files are only tightened where they already exist.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    if (*suffix == '\0' || std::filesystem::exists(path + suffix)) makePrivateFile(path + suffix);
  }
  store::SqliteOptions options;
  options.fullSync = s.sqliteFullSync;
  options.readers = config::storeCallers(s);
  return store::openSqliteStore(path, options);
}

// A SQLite store that is not there (or is an empty file) where the folder's
// stamp says one was.
bool sqliteMissing(const config::Settings& s) {
  std::error_code ec;
  auto size = std::filesystem::file_size(std::filesystem::path(s.dataDir) / "ornaly.db", ec);
  // A size that cannot be read counts as missing. So does an empty file, which makePrivateFile can
  // leave behind when the opening after it fails.
  return ec || size == 0;
}

}  // namespace

std::unique_ptr<store::Store> openStore(const config::Settings& s, bool init) {
  if (s.store != "sqlite" && s.store != "postgres") {
    log::write(log::Level::error, "store_unavailable", {{"store", s.store}});
    return nullptr;
  }
  // The data folder also holds the cipher key, whichever the store.
  std::string error;
  if (!makePrivateFolder(s.dataDir, error)) {
    log::write(log::Level::error, "data_folder_unusable", {{"reason", error}});
    return nullptr;
  }
  // Empty when the folder has no stamp yet, which is treated as a first start.
  const std::string stamp = readStamp(s.dataDir);
  if (!stamp.empty() && !init && s.store == "sqlite" && sqliteMissing(s)) {
    log::write(log::Level::error, "store_missing",
               {{"data_dir", s.dataDir},
                {"expected_store", stamp},
                {"reason",
                 "ornaly.db is missing or empty where the data folder expects its store; "
                 "restore it, or start with --init to begin a new, empty store"}});
    return nullptr;
  }
  auto db = openBackend(s);
  if (!db) return nullptr;
  const std::string id = db->storeId();
  if (stamp == id) return db;
  // Returning here destroys `db`, so the refused store is not left open.
  if (!stamp.empty() && !init) {
    log::write(log::Level::error, "store_replaced",
               {{"data_dir", s.dataDir},
                {"expected_store", stamp},
                {"found_store", id},
                {"reason",
                 "the store is not the one this data folder belongs to; "
                 "restore it, or start with --init to take this one"}});
    return nullptr;
  }
  // The store is handed out only once its stamp is written; otherwise the next start could not
  // recognise it.
  if (!writeStamp(s.dataDir, id)) {
    log::write(log::Level::error, "data_folder_unusable", {{"reason", "cannot write store.id in " + s.dataDir}});
    return nullptr;
  }
  // Logged as a warning when `init` has replaced an earlier stamp, since the folder then belongs
  // to another store.
  log::write(stamp.empty() ? log::Level::info : log::Level::warn, stamp.empty() ? "store_stamped" : "store_initialised",
             {{"data_dir", s.dataDir}, {"store", id}});
  return db;
}

std::unique_ptr<rank::Ranks> openRanks(const config::Settings& s, rank::RankClock clock) {
  rank::RankSettings settings;
  settings.backend = s.rankBackend;
  settings.redisHost = s.redisHost;
  settings.redisPort = s.redisPort;
  settings.redisKeyPrefix = s.redisKeyPrefix;
  settings.staleAfterMs = s.rankStaleMs;
  // `clock` is passed by value and not used again here, so it is moved.
  return rank::makeRanks(settings, std::move(clock));
}

}  // namespace ornaly::app
