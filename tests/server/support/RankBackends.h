#pragma once
// The rank backends the rank suite runs over.
#include "server/rank/Ranks.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace ornaly::rank {

struct RankBackend {
  std::string name;
  int steps;  // length of the randomised run (a network round trip costs more)
  // Why the tests are skipped: set only when the server program the backend
  // needs is not installed (a server that fails to start fails the tests).
  std::function<std::string()> unavailable;
  std::function<std::unique_ptr<Ranks>(RankClock)> make;
};

std::vector<RankBackend> rankBackends();

// Settings for the test process's private Redis, with a prefix of their own.
RankSettings redisRankSettings();

// Test names and messages show the backend's name.
inline void PrintTo(const RankBackend& backend, std::ostream* out) { *out << backend.name; }

}  // namespace ornaly::rank
