// Card rule figures: hand classification throughput and the time to classify
// every one of the 2,598,960 five-card hands.
#include <array>

#include <cstdio>
#include <vector>

#include "bench/support/Timing.h"
#include "engine/core/Seams.h"
#include "game/bonus/PokerHand.h"

namespace {

// Prepares the hands ahead of time so that random draws stay out of the timed loop; the fixed seed
// yields the same hands on every run.
std::vector<bonus::Hand> randomHands(int count) {
  engine::seedRandom(99);
  const bonus::Deck deck = bonus::makeDeck();
  std::vector<bonus::Hand> hands;
  for (int h = 0; h < count; ++h) {
    std::array<bool, bonus::kDeckSize> used{};
    bonus::Hand hand;
    for (auto& c : hand) {
      // A card already in this hand is drawn again, so the five are distinct; the marks start
      // afresh for the next hand.
      uint32_t m = engine::random32() % bonus::kDeckSize;
      while (used[m]) m = engine::random32() % bonus::kDeckSize;
      used[m] = true;
      c = deck[m];
    }
    hands.push_back(hand);
  }
  return hands;
}

}  // namespace

int main() {
  // The count is 65,536 so that the mask 0xFFFF below wraps the index: hand 65,536 is hand 0
  // again. Change both together.
  const std::vector<bonus::Hand> hands = randomHands(1 << 16);
  double best = 0;
  long checksum = 0;
  for (int run = 0; run < 5; ++run) {
    constexpr long kHands = 50'000'000;
    const double start = bench::cpuNow();
    // The sum is printed at the end, which keeps the compiler from dropping the calls as unused.
    for (long i = 0; i < kHands; ++i) checksum += bonus::classifyHand(hands[static_cast<std::size_t>(i) & 0xFFFF], 1);
    const double rate = kHands / bench::cpuSecondsSince(start);
    // The fastest run is kept because other activity on the machine can only slow a run down.
    if (rate > best) best = rate;
  }
  std::printf("hand classification: %.1f million hands/s (best of 5 runs of 5x10^7; goal >= 50) [%ld]\n", best / 1e6,
              checksum);

  double fastest = 1e9;
  long royal = 0;
  for (int run = 0; run < 5; ++run) {
    const bonus::Deck deck = bonus::makeDeck();
    std::array<long, 11> counts{};
    const double start = bench::cpuNow();
    // Each index starts above the one before, so every set of five cards comes up exactly once:
    // 52·51·50·49·48 / 120 = 2,598,960.
    for (int a = 0; a < 52; ++a)
      for (int b = a + 1; b < 52; ++b)
        for (int c = b + 1; c < 52; ++c)
          for (int d = c + 1; d < 52; ++d)
            for (int e = d + 1; e < 52; ++e)
              counts[static_cast<std::size_t>(bonus::classifyHand({deck[a], deck[b], deck[c], deck[d], deck[e]}, 1))] +=
                  1;
    const double elapsed = bench::cpuSecondsSince(start);
    if (elapsed < fastest) fastest = elapsed;
    royal = counts[bonus::RoyalFlush];
  }
  std::printf("exhaustive enumeration of 2,598,960 hands: %.3f s (best of 5; goal <= 0.2) [royal flushes %ld]\n",
              fastest, royal);
  return 0;
}
