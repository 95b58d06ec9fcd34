#pragma once
// The two seams through which game code draws randomness and time. In normal
// play they are the system's arc4random and wall clock; under --seed and
// --clock they become a seeded generator and a scripted clock, so a headless
// run is reproducible.
#include <cstdint>

namespace engine {

// One 32-bit random draw.
uint32_t random32();
// Switches random32() to a deterministic generator started from seed.
void seedRandom(uint64_t seed);
// Back to the system source.
void useSystemRandom();

// Seconds since the epoch.
double nowSeconds();
// Freezes the clock at t; it then moves only through advanceClock.
void setScriptedClock(double t);
void advanceClock(double seconds);
void useSystemClock();
bool clockIsScripted();

}  // namespace engine
