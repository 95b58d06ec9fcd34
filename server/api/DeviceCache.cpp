#include "server/api/DeviceCache.h"

#include <functional>
#include <mutex>

namespace ornaly::api {

std::optional<store::Device> DeviceCache::find(const store::StoreOf& store, const std::string& keyHash) {
  Shard& shard = shards_[std::hash<std::string>{}(keyHash) % kShards];
  {
    std::shared_lock lock(shard.mutex);
    auto it = shard.devices.find(keyHash);
    if (it != shard.devices.end()) return it->second;
  }
  auto device = store().findDevice(keyHash);
  if (device) {
    std::unique_lock lock(shard.mutex);
    if (shard.devices.size() < perShard_) shard.devices.emplace(keyHash, *device);
  }
  return device;
}

}  // namespace ornaly::api
