/*
 * Decides whether a client's request passes by refilling its bucket for the time gone by and then
 * taking one token; clients are spread by hash over separately locked shards.
 */
#include "server/auth/RateLimiter.h"

#include <algorithm>
#include <functional>

namespace ornaly::auth {

bool RateLimiter::allow(std::string_view client, double nowSeconds) {
  if (limit_.perMinute <= 0) return true;
  const double capacity = std::max(1, limit_.burst);
  const double refill = limit_.perMinute / 60.0;
  Shard& shard = shards_[std::hash<std::string_view>{}(client) % kShards];
  std::lock_guard lock(shard.mutex);
  if (shard.buckets.size() >= kMaxClientsPerShard) {
    // A full bucket is the same as no bucket: forget those.
    std::erase_if(shard.buckets, [&](const auto& entry) {
      return entry.second.tokens + (nowSeconds - entry.second.updated) * refill >= capacity;
    });
  }
  auto [it, inserted] = shard.buckets.try_emplace(std::string(client), Bucket{capacity, nowSeconds});
  Bucket& bucket = it->second;
  if (!inserted) {
    // At 30 per minute, 4 seconds add 2 tokens, up to the capacity. A clock that steps back adds
    // none instead of taking some away.
    bucket.tokens = std::min(capacity, bucket.tokens + std::max(0.0, nowSeconds - bucket.updated) * refill);
    bucket.updated = nowSeconds;
  }
  if (bucket.tokens < 1) return false;
  bucket.tokens -= 1;
  return true;
}

}  // namespace ornaly::auth
