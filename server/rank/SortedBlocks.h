#pragma once
// One board's order, laid out for the cache: the entries in rank order, cut
// into blocks of at most 64 (each one contiguous kilobyte), a
// Fenwick tree over the blocks' sizes, and the first entry of every block in
// one array to find the block a score falls in. Players are found through an
// open-addressing table holding each one's score. A rank is then one table
// probe, a binary search over the block heads (a third of a megabyte for a
// million players, hot in cache), one within a block and a Fenwick sum: a few cache misses where a
// pointer tree of a million nodes takes one per level. (64 measured best on
// a million players: 0.6 us a rank against 0.8 us with 32 and 1.1 us with
// 256, where the search inside a block misses more.)
//
// A block that fills up splits in two halves; one that empties is dropped,
// and a small one is merged into its neighbour when both fit in half a block.
// Not thread-safe; MemoryRanks guards each board with a lock.
#include "server/rank/Ranks.h"

#include <cstdint>
#include <span>
#include <vector>

namespace ornaly::rank {

class SortedBlocks {
 public:
  static constexpr std::size_t kDefaultBlockCapacity = 64;

  explicit SortedBlocks(std::size_t blockCapacity = kDefaultBlockCapacity);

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
  // Blocks in use (for tests of the splitting and merging).
  std::size_t blockCount() const { return blocks_.size(); }

 private:
  struct Entry {
    double score;
    PlayerId player;
  };
  // The player table's slot; a NaN score marks it free (ranked scores are finite).
  struct Slot {
    PlayerId player;
    double score;
  };

  // Higher scores first; equal scores by the smaller player id.
  static bool before(const Entry& a, const Entry& b) {
    return a.score > b.score || (a.score == b.score && a.player < b.player);
  }

  std::size_t blockFor(const Entry& entry) const;
  std::size_t positionIn(std::size_t block, const Entry& entry) const;
  void insertEntry(const Entry& entry);
  void removeEntry(const Entry& entry);
  void splitBlock(std::size_t block);
  void mergeAfterErase(std::size_t block);
  void removeBlock(std::size_t block);
  std::vector<Entry> newBlock() const;

  // Fenwick tree over the block sizes (1-based inside).
  std::uint64_t entriesBefore(std::size_t block) const;
  void addToBlock(std::size_t block, int delta);
  void rebuildCounts();
  // The block holding the entry at 0-based position `index`, and its offset there.
  std::pair<std::size_t, std::size_t> locate(std::uint64_t index) const;

  // Player table: linear probing, deletion by backward shift (no tombstones).
  std::size_t homeOf(PlayerId player) const;
  const Slot* find(PlayerId player) const;
  Slot* find(PlayerId player);
  void tableInsert(PlayerId player, double score);
  void tableErase(PlayerId player);
  void tableReserve(std::size_t players);

  std::size_t capacity_;
  std::vector<std::vector<Entry>> blocks_;  // rank order; none empty
  std::vector<Entry> heads_;                // first entry of each block
  std::vector<std::uint32_t> counts_;       // Fenwick tree, counts_[0] unused
  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

}  // namespace ornaly::rank
