#include "server/app/Backends.h"

#include "server/log/ServerLog.h"
#include "server/store/PostgresStore.h"
#include "server/store/SqliteStore.h"

#include <filesystem>

namespace ornaly::app {

std::unique_ptr<store::Store> openStore(const config::Settings& s) {
  // The data folder also holds the cipher key, whichever the store.
  std::error_code ec;
  std::filesystem::create_directories(s.dataDir, ec);
  if (s.store == "postgres") {
    if (s.postgresUrl.empty()) {
      log::write(log::Level::error, "store_unavailable", {{"store", s.store}, {"reason", "postgres_url is not set"}});
      return nullptr;
    }
    // One connection per server thread, so no request waits for another's.
    return store::openPostgresStore({s.postgresUrl, s.threads});
  }
  if (s.store != "sqlite") {
    log::write(log::Level::error, "store_unavailable", {{"store", s.store}});
    return nullptr;
  }
  store::SqliteOptions options;
  options.fullSync = s.sqliteFullSync;
  options.readers = s.threads;
  return store::openSqliteStore((std::filesystem::path(s.dataDir) / "ornaly.db").string(), options);
}

std::unique_ptr<rank::Ranks> openRanks(const config::Settings& s, rank::RankClock clock) {
  rank::RankSettings settings;
  settings.backend = s.rankBackend;
  settings.redisHost = s.redisHost;
  settings.redisPort = s.redisPort;
  settings.redisKeyPrefix = s.redisKeyPrefix;
  settings.staleAfterMs = s.rankStaleMs;
  return rank::makeRanks(settings, std::move(clock));
}

}  // namespace ornaly::app
