/*
 * Turns a player into a position and a position into players. The tree is ordered by score and
 * then id, so work on a player starts in the hash table, whose node supplies the score that steers
 * the descent. A changed score is a removal followed by an insertion, and tree, table and count_
 * have to change together. Nodes link by index because nodes_ may move when allocate grows it.
 */
#include "server/rank/OrderStatisticTree.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace ornaly::rank {
namespace {

// slotOf keeps only the low bits, so the higher ones are stirred into them; ids that share their
// low bits would otherwise all start at one slot.
std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

// Higher scores first; equal scores by the smaller player id.
bool OrderStatisticTree::before(const Node& a, double score, PlayerId player) const {
  return a.score > score || (a.score == score && a.player < player);
}

void OrderStatisticTree::update(std::uint32_t node) {
  Node& n = nodes_[node];
  n.size = 1 + sizeOf(n.left) + sizeOf(n.right);
}

// Xorshift never turns a nonzero state into zero, so the nonzero seed keeps the sequence going.
std::uint32_t OrderStatisticTree::nextPriority() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  return rng_;
}

std::uint32_t OrderStatisticTree::allocate(PlayerId player, double score) {
  std::uint32_t index;
  if (freeList_ != nil) {
    index = freeList_;
    freeList_ = nodes_[index].left;
  } else {
    index = static_cast<std::uint32_t>(nodes_.size());
    nodes_.emplace_back();
  }
  nodes_[index] = Node{score, player, nil, nil, 1, nextPriority()};
  return index;
}

void OrderStatisticTree::release(std::uint32_t node) {
  nodes_[node].left = freeList_;
  freeList_ = node;
}

// Returns the subtree's root, which the caller must store because the new node may have taken that
// place.
std::uint32_t OrderStatisticTree::insertAt(std::uint32_t root, std::uint32_t node) {
  if (root == nil) return node;
  Node& n = nodes_[node];
  if (n.priority > nodes_[root].priority) {
    // The new node becomes this subtree's root: split the subtree around it.
    std::uint32_t* leftHook = &n.left;
    // Each hook is the link where that side's next node belongs. With 25 inserted above a root 20
    // whose left child is 30, 20 goes right and 30 goes left; the closing nil writes then cut the
    // old link from 20 to 30.
    std::uint32_t* rightHook = &n.right;
    std::uint32_t cur = root;
    std::vector<std::uint32_t>& touched = scratch_;
    touched.clear();
    while (cur != nil) {
      touched.push_back(cur);
      if (before(nodes_[cur], n.score, n.player)) {
        *leftHook = cur;
        leftHook = &nodes_[cur].right;
        cur = nodes_[cur].right;
      } else {
        *rightHook = cur;
        rightHook = &nodes_[cur].left;
        cur = nodes_[cur].left;
      }
    }
    *leftHook = nil;
    *rightHook = nil;
    // touched runs from the top down, so walking it backwards sizes children before their parents.
    for (auto it = touched.rbegin(); it != touched.rend(); ++it) update(*it);
    update(node);
    return node;
  }
  if (before(nodes_[root], n.score, n.player)) {
    const std::uint32_t child = insertAt(nodes_[root].right, node);
    nodes_[root].right = child;
  } else {
    const std::uint32_t child = insertAt(nodes_[root].left, node);
    nodes_[root].left = child;
  }
  update(root);
  return root;
}

// Everything in a must rank before everything in b. The root with the higher priority stays on top
// and the other tree joins its inner side, which keeps the order.
std::uint32_t OrderStatisticTree::merge(std::uint32_t a, std::uint32_t b) {
  if (a == nil) return b;
  if (b == nil) return a;
  if (nodes_[a].priority > nodes_[b].priority) {
    const std::uint32_t child = merge(nodes_[a].right, b);
    nodes_[a].right = child;
    update(a);
    return a;
  }
  const std::uint32_t child = merge(a, nodes_[b].left);
  nodes_[b].left = child;
  update(b);
  return b;
}

// The score must be the one stored for the player, since it picks the direction at each node on
// the way.
std::uint32_t OrderStatisticTree::eraseAt(std::uint32_t root, double score, PlayerId player) {
  assert(root != nil);
  Node& n = nodes_[root];
  if (n.player == player) {
    // The subtrees are joined before release, which reuses left as the free-list link.
    const std::uint32_t joined = merge(n.left, n.right);
    release(root);
    return joined;
  }
  if (before(n, score, player)) {
    const std::uint32_t child = eraseAt(n.right, score, player);
    nodes_[root].right = child;
  } else {
    const std::uint32_t child = eraseAt(n.left, score, player);
    nodes_[root].left = child;
  }
  update(root);
  return root;
}

void OrderStatisticTree::set(PlayerId player, double score) {
  assert(std::isfinite(score));
  const std::uint32_t existing = find(player);
  if (existing != nil) {
    if (nodes_[existing].score == score) return;
    root_ = eraseAt(root_, nodes_[existing].score, player);
    --count_;
    // release changes only left, so the table can still compare the player held in the freed node.
    tableErase(player);
  }
  const std::uint32_t node = allocate(player, score);
  root_ = insertAt(root_, node);
  ++count_;
  tableInsert(node);
}

bool OrderStatisticTree::erase(PlayerId player) {
  const std::uint32_t existing = find(player);
  if (existing == nil) return false;
  root_ = eraseAt(root_, nodes_[existing].score, player);
  --count_;
  tableErase(player);
  return true;
}

Standing OrderStatisticTree::standing(PlayerId player) const {
  const std::uint32_t node = find(player);
  if (node == nil) return {};
  const double score = nodes_[node].score;
  // Counts entries known to rank ahead. Passing a node with 2 entries on its left adds 3; a match
  // below it with 1 on its left then has rank 3 + 1 + 1 = 5.
  std::uint64_t rank = 0;
  std::uint32_t cur = root_;
  while (cur != nil) {
    const Node& n = nodes_[cur];
    if (n.player == player) return {rank + sizeOf(n.left) + 1, score};
    if (before(n, score, player)) {
      rank += sizeOf(n.left) + 1;
      cur = n.right;
    } else {
      cur = n.left;
    }
  }
  assert(false && "player table and tree disagree");
  return {};
}

std::vector<RankEntry> OrderStatisticTree::range(std::uint64_t firstRank, std::size_t count) const {
  std::vector<RankEntry> out;
  if (firstRank == 0 || firstRank > count_ || count == 0) return out;
  out.reserve(std::min<std::uint64_t>(count, count_ - firstRank + 1));
  // Walk down to the first wanted entry, keeping the ancestors still to come.
  std::vector<std::uint32_t> pending;
  // For firstRank 5, skip is 4: a root with 2 entries on its left is passed along with them,
  // leaving 4 - 3 = 1 to skip in the right subtree. Such a root is not kept, as it ranks too
  // early.
  std::uint64_t skip = firstRank - 1;
  std::uint32_t cur = root_;
  while (cur != nil) {
    const std::uint64_t leftSize = sizeOf(nodes_[cur].left);
    if (skip < leftSize) {
      pending.push_back(cur);
      cur = nodes_[cur].left;
    } else if (skip == leftSize) {
      pending.push_back(cur);
      break;
    } else {
      skip -= leftSize + 1;
      cur = nodes_[cur].right;
    }
  }
  std::uint64_t rank = firstRank;
  while (!pending.empty() && out.size() < count) {
    const std::uint32_t node = pending.back();
    pending.pop_back();
    out.push_back({nodes_[node].player, nodes_[node].score, rank++});
    // The next entry is the leftmost of the right subtree or, if that is empty, the ancestor
    // already on top of the stack.
    for (std::uint32_t next = nodes_[node].right; next != nil; next = nodes_[next].left) pending.push_back(next);
  }
  return out;
}

void OrderStatisticTree::clear() {
  nodes_.clear();
  slots_.clear();
  root_ = nil;
  freeList_ = nil;
  count_ = 0;
}

std::uint32_t OrderStatisticTree::fixSizes(std::uint32_t node) {
  if (node == nil) return 0;
  Node& n = nodes_[node];
  n.size = 1 + fixSizes(n.left) + fixSizes(n.right);
  return n.size;
}

void OrderStatisticTree::build(std::span<const RankRow> rows) {
  clear();
  std::vector<RankRow> sorted(rows.begin(), rows.end());
  // Has to agree with before, because later searches descend by that order.
  std::sort(sorted.begin(), sorted.end(), [](const RankRow& a, const RankRow& b) {
    return a.score > b.score || (a.score == b.score && a.player < b.player);
  });
  nodes_.reserve(sorted.size());
  // Sorted keys with random priorities form the treap in one pass: the right
  // spine on a stack, popped while the new node outranks it.
  std::vector<std::uint32_t> spine;
  for (const RankRow& row : sorted) {
    assert(std::isfinite(row.score));
    const std::uint32_t node = allocate(row.player, row.score);
    // The last node popped heads all those popped and becomes the left child, as they rank
    // earlier. With priorities 5, 2, 8, the 8 pops 2 and then 5, so 5 hangs left of 8 with 2 on
    // its right.
    std::uint32_t last = nil;
    while (!spine.empty() && nodes_[spine.back()].priority < nodes_[node].priority) {
      last = spine.back();
      spine.pop_back();
    }
    nodes_[node].left = last;
    if (!spine.empty()) nodes_[spine.back()].right = node;
    spine.push_back(node);
  }
  root_ = spine.empty() ? nil : spine.front();
  fixSizes(root_);
  count_ = sorted.size();
  // slotOf masks with size - 1, so the capacity stays a power of two. 1000 players get 2048 slots,
  // and the inserts below never grow the table.
  std::size_t capacity = 16;
  while (capacity < count_ * 2) capacity *= 2;
  slots_.assign(capacity, nil);
  for (std::uint32_t i = 0; i < nodes_.size(); ++i) tableInsert(i);
}

std::size_t OrderStatisticTree::memoryBytes() const {
  return sizeof(*this) + nodes_.capacity() * sizeof(Node) + slots_.capacity() * sizeof(std::uint32_t);
}

std::size_t OrderStatisticTree::slotOf(PlayerId player) const {
  return static_cast<std::size_t>(mix(player)) & (slots_.size() - 1);
}

std::uint32_t OrderStatisticTree::find(PlayerId player) const {
  if (slots_.empty()) return nil;
  const std::size_t mask = slots_.size() - 1;
  // At least half the slots are empty, so the probe is sure to end.
  for (std::size_t i = slotOf(player);; i = (i + 1) & mask) {
    const std::uint32_t node = slots_[i];
    if (node == nil || nodes_[node].player == player) return node;
  }
}

// Every node is placed anew, since the larger mask changes home slots.
void OrderStatisticTree::tableGrow() {
  std::vector<std::uint32_t> old = std::move(slots_);
  slots_.assign(old.empty() ? 16 : old.size() * 2, nil);
  for (std::uint32_t node : old)
    if (node != nil) tableInsert(node);
}

void OrderStatisticTree::tableInsert(std::uint32_t node) {
  // count_ already includes the node being inserted.
  if (slots_.empty() || count_ * 2 > slots_.size()) tableGrow();
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = slotOf(nodes_[node].player);
  while (slots_[i] != nil) i = (i + 1) & mask;
  slots_[i] = node;
}

void OrderStatisticTree::tableErase(PlayerId player) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t hole = slotOf(player);
  while (nodes_[slots_[hole]].player != player) hole = (hole + 1) & mask;
  // Shift later members of the cluster back so lookups never stop early.
  for (std::size_t next = (hole + 1) & mask; slots_[next] != nil; next = (next + 1) & mask) {
    const std::size_t home = slotOf(nodes_[slots_[next]].player);
    // An entry moves back unless its home lies after hole and up to next, going round the end.
    // With hole 3 and next 5, home 3 moves while 4 and 5 stay, because a probe from there reaches
    // next without visiting 3. With hole 14 and next 1 of 16 slots, home 14 moves and home 15
    // stays.
    const bool movable = hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
    if (movable) {
      slots_[hole] = slots_[next];
      hole = next;
    }
  }
  slots_[hole] = nil;
}

}  // namespace ornaly::rank
