#include "engine/core/Seams.h"

#include <stdlib.h>

#include <chrono>

namespace engine {
namespace {

// xoshiro128** seeded through splitmix64: small, fast and well distributed.
struct SeededGenerator {
  uint32_t s[4]{};
  void seed(uint64_t value) {
    for (auto& word : s) {
      value += 0x9e3779b97f4a7c15ull;
      uint64_t z = value;
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
      word = static_cast<uint32_t>(z ^ (z >> 31));
    }
  }
  static uint32_t rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
  uint32_t next() {
    const uint32_t result = rotl(s[1] * 5, 7) * 9;
    const uint32_t t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 11);
    return result;
  }
};

SeededGenerator generator;
bool seeded = false;

double scriptedTime = 0.0;
bool scripted = false;

}  // namespace

uint32_t random32() { return seeded ? generator.next() : arc4random(); }

void seedRandom(uint64_t seed) {
  generator.seed(seed);
  seeded = true;
}

void useSystemRandom() { seeded = false; }

double nowSeconds() {
  if (scripted) return scriptedTime;
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

void setScriptedClock(double t) {
  scriptedTime = t;
  scripted = true;
}

void advanceClock(double seconds) { scriptedTime += seconds; }

void useSystemClock() { scripted = false; }

bool clockIsScripted() { return scripted; }

}  // namespace engine
