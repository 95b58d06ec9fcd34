#pragma once
// Reel strips and stops without pictures. A strip holds each of the ten
// symbols once; a spin draws one stop with one 32-bit draw reduced modulo the
// strip's length, and the reel comes to rest on the item before the stop. A
// nudge moves the reel one item back along its strip.
#include <array>
#include <cstdint>

#include "engine/core/Seams.h"
#include "game/slot/PayTable.h"
#include "game/slot/SpinEvaluation.h"

namespace slot {

using ReelStrip = std::array<int, kSymbolCount>;  // symbol numbers in strip order

// One spin's stop: engine::random32() mod itemCount.
inline int drawStop(int itemCount) { return static_cast<int>(engine::random32() % static_cast<uint32_t>(itemCount)); }

// Where the reel rests after a spin that drew `stop`, or after a nudge from
// `shownIndex`: the previous strip position, wrapping from 0 to the last.
constexpr int previousIndex(int index, int itemCount) {
  return index - 1 + (index == 0) * itemCount;  // without a branch: one stop in ten wraps
}
constexpr int shownIndexAfterSpin(int stop, int itemCount) { return previousIndex(stop, itemCount); }
constexpr int shownIndexAfterNudge(int shownIndex, int itemCount) { return previousIndex(shownIndex, itemCount); }

// A reel's own order of the symbols: start from 0..9 and, for j = 0..9, swap
// positions j and b = engine::random32() mod 10 unless b is 0.
ReelStrip getSuffledItems();

// The machine's nine reels, [row][column] with row 0 the top row, as plain
// data: what the screen's reels show and how spins, holds and nudges move them.
class ReelSet {
 public:
  // Nine fresh strips (getSuffledItems) each resting on a random item, row by
  // row, as a machine's reels are built.
  static ReelSet build();
  ReelSet(const std::array<std::array<ReelStrip, 3>, 3>& strips, const std::array<std::array<int, 3>, 3>& shownIndex);

  // Spins every reel row by row, left to right, one draw each, except the
  // middle-row reels whose column bit (1 << column) is set in heldColumns.
  void spin(unsigned heldColumns = 0);
  // Nudges the middle-row reel of `column` (0..2) one item back.
  void nudge(int column);

  const SymbolGrid& grid() const { return grid_; }
  int shownIndex(int row, int column) const { return shown_[row][column]; }
  const ReelStrip& strip(int row, int column) const { return strips_[row][column]; }

 private:
  std::array<std::array<ReelStrip, 3>, 3> strips_;
  std::array<std::array<int, 3>, 3> shown_;
  SymbolGrid grid_;  // the symbols at shown_, kept up to date

  void show(int row, int column, int index) {
    shown_[row][column] = index;
    grid_.at(row, column) = strips_[row][column][static_cast<std::size_t>(index)];
  }
};

}  // namespace slot
