#include "game/slot/ReelStrips.h"

#include <utility>

#include "engine/core/Seams.h"

namespace slot {

ReelStrip getSuffledItems() {
  ReelStrip strip{};
  for (int i = 0; i < kSymbolCount; ++i) strip[static_cast<std::size_t>(i)] = i;
  for (std::size_t j = 0; j < strip.size(); ++j) {
    const std::size_t b = engine::random32() % strip.size();
    if (b != 0) std::swap(strip[j], strip[b]);
  }
  return strip;
}

ReelSet ReelSet::build() {
  std::array<std::array<ReelStrip, 3>, 3> strips{};
  std::array<std::array<int, 3>, 3> shown{};
  // Reel by reel, as the machine's layout builds them: the strip, then the
  // set-up scroll of k = draw mod 10 cells up from the table's end, which
  // leaves strip item 9 - k in the window.
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) {
      strips[row][column] = getSuffledItems();
      shown[row][column] = kSymbolCount - 1 - drawStop(kSymbolCount);
    }
  return ReelSet(strips, shown);
}

ReelSet::ReelSet(const std::array<std::array<ReelStrip, 3>, 3>& strips,
                 const std::array<std::array<int, 3>, 3>& shownIndex)
    : strips_(strips), shown_(shownIndex) {
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) show(row, column, shown_[row][column]);
}

void ReelSet::spin(unsigned heldColumns) {
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) {
      if (row == 1 && (heldColumns >> column) & 1u) continue;
      show(row, column, shownIndexAfterSpin(drawStop(kSymbolCount), kSymbolCount));
    }
}

void ReelSet::nudge(int column) { show(1, column, shownIndexAfterNudge(shown_[1][column], kSymbolCount)); }

}  // namespace slot
