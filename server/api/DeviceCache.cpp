/*
 * Resolves device keys to ids of the ranked game through sharded in-memory tables in front of the
 * store. A lookup probes one shard under its shared lock; on a miss it asks the store with no lock
 * held, then takes the exclusive lock to keep the device found.
 */
#include "server/api/DeviceCache.h"

#include <cstring>
#include <mutex>

namespace ornaly::api {

DeviceCache::DeviceCache(std::string rankedGame, std::size_t capacity)
    : rankedGame_(std::move(rankedGame)), perShard_(capacity / kShards + 1) {}

// A fingerprint is a keyed hash: any eight of its bytes are as good as a
// hash of it.
std::uint64_t DeviceCache::spread(const auth::Fingerprint& key) {
  std::uint64_t bits;
  std::memcpy(&bits, key.data(), sizeof bits);
  return bits;
}

// Stops at the key or at the first free slot, which exists because the table is at most half full.
// Dividing by kShards drops the bits that chose the shard, as these are equal for its keys.
const DeviceCache::Slot* DeviceCache::lookup(const Shard& shard, const auth::Fingerprint& key,
                                             std::uint64_t bits) {
  if (shard.slots.empty()) return nullptr;
  const std::size_t mask = shard.slots.size() - 1;
  for (std::size_t i = (bits / kShards) & mask;; i = (i + 1) & mask) {
    const Slot& slot = shard.slots[i];
    if (!slot.used) return nullptr;
    if (slot.key == key) return &slot;
  }
}

void DeviceCache::insert(Shard& shard, const auth::Fingerprint& key, std::uint64_t bits, store::DeviceId id) {
  // Two threads can miss on one key together, so it is looked up again here.
  if (lookup(shard, key, bits) || shard.used >= perShard_) return;
  // The ninth entry grows 16 slots to 32.
  if ((shard.used + 1) * 2 > shard.slots.size()) {
    std::vector<Slot> old = std::move(shard.slots);
    shard.slots.assign(old.empty() ? 16 : old.size() * 2, Slot{{}, 0, false});
    shard.used = 0;
    for (const Slot& slot : old)
      if (slot.used) insert(shard, slot.key, spread(slot.key), slot.id);
  }
  const std::size_t mask = shard.slots.size() - 1;
  std::size_t i = (bits / kShards) & mask;
  while (shard.slots[i].used) i = (i + 1) & mask;
  shard.slots[i] = {key, id, true};
  ++shard.used;
}

std::optional<store::DeviceId> DeviceCache::find(const store::StoreOf& store, std::string_view deviceKey) {
  const auth::Fingerprint key = auth::fingerprint(deviceKey);
  const std::uint64_t bits = spread(key);
  Shard& shard = shards_[bits % kShards];
  {
    std::shared_lock lock(shard.mutex);
    if (const Slot* slot = lookup(shard, key, bits)) return slot->id;
  }
  auto device = store().findDevice(auth::tokenHash(deviceKey));
  if (!device || device->game != rankedGame_) return std::nullopt;
  std::unique_lock lock(shard.mutex);
  insert(shard, key, bits, device->id);
  return device->id;
}

}  // namespace ornaly::api
