// Slot rule figures: pure spin throughput (nine draws, eight lines, free
// spins, jackpot bookkeeping), the 10^7-spin simulator against the exact
// return, and the time of the exact enumeration.

#include <cstdio>

#include "bench/support/Timing.h"
#include "engine/core/Seams.h"
#include "game/slot/ReelStrips.h"
#include "game/slot/SlotOdds.h"
#include "game/slot/SlotReturn.h"
#include "game/slot/SlotSimulator.h"
#include "game/slot/SpinCharge.h"
#include "game/slot/SpinEvaluation.h"

namespace {

// One machine playing `spins` spins at 8 lines and bet 8, as the screen does:
// a free spin or the stake, nine reel draws, the evaluation with the
// jackpot's growth, the free spins won.
double spinsPerSecond(long spins) {
  engine::seedRandom(2024);
  slot::ReelSet reels = slot::ReelSet::build();
  float jackpot = 0.0f;
  int32_t freeSpins = 0;
  double credits = 1e18;
  long long paid = 0;
  const double start = bench::cpuNow();
  for (long i = 0; i < spins; ++i) {
    slot::chargeSpin(credits, freeSpins, slot::kMaxBet, slot::kLineCount);
    reels.spin();
    const slot::SpinResult result = slot::determinWin(reels.grid(), slot::kLineCount, slot::kMaxBet, jackpot);
    freeSpins += result.freeSpinsAwarded;
    paid += result.total;
  }
  const double elapsed = bench::cpuSecondsSince(start);
  if (paid < 0) std::printf("impossible\n");
  return static_cast<double>(spins) / elapsed;
}

}  // namespace

int main() {
  double best = 0;
  for (int run = 0; run < 5; ++run) {
    const double rate = spinsPerSecond(10'000'000);
    if (rate > best) best = rate;
  }
  std::printf("spin throughput: %.2f million spins/s (best of 5 runs of 10^7; goal >= 20)\n", best / 1e6);

  struct Config {
    int lines, bet;
  };
  for (const Config c : {Config{8, 1}, Config{8, 8}, Config{1, 8}}) {
    const double start = bench::cpuNow();
    const slot::SimulationFigures f = slot::simulateSpins(10'000'000, c.lines, c.bet, 7);
    const double elapsed = bench::cpuSecondsSince(start);
    const double exact = slot::returnToPlayer(c.lines, c.bet);
    std::printf(
        "simulator 10^7 paid spins, %d lines bet %d: return %.6f, exact %.6f, %+.2f standard errors "
        "(SE %.6f), %.2f s\n",
        c.lines, c.bet, f.returnPerCredit(), exact, (f.returnPerCredit() - exact) / f.standardError(),
        f.standardError(), elapsed);
  }

  const double start = bench::cpuNow();
  const auto odds = slot::exactOddsByLines();
  std::printf("exact enumeration of 10^9 grids for lines 1..8: %.3f s (grids %.0f)\n", bench::cpuSecondsSince(start),
              odds[7].grids);
  return 0;
}
