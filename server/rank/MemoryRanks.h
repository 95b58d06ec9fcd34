#pragma once
// Ranks held in this process: one order-statistic tree per board, each behind
// a reader/writer lock so rank queries from many threads run side by side.
#include "server/rank/OrderStatisticTree.h"
#include "server/rank/Ranks.h"

#include <array>
#include <atomic>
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

 private:
  struct Shelf {
    mutable std::shared_mutex lock;
    OrderStatisticTree tree;
    std::atomic<std::int64_t> period{0};
  };
  // The board, emptied first if its period has ended.
  Shelf& current(Board board);

  RankClock clock_;
  std::array<Shelf, std::size(allBoards)> shelves_;
};

}  // namespace ornaly::rank
