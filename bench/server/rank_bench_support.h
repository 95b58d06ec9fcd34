#pragma once
// Shared by the rank benches: timing a call on many threads, printing a
// figure, and the PostgreSQL COUNT(*) rank they are compared with.
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace ornaly::bench {

using Clock = std::chrono::steady_clock;

// Scores that both the index and the SQL baseline hold: many ties.
double scoreOf(std::int64_t player);

struct Rate {
  double perSecond = 0;
  double p50us = 0, p99us = 0, p999us = 0;
};

// Rate and percentiles of latencies (microseconds) gathered over `seconds`.
Rate summarise(std::vector<float>& latencies, double seconds);

// Keeps a result the timed call computed: without it the optimiser may drop
// a lookup whose answer nobody reads and time only the lock around it.
template <class T>
void keep(const T& value) {
  asm volatile("" : : "r"(&value) : "memory");
}

// Runs op on `threads` threads for `seconds`, timing each call.
Rate measure(int threads, double seconds, const std::function<void(std::mt19937_64&)>& op);

void print(const char* what, int threads, const Rate& rate);

double secondsSince(Clock::time_point start);

// Loads `players` scores into a private PostgreSQL and prints the rate of the
// best plain-SQL rank (two COUNT(*) range scans) on 1 and 8 connections.
void postgresBaseline(std::int64_t players, double seconds);

}  // namespace ornaly::bench
