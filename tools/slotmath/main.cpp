// slotmath: the slot machine's figures from the game's own tables.
//   slotmath --report                  exact figures for 1..8 lines
//   slotmath --simulate N [--lines L] [--bet B] [--seed S]
//                                      N seeded paid spins against the exact return
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/slot/SlotOdds.h"
#include "game/slot/SlotReturn.h"
#include "game/slot/SlotSimulator.h"

namespace {

void printReport() {
  const auto odds = slot::exactOddsByLines();
  std::printf("Ornaly slot machine, exact figures (all 10^9 grids; each window uniform over 10 symbols)\n");
  std::printf("Return per credit staked on a paid spin, free spins included; holds and nudges not counted.\n");
  std::printf("Line pay: mean %.4f credits per credit bet per line; free spins: %.4f per line.\n\n",
              slot::kLineMeanPay, slot::kLineMeanFreeSpins);
  std::printf("%5s %10s %10s %10s %10s %10s %12s %12s %12s %10s %10s\n", "lines", "RTP bet 1", "RTP bet 8",
              "line part", "jackpot b1", "jackpot b8", "hit freq", "free-spin", "jackpot hit", "evals", "std dev");
  for (int lines = 1; lines <= slot::kLineCount; ++lines) {
    const slot::EvaluationOdds& o = odds[static_cast<std::size_t>(lines - 1)];
    const slot::RoundFigures round = slot::roundFigures(o, lines);
    const double keep = 1.0 - slot::meanFreeSpins(lines);
    std::printf("%5d %10.6f %10.6f %10.6f %10.6f %10.6f %6.4f 1:%-4.1f %6.4f 1:%-4.1f %12.8f %10.6f %10.4f\n", lines,
                slot::returnToPlayer(lines, 1), slot::returnToPlayer(lines, 8), round.meanReturn,
                slot::meanProgressivePay(lines, 1) / keep / lines, slot::meanProgressivePay(lines, 8) / keep / (8 * lines),
                o.hitChance, 1.0 / o.hitChance, o.freeSpinChance, 1.0 / o.freeSpinChance, o.jackpotChance,
                round.evaluations, round.standardDeviation);
  }
  std::printf("\nhit freq: chance an evaluation pays credits; free-spin: chance it awards free spins;\n");
  std::printf("jackpot hit: chance of three jackpot symbols on a played line; evals: evaluations per paid spin;\n");
  std::printf("std dev: of one paid spin's return with its free spins, per credit staked, pay table only\n");
  std::printf("(the progressive's long-run share is in the RTP and the jackpot columns).\n");
}

int simulate(unsigned long long spins, int lines, int bet, unsigned long long seed) {
  const slot::SimulationFigures f = slot::simulateSpins(spins, lines, bet, seed);
  const double exact = slot::returnToPlayer(lines, bet);
  const double deviation = (f.returnPerCredit() - exact) / f.standardError();
  std::printf("simulated %llu paid spins (%llu evaluations), %d lines, bet %d, seed %llu\n", spins,
              static_cast<unsigned long long>(f.evaluations), lines, bet, seed);
  std::printf("return per credit %.6f  (exact %.6f, difference %+.2f standard errors, SE %.6f)\n",
              f.returnPerCredit(), exact, deviation, f.standardError());
  std::printf("hit freq %.6f  free-spin freq %.6f  jackpots %llu  std dev per paid spin %.4f\n",
              static_cast<double>(f.hits) / static_cast<double>(f.evaluations),
              static_cast<double>(f.freeSpinAwards) / static_cast<double>(f.evaluations),
              static_cast<unsigned long long>(f.jackpots), f.roundStandardDeviation());
  return 0;
}

int usage() {
  std::fprintf(stderr, "usage: slotmath --report | --simulate N [--lines 1..8] [--bet 1..8] [--seed S]\n");
  return 2;
}

bool readNumber(const char* text, unsigned long long low, unsigned long long high, unsigned long long& out) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (end == text || *end != '\0' || value < low || value > high) return false;
  out = value;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--report") == 0) {
    printReport();
    return 0;
  }
  if (argc < 3 || std::strcmp(argv[1], "--simulate") != 0) return usage();
  unsigned long long spins = 0, lines = slot::kLineCount, bet = 1, seed = 1;
  if (!readNumber(argv[2], 1, 1ull << 40, spins)) return usage();
  for (int i = 3; i + 1 < argc + 1; i += 2) {
    if (i + 1 >= argc) return usage();
    const std::string option = argv[i];
    bool ok = false;
    if (option == "--lines") ok = readNumber(argv[i + 1], 1, slot::kLineCount, lines);
    else if (option == "--bet") ok = readNumber(argv[i + 1], slot::kMinBet, slot::kMaxBet, bet);
    else if (option == "--seed") ok = readNumber(argv[i + 1], 0, ~0ull, seed);
    if (!ok) return usage();
  }
  return simulate(spins, static_cast<int>(lines), static_cast<int>(bet), seed);
}
