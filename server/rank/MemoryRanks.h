#pragma once
// Ranks held in this process: one sorted-block order per board, each behind
// a reader/writer lock (striped by thread) so rank queries from many threads
// run side by side.
#include "server/rank/Ranks.h"
#include "server/rank/ReadMostlyMutex.h"
#include "server/rank/SortedBlocks.h"

#include <array>
#include <atomic>
#include <mutex>
#include <shared_mutex>

namespace ornaly::rank {

class MemoryRanks final : public Ranks {
 public:
  explicit MemoryRanks(RankClock clock = systemRankClock());

  bool set(Board board, PlayerId player, double score) override;
  bool erase(Board board, PlayerId player) override;
  std::optional<Standing> rank(Board board, PlayerId player) override;
  std::optional<std::vector<RankEntry>> top(Board board, std::size_t count) override;
  std::optional<std::vector<RankEntry>> ahead(Board board, PlayerId player, std::size_t count) override;
  std::optional<std::uint64_t> size(Board board) override;
  bool load(Board board, std::span<const RankRow> rows) override;
  std::size_t memoryBytes(Board board) const override;

  // Writes that name the period they belong to (a change read from another
  // instance, or one this instance just sent there): a later period empties
  // the board first, an earlier one is yesterday's news and is dropped.
  void setIn(Board board, std::int64_t period, PlayerId player, double score);
  void eraseIn(Board board, std::int64_t period, PlayerId player);
  // Replaces the board with rows of one period (distinct players, finite
  // scores), unless the board has already moved on to a later period.
  void replace(Board board, std::int64_t period, std::span<const RankRow> rows);
  // Every entry of the board, rank order.
  std::vector<RankEntry> entries(Board board);

 private:
  struct Shelf {
    mutable ReadMostlyMutex lock;
    SortedBlocks order;
    std::atomic<std::int64_t> period{0};
  };
  // The board, emptied first if its period has ended.
  Shelf& current(Board board);
  // The board under its write lock, moved on to `period` if that is later;
  // nullptr when `period` is earlier than the board's.
  Shelf* atPeriod(Board board, std::int64_t period, std::unique_lock<ReadMostlyMutex>& guard);

  RankClock clock_;
  std::array<Shelf, std::size(allBoards)> shelves_;
};

}  // namespace ornaly::rank
