#pragma once
// The store and the rank backend the settings name, shared by the server
// process and the in-process test servers.
#include "server/config/Config.h"
#include "server/rank/Ranks.h"
#include "server/store/Store.h"

#include <memory>

namespace ornaly::app {

// "sqlite": data_dir/ornaly.db, created on first start; "postgres": the
// database at postgres_url. The data folder is made private and stamped with
// the store's id on first start; afterwards a store that is missing, empty or
// another one is refused, unless `init` says to begin a new one there.
// nullptr with a logged reason when it cannot open or is refused.
std::unique_ptr<store::Store> openStore(const config::Settings& settings, bool init = false);

// "memory" or "redis" (redis_host, redis_port, redis_key_prefix); nullptr
// with a logged reason when unavailable.
std::unique_ptr<rank::Ranks> openRanks(const config::Settings& settings,
                                       rank::RankClock clock = rank::systemRankClock());

}  // namespace ornaly::app
