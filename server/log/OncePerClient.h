#pragma once
// Keeps one client from flooding the log: at most one line per client per
// interval goes through, and the lines held back are counted so the next line
// that goes through can say how many there were. Sharded so the server
// threads rarely meet on a lock; bounded so a flood of addresses cannot grow
// it (past the bound, lines of new clients are held back too).
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ornaly::log {

class OncePerClient {
 public:
  explicit OncePerClient(double intervalSeconds = 60) : interval_(intervalSeconds) {}

  // True when the client's line may be written at nowSeconds; `held` is then
  // the number of its lines held back since its last written one.
  bool admit(std::string_view client, double nowSeconds, std::uint64_t& held);
  // Lines held back since start, all clients together.
  std::uint64_t heldTotal() const { return heldTotal_.load(std::memory_order_relaxed); }

 private:
  struct Client {
    double written = 0;
    std::uint64_t held = 0;
  };
  struct Shard {
    std::mutex mutex;
    std::unordered_map<std::string, Client> clients;
  };
  static constexpr std::size_t kShards = 16;
  static constexpr std::size_t kMaxClientsPerShard = 4096;

  double interval_;
  std::array<Shard, kShards> shards_;
  std::atomic<std::uint64_t> heldTotal_{0};
};

}  // namespace ornaly::log
