#pragma once
// Timing helpers for the benchmarks that print their own figures.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace bench {

// The middle sample (of an even count, the upper of the two middle ones).
inline double median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

// Seconds of this thread's CPU time: on a shared machine the wall clock also
// counts the time other processes held the core.
inline double cpuNow() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double cpuSecondsSince(double since) { return cpuNow() - since; }

// The median wall-clock microseconds of `rounds` calls of step(round).
inline double medianMicros(int rounds, const std::function<void(int)>& step) {
  std::vector<double> samples;
  samples.reserve(rounds);
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    step(i);
    samples.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  return median(std::move(samples));
}

}  // namespace bench
