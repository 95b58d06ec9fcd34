#pragma once
// Per-client token buckets, one set per request family. A bucket holds
// `burst` requests and refills at `perMinute`; a client over its limit is
// refused until the bucket refills. Buckets of idle clients are dropped so the
// table stays small under many addresses.
#include "server/config/Config.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ornaly::auth {

class RateLimiter {
 public:
  explicit RateLimiter(config::RateLimit limit) : limit_(limit) {}

  // True when the client may make one more request at time nowSeconds.
  bool allow(std::string_view client, double nowSeconds);

 private:
  struct Bucket {
    double tokens = 0;
    double updated = 0;
  };
  struct Shard {
    std::mutex mutex;
    std::unordered_map<std::string, Bucket> buckets;
  };
  static constexpr std::size_t kShards = 16;
  static constexpr std::size_t kMaxClientsPerShard = 65536;

  config::RateLimit limit_;
  std::array<Shard, kShards> shards_;
};

}  // namespace ornaly::auth
