/*
 * Keeps one ranking per board in memory, each on a shelf with its own lock and period number.
 * Calls about the present reach a shelf through current, which empties the daily and weekly boards
 * once the clock enters a later period; setIn, eraseIn and replace name a period themselves and go
 * through atPeriod. Changes to an order are made under the exclusive lock, while queries share it.
 */
#include "server/rank/MemoryRanks.h"

#include "server/rank/RankRows.h"

#include <cmath>
#include <mutex>

namespace ornaly::rank {

MemoryRanks::MemoryRanks(RankClock clock) : clock_(std::move(clock)) {
  const std::int64_t now = clock_();
  for (Board board : allBoards) shelves_[static_cast<std::size_t>(board)].period = periodOf(board, now);
}

MemoryRanks::Shelf& MemoryRanks::current(Board board) {
  Shelf& shelf = shelves_[static_cast<std::size_t>(board)];
  if (board != Board::daily && board != Board::weekly) return shelf;
  // Only a later period empties the board: a clock stepped back across a
  // boundary (a time-server correction) must not throw today's entries away.
  const std::int64_t period = periodOf(board, clock_());
  // The first test spares the usual call the exclusive lock. The second is needed because another
  // thread may have emptied the board meanwhile, and clearing again would lose entries added
  // since.
  if (shelf.period.load(std::memory_order_acquire) < period) {
    std::unique_lock guard(shelf.lock);
    if (shelf.period.load(std::memory_order_relaxed) < period) {
      shelf.order.clear();
      shelf.period.store(period, std::memory_order_release);
    }
  }
  return shelf;
}

bool MemoryRanks::set(Board board, PlayerId player, double score) {
  // NaN compares false with every number, so it has no place in an ordering.
  if (!std::isfinite(score)) {
    rankLog("refusing a non-finite score for player %lld on %s", static_cast<long long>(player), boardName(board));
    return false;
  }
  Shelf& shelf = current(board);
  {
    std::unique_lock guard(shelf.lock);
    shelf.order.set(player, score);
  }
  // The inner block has ended, so the shelf lock is not held while changed runs.
  changed(board, player);
  return true;
}

bool MemoryRanks::erase(Board board, PlayerId player) {
  Shelf& shelf = current(board);
  {
    std::unique_lock guard(shelf.lock);
    shelf.order.erase(player);
  }
  changed(board, player);
  return true;
}

std::optional<Standing> MemoryRanks::rank(Board board, PlayerId player) {
  Shelf& shelf = current(board);
  std::shared_lock guard(shelf.lock);
  return shelf.order.standing(player);
}

std::optional<std::vector<RankEntry>> MemoryRanks::top(Board board, std::size_t count) {
  Shelf& shelf = current(board);
  std::shared_lock guard(shelf.lock);
  return shelf.order.range(1, count);
}

std::optional<std::vector<RankEntry>> MemoryRanks::ahead(Board board, PlayerId player, std::size_t count) {
  Shelf& shelf = current(board);
  std::shared_lock guard(shelf.lock);
  const Standing standing = shelf.order.standing(player);
  if (standing.rank <= 1) return std::vector<RankEntry>{};
  // Rank 8 with count 3 starts at 5 and takes 3 entries: 5, 6 and 7. Rank 3 with count 10 starts
  // at 1 and takes 2.
  const std::uint64_t first = standing.rank > count ? standing.rank - count : 1;
  return shelf.order.range(first, standing.rank - first);
}

std::optional<std::uint64_t> MemoryRanks::size(Board board) {
  Shelf& shelf = current(board);
  std::shared_lock guard(shelf.lock);
  return shelf.order.size();
}

bool MemoryRanks::load(Board board, std::span<const RankRow> rows) {
  // One clock reading serves both the choice of rows and the period stored below; with two, a
  // boundary between them could label old rows as the new period's.
  const std::int64_t now = clock_();
  const std::vector<RankRow> kept = rowsToRank(board, rows, now);
  SortedBlocks fresh;
  fresh.build(kept);
  Shelf& shelf = shelves_[static_cast<std::size_t>(board)];
  std::unique_lock guard(shelf.lock);
  shelf.order = std::move(fresh);
  shelf.period.store(periodOf(board, now), std::memory_order_release);
  return true;
}

// Returns the shelf with guard holding its lock, so the caller's edit falls under the same lock as
// the period check. If the shelf holds period 20, a write for 19 gets null and is dropped, 20 goes
// in as is, and 21 empties the board first.
MemoryRanks::Shelf* MemoryRanks::atPeriod(Board board, std::int64_t period,
                                          std::unique_lock<ReadMostlyMutex>& guard) {
  // Must come before guard is taken, as current may take the same lock.
  Shelf& shelf = current(board);
  guard = std::unique_lock(shelf.lock);
  const std::int64_t held = shelf.period.load(std::memory_order_relaxed);
  if (period < held) return nullptr;
  if (period > held) {
    shelf.order.clear();
    shelf.period.store(period, std::memory_order_release);
  }
  return &shelf;
}

void MemoryRanks::setIn(Board board, std::int64_t period, PlayerId player, double score) {
  if (!std::isfinite(score)) return;
  std::unique_lock<ReadMostlyMutex> guard;
  if (Shelf* shelf = atPeriod(board, period, guard)) shelf->order.set(player, score);
}

void MemoryRanks::eraseIn(Board board, std::int64_t period, PlayerId player) {
  std::unique_lock<ReadMostlyMutex> guard;
  if (Shelf* shelf = atPeriod(board, period, guard)) shelf->order.erase(player);
}

void MemoryRanks::replace(Board board, std::int64_t period, std::span<const RankRow> rows) {
  SortedBlocks fresh;
  // Built before locking, so other threads wait only for the move. Unlike load, this ranks the
  // rows as given, without rowsToRank.
  fresh.build(rows);
  std::unique_lock<ReadMostlyMutex> guard;
  if (Shelf* shelf = atPeriod(board, period, guard)) shelf->order = std::move(fresh);
}

std::vector<RankEntry> MemoryRanks::entries(Board board) {
  Shelf& shelf = current(board);
  std::shared_lock guard(shelf.lock);
  return shelf.order.range(1, shelf.order.size());
}

std::size_t MemoryRanks::memoryBytes(Board board) const {
  // Does not go through current, so entries of a period that has ended still count until another
  // call clears them.
  const Shelf& shelf = shelves_[static_cast<std::size_t>(board)];
  std::shared_lock guard(shelf.lock);
  return shelf.order.memoryBytes();
}

}  // namespace ornaly::rank
