#include "tests/server/support/RankBackends.h"

#include "server/rank/MemoryRanks.h"

namespace ornaly::rank {

std::vector<RankBackend> rankBackends() {
  return {
      {"memory", 4000, [] { return std::string(); },
       [](RankClock clock) -> std::unique_ptr<Ranks> { return std::make_unique<MemoryRanks>(std::move(clock)); }},
  };
}

}  // namespace ornaly::rank
