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

// This thread's one of `stripes` slots: threads are given slots in turn,
// each keeping its own for life.
inline std::size_t threadStripe(std::size_t stripes) {
  static std::atomic<std::size_t> next{0};
  thread_local const std::size_t taken = next.fetch_add(1, std::memory_order_relaxed);
  return taken % stripes;
}

class ReadMostlyMutex {
 public:
  void lock() {
    for (auto& stripe : stripes_) stripe.mutex.lock();
  }
  void unlock() {
    for (auto& stripe : stripes_) stripe.mutex.unlock();
  }
  // unlock_shared finds the stripe lock_shared took: a thread keeps its own.
  void lock_shared() { stripes_[threadStripe(kStripes)].mutex.lock_shared(); }
  void unlock_shared() { stripes_[threadStripe(kStripes)].mutex.unlock_shared(); }

 private:
  static constexpr std::size_t kStripes = 16;
  struct alignas(64) Stripe {
    std::shared_mutex mutex;
  };
  std::array<Stripe, kStripes> stripes_;
};

}  // namespace ornaly::rank
