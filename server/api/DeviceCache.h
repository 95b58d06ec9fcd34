#pragma once
// Devices never change once registered, so the ones requests name are kept in
// memory after the first lookup: rank and backup requests then skip the store's
// read. Sharded so the server threads rarely meet on a lock; bounded so a flood
// of made-up keys cannot grow it (misses are never kept).
#include "server/store/Store.h"

#include <array>
#include <cstddef>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ornaly::api {

class DeviceCache {
 public:
  explicit DeviceCache(std::size_t capacity = 4'000'000) : perShard_(capacity / kShards + 1) {}

  // The device under keyHash, from memory or else from the store.
  std::optional<store::Device> find(const store::StoreOf& store, const std::string& keyHash);

 private:
  static constexpr std::size_t kShards = 64;
  struct Shard {
    std::shared_mutex mutex;
    std::unordered_map<std::string, store::Device> devices;
  };
  std::size_t perShard_;
  std::array<Shard, kShards> shards_;
};

}  // namespace ornaly::api
