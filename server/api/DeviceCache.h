#pragma once
// Devices never change once registered, so the ranked game's devices that
// requests name are kept in memory after the first lookup: rank and backup
// requests then skip the store's read. Keyed by the fingerprint of the device
// key (never the key itself), whose first bytes are already uniform and pick
// the shard and the slot: one probe of a flat table, no string built or
// hashed again; the store's own hash of the key is taken only for its read on
// a miss. Sharded so the server threads rarely meet on a lock; bounded so a
// flood of made-up keys cannot grow it (misses are never kept, nor devices of
// other games).
#include "server/auth/Secrets.h"
#include "server/store/Store.h"

#include <array>
#include <cstddef>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ornaly::api {

class DeviceCache {
 public:
  explicit DeviceCache(std::string rankedGame, std::size_t capacity = 4'000'000);

  // The id of the ranked game's device under the device key, from memory or
  // else from the store; nullopt for an unknown key or another game's device.
  std::optional<store::DeviceId> find(const store::StoreOf& store, std::string_view deviceKey);

 private:
  static constexpr std::size_t kShards = 64;
  struct Slot {
    auth::Fingerprint key;
    store::DeviceId id;
    bool used;
  };
  struct Shard {
    std::shared_mutex mutex;
    std::vector<Slot> slots;  // linear probing, at most half full
    std::size_t used = 0;
  };
  static std::uint64_t spread(const auth::Fingerprint& key);
  static const Slot* lookup(const Shard& shard, const auth::Fingerprint& key, std::uint64_t bits);
  void insert(Shard& shard, const auth::Fingerprint& key, std::uint64_t bits, store::DeviceId id);

  std::string rankedGame_;
  std::size_t perShard_;
  std::array<Shard, kShards> shards_;
};

}  // namespace ornaly::api
