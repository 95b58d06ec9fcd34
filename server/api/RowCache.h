#pragma once
// The public fields a leaderboard row shows (alias, name, city, country) for
// each player listed, kept after the first read: a list is then answered from
// the rank index and this cache without a store read. A row is dropped when
// its player's board entry changes (every write of those fields also writes a
// score or coin balance, here or on another instance: the rank backend says
// so); account rows also age out after a few seconds, since a profile change
// touches no board. Sharded like the device cache, bounded (rows that do not
// fit are read from the store each time), and never holding a miss.
#include "server/rank/Ranks.h"
#include "server/store/Store.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace ornaly::api {

struct ListRow {
  std::string alias;
  std::string name;
  std::string city;
  std::string country;
};

class RowCache {
 public:
  explicit RowCache(std::size_t capacity = 200'000) : perShard_(capacity / kShards + 1) {}

  // The row of a device's leaderboard entry, or of an account; nullopt when
  // the store has none.
  std::optional<ListRow> score(const store::StoreOf& store, store::DeviceId device);
  std::optional<ListRow> account(const store::StoreOf& store, store::AccountId account);
  // The player's entry on `board` changed: the coin board names accounts,
  // the score boards devices.
  void forget(rank::Board board, rank::PlayerId player);

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kShards = 64;
  static constexpr auto kAccountAge = std::chrono::seconds(5);
  struct Cached {
    ListRow row;
    Clock::time_point readAt;
  };
  struct Shard {
    std::shared_mutex mutex;
    std::unordered_map<std::int64_t, Cached> rows;
    // Counts forgets, so a row read from the store while its player changed
    // is not kept.
    std::uint64_t generation = 0;
  };
  struct Shelf {
    std::array<Shard, kShards> shards;
  };

  template <typename Read>
  std::optional<ListRow> find(Shelf& shelf, std::int64_t id, bool ages, Read read);
  static Shard& shardOf(Shelf& shelf, std::int64_t id);

  std::size_t perShard_;
  Shelf scores_;
  Shelf accounts_;
};

}  // namespace ornaly::api
