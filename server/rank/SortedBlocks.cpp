/*
 * Keeps players ordered by score and turns a player into a rank, or a rank into players. The
 * blocks can only be searched by an exact score and player pair, so an update or a lookup by
 * player first reads the stored score from the hash table and then searches the blocks with it.
 * blocks_, heads_ and counts_ describe the same blocks and have to change together: an ordinary
 * insert or removal adjusts a few tree nodes, while adding or dropping a block shifts the indexes
 * and rebuilds the tree. The table and the blocks must hold the same scores, or a removal looks in
 * the wrong place.
 */
#include "server/rank/SortedBlocks.h"

#include <algorithm>
#include <utility>
#include <cassert>
#include <cmath>
#include <limits>

namespace ornaly::rank {
namespace {

// Spreads every bit of the id into the low bits, which are all homeOf keeps, so ids that follow a
// pattern do not pile up in one run of slots.
std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

constexpr double kFree = std::numeric_limits<double>::quiet_NaN();

// NaN is unequal even to itself, so comparing a score with kFree would never find a free slot.
bool isFree(double score) { return std::isnan(score); }

}  // namespace

// With at least 4 entries to a block, a split leaves two or more on each side and never an empty
// block.
SortedBlocks::SortedBlocks(std::size_t blockCapacity) : capacity_(std::max<std::size_t>(blockCapacity, 4)) {}

std::vector<SortedBlocks::Entry> SortedBlocks::newBlock() const {
  std::vector<Entry> block;
  block.reserve(capacity_);  // never grows past it: a full block splits first
  return block;
}

// The last block whose first entry is not after `entry` (the first block
// for an entry ahead of everything).
std::size_t SortedBlocks::blockFor(const Entry& entry) const {
  auto after = std::upper_bound(heads_.begin(), heads_.end(), entry, before);
  return after == heads_.begin() ? 0 : static_cast<std::size_t>(after - heads_.begin()) - 1;
}

std::size_t SortedBlocks::positionIn(std::size_t block, const Entry& entry) const {
  const auto& entries = blocks_[block];
  // The block's lines are fetched together rather than one per step of the
  // search, each step waiting on the last.
  const char* bytes = reinterpret_cast<const char*>(entries.data());
  for (std::size_t offset = 0; offset < entries.size() * sizeof(Entry); offset += 64) __builtin_prefetch(bytes + offset);
  return static_cast<std::size_t>(std::lower_bound(entries.begin(), entries.end(), entry, before) - entries.begin());
}

// Clearing the lowest set bit steps to the preceding range. For block 6, counts_[6] covers blocks
// 4 and 5 and counts_[4] covers blocks 0 to 3.
std::uint64_t SortedBlocks::entriesBefore(std::size_t block) const {
  std::uint64_t sum = 0;
  for (std::size_t i = block; i > 0; i -= i & (~i + 1)) sum += counts_[i];
  return sum;
}

// Adding the lowest set bit visits each node whose range includes the block: in a tree of 8, block
// 4 updates nodes 5, 6 and 8.
void SortedBlocks::addToBlock(std::size_t block, int delta) {
  for (std::size_t i = block + 1; i < counts_.size(); i += i & (~i + 1))
    counts_[i] = static_cast<std::uint32_t>(static_cast<std::int64_t>(counts_[i]) + delta);
}

// Linear in the number of blocks: a node's children have smaller indexes, so its sum is complete
// by the time it is passed on to its parent.
void SortedBlocks::rebuildCounts() {
  const std::size_t n = blocks_.size();
  counts_.assign(n + 1, 0);
  for (std::size_t i = 1; i <= n; ++i) {
    counts_[i] += static_cast<std::uint32_t>(blocks_[i - 1].size());
    const std::size_t parent = i + (i & (~i + 1));
    if (parent <= n) counts_[parent] += counts_[i];
  }
}

// Descends the tree by halving steps, skipping ranges that end at or before the index. With block
// sizes 3, 2 and 4, index 5 skips the first two blocks through counts_[2] = 5 and gives block 2,
// offset 0. The index must be below the total, or the result is one past the last block.
std::pair<std::size_t, std::size_t> SortedBlocks::locate(std::uint64_t index) const {
  const std::size_t n = blocks_.size();
  std::size_t step = 1;
  while (step * 2 <= n) step *= 2;
  std::size_t block = 0;  // blocks [0, block) hold fewer than index + 1 entries
  for (; step > 0; step /= 2) {
    if (block + step <= n && counts_[block + step] <= index) {
      block += step;
      index -= counts_[block];
    }
  }
  return {block, static_cast<std::size_t>(index)};
}

void SortedBlocks::splitBlock(std::size_t block) {
  auto& full = blocks_[block];
  std::vector<Entry> upper = newBlock();
  const std::size_t half = full.size() / 2;
  upper.assign(full.begin() + static_cast<std::ptrdiff_t>(half), full.end());
  full.resize(half);
  // The head is copied before upper is moved from. The insert into blocks_ may reallocate, so
  // `full` must not be used after it.
  heads_.insert(heads_.begin() + static_cast<std::ptrdiff_t>(block) + 1, upper.front());
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(block) + 1, std::move(upper));
  rebuildCounts();
}

void SortedBlocks::removeBlock(std::size_t block) {
  blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(block));
  heads_.erase(heads_.begin() + static_cast<std::ptrdiff_t>(block));
  rebuildCounts();
}

// A block down to a quarter is merged with a neighbour when both fit in half
// a block, so erasures cannot leave a long run of nearly empty blocks, and a
// merged block has room for half a block of inserts before it splits again.
void SortedBlocks::mergeAfterErase(std::size_t block) {
  // With a capacity of 64 this acts from 15 entries down: 15 and 17 merge into 32, while 15 and 18
  // stay apart.
  if (blocks_[block].size() * 4 >= capacity_ || blocks_.size() < 2) return;
  // The last block has no right neighbour and pairs with the left one. Merging always goes into
  // the left block of the pair, so its head stays correct.
  const std::size_t first = block + 1 < blocks_.size() ? block : block - 1;
  if (blocks_[first].size() + blocks_[first + 1].size() > capacity_ / 2) return;
  auto& into = blocks_[first];
  const auto& from = blocks_[first + 1];
  into.insert(into.end(), from.begin(), from.end());
  removeBlock(first + 1);
}

// The entry must not be in the blocks already; set removes the old one first.
void SortedBlocks::insertEntry(const Entry& entry) {
  if (blocks_.empty()) {
    blocks_.push_back(newBlock());
    blocks_.back().push_back(entry);
    heads_.push_back(entry);
    rebuildCounts();
    return;
  }
  std::size_t block = blockFor(entry);
  if (blocks_[block].size() == capacity_) {
    splitBlock(block);
    // The split moved the upper half to block + 1, so the entry's place may now be there.
    if (!before(entry, heads_[block + 1])) ++block;
  }
  auto& entries = blocks_[block];
  const std::size_t at = positionIn(block, entry);
  entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), entry);
  if (at == 0) heads_[block] = entry;
  addToBlock(block, +1);
}

void SortedBlocks::removeEntry(const Entry& entry) {
  const std::size_t block = blockFor(entry);
  auto& entries = blocks_[block];
  const std::size_t at = positionIn(block, entry);
  assert(at < entries.size() && entries[at].player == entry.player && "player table and blocks disagree");
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at));
  // Must come before the head update, which reads the first entry. removeBlock recounts from the
  // real sizes, so the tree needs no separate decrement.
  if (entries.empty()) return removeBlock(block);
  if (at == 0) heads_[block] = entries.front();
  // Done before the merge, which may return without recounting or may remove this very block.
  addToBlock(block, -1);
  mergeAfterErase(block);
}

void SortedBlocks::set(PlayerId player, double score) {
  assert(std::isfinite(score));
  if (Slot* slot = find(player)) {
    // An unchanged score keeps its place, so the blocks are left alone.
    if (slot->score == score) return;
    removeEntry({slot->score, player});
    slot->score = score;
  } else {
    ++count_;
    tableInsert(player, score);
  }
  insertEntry({score, player});
}

bool SortedBlocks::erase(PlayerId player) {
  const Slot* slot = find(player);
  if (!slot) return false;
  // The blocks go first: tableErase shifts slots, after which `slot` may hold another player's
  // score.
  removeEntry({slot->score, player});
  tableErase(player);
  --count_;
  return true;
}

Standing SortedBlocks::standing(PlayerId player) const {
  const Slot* slot = find(player);
  if (!slot) return {};
  const Entry entry{slot->score, player};
  const std::size_t block = blockFor(entry);
  const std::size_t at = positionIn(block, entry);
  assert(at < blocks_[block].size() && blocks_[block][at].player == player && "player table and blocks disagree");
  // Ranks start at 1: with 3 entries in the blocks ahead and offset 1 in this one, the rank is 3 +
  // 1 + 1 = 5.
  return {entriesBefore(block) + at + 1, entry.score};
}

std::vector<RankEntry> SortedBlocks::range(std::uint64_t firstRank, std::size_t count) const {
  std::vector<RankEntry> out;
  if (firstRank == 0 || firstRank > count_ || count == 0) return out;
  // Capped at what is left, so the walk below cannot run past the last block: 10 players, first
  // rank 8 and a count of 5 give 3.
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(count, count_ - firstRank + 1));
  out.reserve(wanted);
  auto [block, at] = locate(firstRank - 1);
  std::uint64_t rank = firstRank;
  for (; out.size() < wanted; ++block, at = 0) {
    const auto& entries = blocks_[block];
    for (; at < entries.size() && out.size() < wanted; ++at)
      out.push_back({entries[at].player, entries[at].score, rank++});
  }
  return out;
}

void SortedBlocks::clear() {
  blocks_.clear();
  heads_.clear();
  counts_.clear();
  slots_.clear();
  count_ = 0;
}

void SortedBlocks::build(std::span<const RankRow> rows) {
  clear();
  std::vector<Entry> sorted;
  sorted.reserve(rows.size());
  for (const RankRow& row : rows) {
    assert(std::isfinite(row.score));
    sorted.push_back({row.score, row.player});
  }
  std::sort(sorted.begin(), sorted.end(), before);
  // Blocks start three quarters full: room for inserts before the first splits.
  const std::size_t fill = std::max<std::size_t>(1, capacity_ * 3 / 4);
  blocks_.reserve(sorted.size() / fill + 1);
  for (std::size_t first = 0; first < sorted.size(); first += fill) {
    const std::size_t last = std::min(sorted.size(), first + fill);
    blocks_.push_back(newBlock());
    blocks_.back().assign(sorted.begin() + static_cast<std::ptrdiff_t>(first),
                          sorted.begin() + static_cast<std::ptrdiff_t>(last));
    heads_.push_back(sorted[first]);
  }
  rebuildCounts();
  // Set before the table is filled, because tableInsert sizes by count_; with the space reserved
  // once, no insert in the loop has to grow it.
  count_ = sorted.size();
  tableReserve(count_);
  for (const Entry& entry : sorted) tableInsert(entry.player, entry.score);
}

std::size_t SortedBlocks::memoryBytes() const {
  // Counts capacities rather than sizes, since blocks reserve their full room up front.
  std::size_t bytes = sizeof(*this) + blocks_.capacity() * sizeof(blocks_[0]) + heads_.capacity() * sizeof(Entry) +
                      counts_.capacity() * sizeof(std::uint32_t) + slots_.capacity() * sizeof(Slot);
  for (const auto& block : blocks_) bytes += block.capacity() * sizeof(Entry);
  return bytes;
}

std::size_t SortedBlocks::homeOf(PlayerId player) const {
  // The mask works as a modulo because the table size is a power of two. The table must not be
  // empty.
  return static_cast<std::size_t>(mix(static_cast<std::uint64_t>(player))) & (slots_.size() - 1);
}

const SortedBlocks::Slot* SortedBlocks::find(PlayerId player) const {
  if (slots_.empty()) return nullptr;
  const std::size_t mask = slots_.size() - 1;
  // Ends because the table is at most half full, so a free slot is always reached.
  for (std::size_t i = homeOf(player);; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    // Tested before the player: free slots carry player 0 and would otherwise match a lookup of
    // that id.
    if (isFree(slot.score)) return nullptr;
    if (slot.player == player) return &slot;
  }
}

SortedBlocks::Slot* SortedBlocks::find(PlayerId player) {
  return const_cast<Slot*>(static_cast<const SortedBlocks*>(this)->find(player));
}

// Keeps the table at most half full.
void SortedBlocks::tableReserve(std::size_t players) {
  std::size_t capacity = 16;
  while (capacity < players * 2) capacity *= 2;
  // The table never shrinks here. 8 players fit in 16 slots, 9 need 32.
  if (capacity <= slots_.size()) return;
  std::vector<Slot> old = std::move(slots_);
  // Homes depend on the table size, so the players are placed anew after the resize instead of
  // being copied across.
  slots_.assign(capacity, Slot{0, kFree});
  for (const Slot& slot : old)
    if (!isFree(slot.score)) tableInsert(slot.player, slot.score);
}

void SortedBlocks::tableInsert(PlayerId player, double score) {
  // count_ already includes the player being inserted.
  if (count_ * 2 > slots_.size()) tableReserve(count_);
  // Taken after any growth, which changes both the mask and the homes. The player must not be in
  // the table yet, as the probe looks only for a free slot.
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = homeOf(player);
  while (!isFree(slots_[i].score)) i = (i + 1) & mask;
  slots_[i] = {player, score};
}

// The player must be present: the first probe stops only at its slot.
void SortedBlocks::tableErase(PlayerId player) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t hole = homeOf(player);
  while (slots_[hole].player != player || isFree(slots_[hole].score)) hole = (hole + 1) & mask;
  // Shift later members of the cluster back so lookups never stop early.
  for (std::size_t next = (hole + 1) & mask; !isFree(slots_[next].score); next = (next + 1) & mask) {
    const std::size_t home = homeOf(slots_[next].player);
    // A member may fill the hole unless its home lies after the hole and up to its own slot, going
    // round the end. In 16 slots with the hole at 14 and a member at 1, home 14 moves, while homes
    // 15 and 0 stay.
    const bool movable = hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
    if (movable) {
      slots_[hole] = slots_[next];
      hole = next;
    }
  }
  slots_[hole] = {0, kFree};
}

}  // namespace ornaly::rank
