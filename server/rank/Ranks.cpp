/*
 * Holds what the rank backends share: the period arithmetic, the hooks, the filtering of stored
 * rows and the choice of backend. Rows and boards are matched through the same periodOf, so both
 * sides agree on where a day or week ends. Hooks run under a shared lock that replacing them takes
 * exclusively.
 */
#include "server/rank/Ranks.h"

#include "server/log/ServerLog.h"
#include "server/rank/MemoryRanks.h"
#include "server/rank/RankRows.h"
#include "server/rank/SharedRanks.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <unordered_map>

namespace ornaly::rank {
namespace {

// Rounds down where plain division rounds towards zero: -1 / 86400 gives 0, but the second before
// the epoch belongs to day -1.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

const char* boardName(Board board) {
  switch (board) {
    case Board::daily: return "daily";
    case Board::weekly: return "weekly";
    case Board::allTime: return "all";
    case Board::coins: return "coins";
  }
  return "unknown";
}

RankClock systemRankClock() {
  return [] {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
}

std::int64_t periodOf(Board board, std::int64_t unixSeconds) {
  // In the weekly case day 3, a Sunday, gives (3 + 3) / 7 = 0 and day 4, a Monday, gives 1.
  const std::int64_t day = floorDiv(unixSeconds, 86400);
  switch (board) {
    case Board::daily: return day;
    // 1 January 1970 was a Thursday: shifting by three days puts every Monday
    // at the start of a week.
    case Board::weekly: return floorDiv(day + 3, 7);
    case Board::allTime:
    case Board::coins: return 0;
  }
  return 0;
}

bool Ranks::setScore(PlayerId player, double score) {
  bool ok = true;
  // set stands left of && so that a failure on one board does not keep the score from the others.
  for (Board board : {Board::daily, Board::weekly, Board::allTime}) ok = set(board, player, score) && ok;
  return ok;
}

// The exclusive lock waits for running hooks to return, so a hook must not call this itself: it
// would wait for its own thread.
void Ranks::setHooks(RankHooks hooks) {
  std::lock_guard guard(hooksLock_);
  hooks_ = std::move(hooks);
}

void Ranks::changed(Board board, PlayerId player) {
  std::shared_lock guard(hooksLock_);
  if (hooks_.changed) hooks_.changed(board, player);
}

std::optional<bool> Ranks::refill() {
  std::shared_lock guard(hooksLock_);
  if (!hooks_.refill) return std::nullopt;
  return hooks_.refill();
}

std::vector<RankRow> rowsToRank(Board board, std::span<const RankRow> rows, std::int64_t now) {
  const std::int64_t period = periodOf(board, now);
  const bool timed = board == Board::daily || board == Board::weekly;
  std::unordered_map<PlayerId, std::size_t> slot;
  slot.reserve(rows.size());
  std::vector<RankRow> kept;
  kept.reserve(rows.size());
  std::size_t dropped = 0;
  for (const RankRow& row : rows) {
    if (timed && periodOf(board, row.at) != period) continue;
    // Checked before the player is looked up, so a non-finite row does not displace an earlier
    // finite one.
    if (!std::isfinite(row.score)) {
      ++dropped;
      continue;
    }
    // slot remembers where the player's row sits in kept, so a later row overwrites it in place.
    auto [it, fresh] = slot.try_emplace(row.player, kept.size());
    if (fresh)
      kept.push_back(row);
    else
      kept[it->second] = row;
  }
  if (dropped) rankLog("%zu rows with non-finite scores left off %s", dropped, boardName(board));
  return kept;
}

void rankLog(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  // Longer messages are cut to 511 characters and the terminator.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  log::write(log::Level::warn, "rank", {{"detail", line}});
}

std::unique_ptr<Ranks> makeRanks(const RankSettings& settings, RankClock clock) {
  if (settings.backend == "memory") return std::make_unique<MemoryRanks>(std::move(clock));
  if (settings.backend == "redis") return SharedRanks::connect(settings, std::move(clock));
  rankLog("unknown rank_backend \"%s\" (memory or redis)", settings.backend.c_str());
  return nullptr;
}

}  // namespace ornaly::rank
