#pragma once
// Helpers shared by the rank backends.
#include "server/rank/Ranks.h"

#include <vector>

namespace ornaly::rank {

// The rows a board is rebuilt from: timed boards keep the current period's
// rows only, non-finite scores are dropped (logged), and of several rows for
// one player the last one wins.
std::vector<RankRow> rowsToRank(Board board, std::span<const RankRow> rows, std::int64_t now);

// One warning in the server log (event "rank").
void rankLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace ornaly::rank
