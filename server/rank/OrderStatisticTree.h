#pragma once
// One board's order: a treap whose nodes carry their subtree size, so the
// position of a key, the k-th entry and a run of entries all take O(log n).
// Nodes live in one vector addressed by 32-bit indices and players are found
// through an open-addressing table of node indices: about 42 bytes per player.
// Not thread-safe; MemoryRanks guards each tree with a lock.
#include "server/rank/Ranks.h"

#include <cstdint>
#include <span>
#include <vector>

namespace ornaly::rank {

class OrderStatisticTree {
 public:
  // Insert or update; the score must be finite.
  void set(PlayerId player, double score);
  bool erase(PlayerId player);
  Standing standing(PlayerId player) const;
  // Entries ranked firstRank, firstRank + 1, … (1-based), at most `count`.
  std::vector<RankEntry> range(std::uint64_t firstRank, std::size_t count) const;
  std::size_t size() const { return count_; }
  void clear();
  // Replaces the contents; players must be distinct and scores finite.
  void build(std::span<const RankRow> rows);
  std::size_t memoryBytes() const;

 private:
  static constexpr std::uint32_t nil = 0xFFFFFFFFu;
  struct Node {
    double score;
    PlayerId player;
    std::uint32_t left;
    std::uint32_t right;
    std::uint32_t size;
    std::uint32_t priority;
  };

  bool before(const Node& a, double score, PlayerId player) const;
  std::uint32_t sizeOf(std::uint32_t node) const { return node == nil ? 0 : nodes_[node].size; }
  void update(std::uint32_t node);
  std::uint32_t insertAt(std::uint32_t root, std::uint32_t node);
  std::uint32_t eraseAt(std::uint32_t root, double score, PlayerId player);
  std::uint32_t merge(std::uint32_t a, std::uint32_t b);
  std::uint32_t allocate(PlayerId player, double score);
  void release(std::uint32_t node);
  std::uint32_t nextPriority();
  std::uint32_t fixSizes(std::uint32_t node);

  // Player table: linear probing, deletion by backward shift (no tombstones).
  std::size_t slotOf(PlayerId player) const;
  std::uint32_t find(PlayerId player) const;
  void tableInsert(std::uint32_t node);
  void tableErase(PlayerId player);
  void tableGrow();

  std::vector<Node> nodes_;
  std::vector<std::uint32_t> slots_;
  std::uint32_t root_ = nil;
  std::uint32_t freeList_ = nil;  // chained through Node::left
  std::size_t count_ = 0;
  std::uint32_t rng_ = 0x9E3779B9u;
  std::vector<std::uint32_t> scratch_;  // nodes touched by one insert's split
};

}  // namespace ornaly::rank
