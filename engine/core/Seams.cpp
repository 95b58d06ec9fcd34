#include "engine/core/Seams.h"

#include <stdlib.h>

#include <chrono>
#include <initializer_list>

namespace engine {
namespace {

// xoshiro128** seeded through splitmix64: small, fast and well distributed.
// The four state words are separate variables rather than one array or
// struct: the compiler then writes them back one by one, whereas a merged
// vector store stalls the next draw's word loads (about 7 ns a draw instead
// of 2.5 ns).
uint32_t word0 = 0, word1 = 0, word2 = 0, word3 = 0;

void seedGenerator(uint64_t value) {
  for (uint32_t* word : {&word0, &word1, &word2, &word3}) {
    value += 0x9e3779b97f4a7c15ull;
    uint64_t z = value;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    *word = static_cast<uint32_t>(z ^ (z >> 31));
  }
}

uint32_t rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

uint32_t nextSeeded() {
  const uint32_t result = rotl(word1 * 5, 7) * 9;
  const uint32_t t = word1 << 9;
  word2 ^= word0;
  word3 ^= word1;
  word1 ^= word2;
  word0 ^= word3;
  word2 ^= t;
  word3 = rotl(word3, 11);
  return result;
}

bool seeded = false;

double scriptedTime = 0.0;
bool scripted = false;

}  // namespace

uint32_t random32() { return seeded ? nextSeeded() : arc4random(); }

void seedRandom(uint64_t seed) {
  seedGenerator(seed);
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
