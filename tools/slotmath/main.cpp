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

// The two heading rows and the data row repeat the same column widths, so a change to one format
// string has to be made in all three.
void printReport() {
  const auto odds = slot::exactOddsByLines();
  std::printf("Ornaly slot machine, exact figures (all 10^9 grids; each window uniform over 10 symbols)\n");
  std::printf(
      "Credits returned per credit staked on a paid spin, bet and lines held; holds and nudges not counted.\n\n");
  std::printf("%5s %9s %9s %9s %9s %9s %9s | %7s %7s %7s %11s %6s %8s\n", "lines", "lines", "free", "jackpot",
              "jackpot", "RTP", "RTP", "hit", "free", "spin", "jackpot", "evals", "std dev");
  std::printf("%5s %9s %9s %9s %9s %9s %9s | %7s %7s %7s %11s %6s %8s\n", "", "only", "spins", "bet 1", "bet 8",
              "bet 1", "bet 8", "freq", "spin", "per hit", "chance", "/spin", "/spin");
  for (int lines = 1; lines <= slot::kLineCount; ++lines) {
    // The table starts at one line, so the entry for n lines is at n - 1.
    const slot::EvaluationOdds& o = odds[static_cast<std::size_t>(lines - 1)];
    const slot::RoundFigures round = slot::roundFigures(o, lines);
    // Each evaluation brings meanFreeSpins further ones on average, so dividing by keep turns a
    // figure per evaluation into one per paid spin. A mean of 0.2 would give 1 / 0.8 = 1.25
    // evaluations. The second divisor, bet times lines, is the stake.
    const double keep = 1.0 - slot::meanFreeSpins(lines);
    const auto jackpotShare = [&](int bet) { return slot::meanProgressivePay(lines, bet) / keep / (bet * lines); };
    std::printf("%5d %9.5f %9.5f %9.5f %9.5f %9.5f %9.5f | %7.4f %7.4f %7.2f %11.8f %6.4f %8.3f\n", lines,
                slot::kLineMeanPay, round.meanReturn - slot::kLineMeanPay, jackpotShare(1), jackpotShare(8),
                slot::returnToPlayer(lines, 1), slot::returnToPlayer(lines, 8), o.hitChance, o.freeSpinChance,
                1.0 / o.hitChance, o.jackpotChance, round.evaluations, round.standardDeviation);
  }
  std::printf(
      "\nlines only: line wins of the spin itself (the jackpot's base 1500 included); free spins: what the\n"
      "free spins it brings add; jackpot: the progressive's long-run share at that bet; RTP = the sum.\n"
      "hit freq: chance an evaluation pays credits; free spin: chance it awards free spins; spin per hit:\n"
      "evaluations per paying one; jackpot chance: three jackpot symbols on a played line; evals/spin:\n"
      "evaluations per paid spin; std dev/spin: of one paid spin's return with its free spins, per credit\n"
      "staked, from the pay table (the progressive part left out).\n");
}

int simulate(unsigned long long spins, int lines, int bet, unsigned long long seed) {
  const slot::SimulationFigures f = slot::simulateSpins(spins, lines, bet, seed);
  const double exact = slot::returnToPlayer(lines, bet);
  // Distance from the exact return in standard errors: 0.95 against 0.94 with an error of 0.005
  // prints as +2.00. It is only reported; the exit status stays 0 however large it is.
  const double deviation = (f.returnPerCredit() - exact) / f.standardError();
  std::printf("simulated %llu paid spins (%llu evaluations), %d lines, bet %d, seed %llu\n", spins,
              static_cast<unsigned long long>(f.evaluations), lines, bet, seed);
  std::printf("return per credit %.6f  (exact %.6f, difference %+.2f standard errors, SE %.6f)\n", f.returnPerCredit(),
              exact, deviation, f.standardError());
  // Both frequencies are per evaluation, free spins included, so they compare with the report's
  // hit freq and free spin columns.
  std::printf("hit freq %.6f  free-spin freq %.6f  jackpots %llu  std dev per paid spin %.4f\n",
              static_cast<double>(f.hits) / static_cast<double>(f.evaluations),
              static_cast<double>(f.freeSpinAwards) / static_cast<double>(f.evaluations),
              static_cast<unsigned long long>(f.jackpots), f.roundStandardDeviation());
  return 0;
}

// Returns the exit status for bad arguments, so main can return the call directly.
int usage() {
  std::fprintf(stderr, "usage: slotmath --report | --simulate N [--lines 1..8] [--bet 1..8] [--seed S]\n");
  return 2;
}

// Accepts a decimal number only if it fills the whole text and lies within low..high: "12x" and an
// empty text both fail. On failure out is left untouched.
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
  // The count is tested first, so argv[1] is not read when there are no arguments. A --report
  // followed by anything else also ends here.
  if (argc < 3 || std::strcmp(argv[1], "--simulate") != 0) return usage();
  unsigned long long spins = 0, lines = slot::kLineCount, bet = 1, seed = 1;
  if (!readNumber(argv[2], 1, 1ull << 40, spins)) return usage();
  // Options come as name and value pairs after N, in any order. A name without a value is refused,
  // and a repeated option takes its last value.
  for (int i = 3; i < argc; i += 2) {
    if (i + 1 >= argc) return usage();
    const std::string option = argv[i];
    // Stays false for an unknown option name, so that and a bad value are refused by the same
    // test.
    bool ok = false;
    if (option == "--lines")
      ok = readNumber(argv[i + 1], 1, slot::kLineCount, lines);
    else if (option == "--bet")
      ok = readNumber(argv[i + 1], slot::kMinBet, slot::kMaxBet, bet);
    else if (option == "--seed")
      ok = readNumber(argv[i + 1], 0, ~0ull, seed);
    if (!ok) return usage();
  }
  return simulate(spins, static_cast<int>(lines), static_cast<int>(bet), seed);
}
