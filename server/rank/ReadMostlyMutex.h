#pragma once
// A reader/writer lock for data read on every request and written far less
// often (a rank board): a reader takes the lock of its own thread's stripe,
// each stripe on a cache line of its own, so readers on different threads
// never write to the same line; a writer takes every stripe. Meets the
// SharedMutex requirements (std::shared_lock, std::unique_lock).
#include <array>
#include <atomic>
#include <cstddef>
#include <shared_mutex>

namespace ornaly::rank {

class ReadMostlyMutex {
 public:
  void lock() {
    for (auto& stripe : stripes_) stripe.mutex.lock();
  }
  void unlock() {
    for (auto& stripe : stripes_) stripe.mutex.unlock();
  }
  void lock_shared() { stripes_[mine()].mutex.lock_shared(); }
  void unlock_shared() { stripes_[mine()].mutex.unlock_shared(); }

 private:
  static constexpr std::size_t kStripes = 16;
  struct alignas(64) Stripe {
    std::shared_mutex mutex;
  };
  // Threads are given stripes in turn, each keeping its own for life (an
  // unlock_shared must find the stripe its lock_shared took).
  static std::size_t mine() {
    static std::atomic<std::size_t> next{0};
    thread_local const std::size_t stripe = next.fetch_add(1, std::memory_order_relaxed) % kStripes;
    return stripe;
  }
  std::array<Stripe, kStripes> stripes_;
};

}  // namespace ornaly::rank
