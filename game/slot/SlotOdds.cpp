#include "game/slot/SlotOdds.h"

#include <cmath>
#include <cstdint>

#include "game/slot/LineEvaluation.h"

namespace slot {
namespace {

// Symbols that pay only for three of a kind: which of them stands in a grid
// matters only through which cells show the same one.
struct PlainSymbols {
  std::vector<int> symbols;
  double meanPay = 0;          // over the plain symbols
  double meanSquaredPay = 0;   // over the plain symbols
  double meanPairProduct = 0;  // over ordered pairs of different plain symbols
};

PlainSymbols plainSymbols() {
  PlainSymbols plain;
  double sum = 0, squares = 0;
  for (int s = 0; s < kSymbolCount; ++s) {
    const SymbolPayouts& pays = kPayTable[static_cast<std::size_t>(s)];
    if (s == kJackpotSymbol || s == kFreeSpinSymbol || pays.size != 1 || pays.payouts[0].count != 3) continue;
    plain.symbols.push_back(s);
    sum += pays.payouts[0].pay;
    squares += static_cast<double>(pays.payouts[0].pay) * pays.payouts[0].pay;
  }
  const double n = static_cast<double>(plain.symbols.size());
  plain.meanPay = sum / n;
  plain.meanSquaredPay = squares / n;
  plain.meanPairProduct = (sum * sum - squares) / (n * (n - 1));
  return plain;
}

struct Accumulator {
  double win = 0, winSquared = 0, freeSpins = 0, winFreeSpins = 0, freeSpinsSquared = 0;
  double hits = 0, freeSpinGrids = 0, awards = 0, jackpots = 0, grids = 0;
};

class GridEnumeration {
 public:
  explicit GridEnumeration(std::span<const int> linePositions) : plain_(plainSymbols()), sums_(linePositions.size()) {
    for (int s = 0; s < kSymbolCount; ++s) {
      bool isPlain = false;
      for (int p : plain_.symbols) isPlain |= p == s;
      if (!isPlain) specials_.push_back(s);
    }
    for (int n : linePositions) {
      std::array<int, 3> cells{};
      for (int p = 0; p < 3; ++p) cells[static_cast<std::size_t>(p)] = cellIndex(lineCell(n, p));
      lines_.push_back(cells);
    }
  }

  std::vector<EvaluationOdds> run() {
    visit(0, 1.0, 0);
    std::vector<EvaluationOdds> odds;
    for (const Accumulator& a : sums_) {
      odds.push_back({a.win / a.grids, a.winSquared / a.grids, a.freeSpins / a.grids, a.winFreeSpins / a.grids,
                      a.freeSpinsSquared / a.grids, a.hits / a.grids, a.freeSpinGrids / a.grids, a.awards / a.grids,
                      a.jackpots / a.grids, a.grids});
    }
    return odds;
  }

 private:
  // Cells take a special symbol, a plain class already in use, or the next new
  // plain class; a new class stands for every plain symbol not yet used.
  void visit(int cell, double weight, int classes) {
    if (cell == 9) return leaf(weight);
    for (int s : specials_) {
      symbol_[static_cast<std::size_t>(cell)] = s;
      class_[static_cast<std::size_t>(cell)] = -1;
      visit(cell + 1, weight, classes);
    }
    const int available = static_cast<int>(plain_.symbols.size());
    for (int c = 0; c <= classes && c < available; ++c) {
      symbol_[static_cast<std::size_t>(cell)] = plain_.symbols[static_cast<std::size_t>(c)];
      class_[static_cast<std::size_t>(cell)] = c;
      if (c < classes)
        visit(cell + 1, weight, classes);
      else
        visit(cell + 1, weight * (available - classes), classes + 1);
    }
  }

  void leaf(double weight) {
    double fixed = 0;           // credits of lines whose pay does not depend on the plain labels
    double triples = 0;         // lines showing three of one plain class
    double sameClassPairs = 0;  // ordered pairs of such lines on the same class, each with itself included
    double freeSpins = 0;
    bool jackpot = false;
    std::array<int, 9> triplesOfClass{};
    for (std::size_t k = 0; k < lines_.size(); ++k) {
      const auto& c = lines_[k];
      const int c0 = class_[static_cast<std::size_t>(c[0])];
      if (c0 >= 0 && c0 == class_[static_cast<std::size_t>(c[1])] && c0 == class_[static_cast<std::size_t>(c[2])]) {
        sameClassPairs += 2.0 * triplesOfClass[static_cast<std::size_t>(c0)] + 1.0;
        triplesOfClass[static_cast<std::size_t>(c0)] += 1;
        triples += 1;
      } else {
        const LineWin& w = kLineWins[static_cast<std::size_t>(tripleIndex(symbol_[static_cast<std::size_t>(c[0])],
                                                                          symbol_[static_cast<std::size_t>(c[1])],
                                                                          symbol_[static_cast<std::size_t>(c[2])]))];
        fixed += w.credits();
        freeSpins += w.freeSpins;
        jackpot |= w.jackpot;
      }
      const double meanWin = fixed + triples * plain_.meanPay;
      const double meanWinSquared = fixed * fixed + 2.0 * fixed * triples * plain_.meanPay +
                                    sameClassPairs * plain_.meanSquaredPay +
                                    (triples * triples - sameClassPairs) * plain_.meanPairProduct;
      const bool hit = fixed > 0 || triples > 0;
      Accumulator& a = sums_[k];
      a.grids += weight;
      a.win += weight * meanWin;
      a.winSquared += weight * meanWinSquared;
      a.freeSpins += weight * freeSpins;
      a.winFreeSpins += weight * freeSpins * meanWin;
      a.freeSpinsSquared += weight * freeSpins * freeSpins;
      if (hit) a.hits += weight;
      if (freeSpins > 0) a.freeSpinGrids += weight;
      if (hit || freeSpins > 0) a.awards += weight;
      if (jackpot) a.jackpots += weight;
    }
  }

  PlainSymbols plain_;
  std::vector<int> specials_;
  std::vector<std::array<int, 3>> lines_;
  std::vector<Accumulator> sums_;
  std::array<int, 9> symbol_{};
  std::array<int, 9> class_{};
};

}  // namespace

std::vector<EvaluationOdds> exactOdds(std::span<const int> linePositions) {
  return GridEnumeration(linePositions).run();
}

std::array<EvaluationOdds, kLineCount> exactOddsByLines() {
  std::array<int, kLineCount> all{};
  for (int n = 0; n < kLineCount; ++n) all[static_cast<std::size_t>(n)] = n;
  const std::vector<EvaluationOdds> odds = exactOdds(all);
  std::array<EvaluationOdds, kLineCount> byLines{};
  for (std::size_t k = 0; k < byLines.size(); ++k) byLines[k] = odds[k];
  return byLines;
}

RoundFigures roundFigures(const EvaluationOdds& odds, int lines) {
  // X = W + (sum of F independent copies of X):
  // E[X] = E[W] / (1 - E[F]);
  // E[X^2] (1 - E[F]) = E[W^2] + 2 E[X] E[W F] + E[X]^2 E[F (F - 1)].
  const double keep = 1.0 - odds.meanFreeSpins;
  const double mean = odds.meanWin / keep;
  const double meanSquare = (odds.meanWinSquared + 2.0 * mean * odds.meanWinTimesFreeSpins +
                             mean * mean * (odds.meanFreeSpinsSquared - odds.meanFreeSpins)) /
                            keep;
  return {mean / lines, std::sqrt(meanSquare - mean * mean) / lines, 1.0 / keep};
}

}  // namespace slot
