/*
 * Admits or holds back a client's log line by the time of its last admitted one, doing lookup and
 * update together under the mutex of the shard its name hashes to.
 */
#include "server/log/OncePerClient.h"

#include <functional>

namespace ornaly::log {

bool OncePerClient::admit(std::string_view client, double nowSeconds, std::uint64_t& held) {
  Shard& shard = shards_[std::hash<std::string_view>{}(client) % kShards];
  std::lock_guard lock(shard.mutex);
  auto it = shard.clients.find(std::string(client));
  if (it == shard.clients.end()) {
    if (shard.clients.size() >= kMaxClientsPerShard) {
      // Clients quiet for a whole interval have nothing left to say.
      std::erase_if(shard.clients, [&](const auto& entry) { return nowSeconds - entry.second.written >= interval_; });
    }
    if (shard.clients.size() >= kMaxClientsPerShard) {
      heldTotal_.fetch_add(1, std::memory_order_relaxed);
      return false;
    }
    shard.clients.emplace(std::string(client), Client{nowSeconds, 0});
    held = 0;
    return true;
  }
  Client& c = it->second;
  // With an interval of 60, a client admitted at 100 is held back at 130 and 159, then admitted at
  // 160 with held = 2.
  if (nowSeconds - c.written < interval_) {
    ++c.held;
    heldTotal_.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  held = c.held;
  c = {nowSeconds, 0};
  return true;
}

}  // namespace ornaly::log
