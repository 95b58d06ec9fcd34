/*
 * Answers row lookups from one of two sharded maps, reading the store when a row is absent or too
 * old. score and account each wrap their store query in a callback for find, which runs it with no
 * lock held. forget erases a row and advances its shard's generation, which find compares before
 * it keeps what it read.
 */
#include "server/api/RowCache.h"

#include <mutex>

namespace ornaly::api {

// Unsigned, because a negative id would otherwise give a negative remainder and so no valid index.
RowCache::Shard& RowCache::shardOf(Shelf& shelf, std::int64_t id) {
  return shelf.shards[static_cast<std::uint64_t>(id) % kShards];
}

template <typename Read>
std::optional<ListRow> RowCache::find(Shelf& shelf, std::int64_t id, bool ages, Read read) {
  Shard& shard = shardOf(shelf, id);
  // Taken before the store read, so a row's age is never understated.
  const Clock::time_point now = Clock::now();
  std::uint64_t generation;
  {
    std::shared_lock lock(shard.mutex);
    auto it = shard.rows.find(id);
    if (it != shard.rows.end() && (!ages || now - it->second.readAt < kAccountAge)) return it->second.row;
    generation = shard.generation;
  }
  std::optional<ListRow> row = read();
  if (row) {
    std::unique_lock lock(shard.mutex);
    // A full shard still replaces an id it holds, such as an aged account row.
    if (shard.generation == generation && (shard.rows.size() < perShard_ || shard.rows.contains(id)))
      shard.rows.insert_or_assign(id, Cached{*row, now});
  }
  return row;
}

std::optional<ListRow> RowCache::score(const store::StoreOf& store, store::DeviceId device) {
  return find(scores_, device, false, [&]() -> std::optional<ListRow> {
    auto entry = store().findScore(device);
    if (!entry) return std::nullopt;
    return ListRow{entry->alias, entry->name, entry->city, entry->country};
  });
}

std::optional<ListRow> RowCache::account(const store::StoreOf& store, store::AccountId account) {
  return find(accounts_, account, true, [&]() -> std::optional<ListRow> {
    auto found = store().findAccount(account);
    if (!found) return std::nullopt;
    return ListRow{found->alias, found->name, found->city, found->country};
  });
}

void RowCache::forget(rank::Board board, rank::PlayerId player) {
  Shard& shard = shardOf(board == rank::Board::coins ? accounts_ : scores_, player);
  std::unique_lock lock(shard.mutex);
  shard.rows.erase(player);
  ++shard.generation;
}

}  // namespace ornaly::api
