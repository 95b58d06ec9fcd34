#pragma once
// Latencies in microseconds kept as counts in log-linear buckets (32 per
// power of two, so any figure read back is within about 3 % of the truth):
// a fixed few kilobytes however long a run lasts.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

namespace ornaly::bench {

class LatencyHistogram {
 public:
  void add(std::uint64_t micros) {
    ++counts_[indexOf(micros)];
    ++total_;
    max_ = std::max(max_, micros);
  }

  void merge(const LatencyHistogram& other) {
    for (std::size_t i = 0; i < counts_.size(); ++i) counts_[i] += other.counts_[i];
    total_ += other.total_;
    max_ = std::max(max_, other.max_);
  }

  std::uint64_t count() const { return total_; }
  std::uint64_t max() const { return max_; }

  // The latency below which `fraction` of the samples fall (0 when empty).
  double percentile(double fraction) const {
    if (total_ == 0) return 0;
    const auto wanted = static_cast<std::uint64_t>(fraction * static_cast<double>(total_ - 1)) + 1;
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < counts_.size(); ++i) {
      seen += counts_[i];
      if (seen >= wanted) return std::min<double>(middleOf(i), static_cast<double>(max_));
    }
    return static_cast<double>(max_);
  }

 private:
  static constexpr int kSub = 32;
  static constexpr int kSubBits = 5;

  static std::size_t indexOf(std::uint64_t v) {
    if (v < kSub) return static_cast<std::size_t>(v);
    const int e = 63 - std::countl_zero(v);         // >= kSubBits
    const std::uint64_t top = v >> (e - kSubBits);  // kSub .. 2 kSub - 1
    return static_cast<std::size_t>(kSub + (e - kSubBits) * kSub + (top - kSub));
  }

  static double middleOf(std::size_t i) {
    if (i < kSub) return static_cast<double>(i);
    const std::size_t e = (i - kSub) / kSub + kSubBits;
    const std::uint64_t top = (i - kSub) % kSub + kSub;
    const double low = static_cast<double>(top << (e - kSubBits));
    return low + static_cast<double>(std::uint64_t{1} << (e - kSubBits)) / 2;
  }

  std::array<std::uint64_t, kSub + (64 - kSubBits) * kSub> counts_{};
  std::uint64_t total_ = 0;
  std::uint64_t max_ = 0;
};

}  // namespace ornaly::bench
