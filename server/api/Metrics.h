#pragma once
// Request counts and latency histograms per route, kept in atomics so every
// server thread records without a lock, in stripes by thread (each on cache
// lines of its own, summed when rendered) so threads counting the same route
// do not fight over one line; rendered in the Prometheus text format.
#include "server/rank/Ranks.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ornaly::api {

// Why the HTTP front turned a connection away at its caps.
enum class ConnectionRefusal { full, client };

class Metrics {
 public:
  explicit Metrics(std::vector<std::string> routes);

  // route is an index into the names given at construction.
  void record(std::size_t route, int httpStatus, double seconds);
  // A refused request (an error answer or a refused login); heldLines is the
  // log's count of refusal lines it held back.
  void refused(std::size_t route);
  void setHeldLines(std::uint64_t heldLines) { heldLines_.store(heldLines, std::memory_order_relaxed); }
  void connectionRefused(ConnectionRefusal why) {
    connectionRefusals_[static_cast<std::size_t>(why)].fetch_add(1, std::memory_order_relaxed);
  }
  std::string render() const;

 private:
  static constexpr std::array<double, 12> kBuckets = {0.00005, 0.0001, 0.00025, 0.0005, 0.001, 0.0025,
                                                      0.005,   0.01,   0.025,   0.1,    0.5,   2.0};
  static constexpr std::array<int, 5> kClasses = {2, 3, 4, 5, 1};  // status / 100

  static constexpr std::size_t kStripes = 16;
  struct alignas(64) Route {
    std::array<std::atomic<std::uint64_t>, kClasses.size()> byClass{};
    std::array<std::atomic<std::uint64_t>, kBuckets.size() + 1> buckets{};
    std::atomic<std::uint64_t> count{0};
    std::atomic<std::uint64_t> microseconds{0};
    std::atomic<std::uint64_t> refusals{0};
  };

  // This thread's counters of a route.
  Route& counters(std::size_t route) { return routes_[threadStripe() * names_.size() + route]; }
  static std::size_t threadStripe();
  // A route's count summed over the stripes.
  template <class Field>
  std::uint64_t sum(std::size_t route, Field field) const;

  std::vector<std::string> names_;
  std::vector<Route> routes_;  // kStripes rows of one Route per name
  std::atomic<std::uint64_t> heldLines_{0};
  std::array<std::atomic<std::uint64_t>, 2> connectionRefusals_{};  // by ConnectionRefusal
};

// How current the ranks are, as gauges (only for ranks shared with other
// instances).
std::string renderRankHealth(const rank::RankHealth& health);

}  // namespace ornaly::api
