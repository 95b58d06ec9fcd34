#include "tests/server/support/RankBackends.h"

#include "server/rank/MemoryRanks.h"
#include "tests/server/support/RedisServer.h"

#include <atomic>

namespace ornaly::rank {

RankSettings redisRankSettings() {
  // A fresh prefix per call keeps the boards of two test instances apart
  // unless a test shares settings on purpose.
  static std::atomic<int> next{0};
  RankSettings settings;
  settings.backend = "redis";
  settings.redisPort = testing::RedisServer::shared()->port();
  settings.redisKeyPrefix = "test" + std::to_string(next++) + ":rank";
  return settings;
}

std::vector<RankBackend> rankBackends() {
  return {
      {"memory", 4000, [] { return std::string(); },
       [](RankClock clock) -> std::unique_ptr<Ranks> { return std::make_unique<MemoryRanks>(std::move(clock)); }},
      {"redis", 600, [] { return testing::RedisServer::shared()->missing(); },
       [](RankClock clock) { return makeRanks(redisRankSettings(), std::move(clock)); }},
  };
}

}  // namespace ornaly::rank
