// The stored form of a spin in flight: it reads back exactly as written (the
// jackpot to the bit, so the restart's evaluation is the one the spin would
// have had), and any value we did not write reads as none.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/slot/PendingSpin.h"

namespace {

using slot::PendingSpin;

PendingSpin sample(float jackpot) {
  PendingSpin spin;
  // Steps of 7 modulo 10 give 0,7,4,1,8,5,2,9,6, nine different symbols, so a swapped pair of
  // cells would show. The damage test below searches for this very text.
  for (int i = 0; i < 9; ++i) spin.grid.cells[static_cast<size_t>(i)] = (i * 7) % slot::kSymbolCount;
  spin.bet = 3;
  spin.lines = 8;
  spin.jackpot = jackpot;
  // The first draw is the largest 32-bit value, which would be lost if it were stored as a signed
  // 32-bit number.
  spin.draws = {4294967295u, 12345u};
  spin.startedAt = 1767225600;
  return spin;
}

TEST(PendingSpin, ReadsBackExactlyAndEvaluatesAsTheSpinWould) {
  // Includes values with long decimal forms and the ceiling itself, which is still accepted.
  for (float jackpot : {0.0f, 6.70588207f, 3.70588255f, 1234.5678f, slot::kJackpotCeiling}) {
    SCOPED_TRACE(jackpot);
    const PendingSpin written = sample(jackpot);
    const auto read = PendingSpin::read(written.text());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->grid.cells, written.grid.cells);
    EXPECT_EQ(read->bet, 3);
    EXPECT_EQ(read->lines, 8);
    EXPECT_EQ(std::memcmp(&read->jackpot, &written.jackpot, sizeof jackpot), 0) << "the jackpot to the bit";
    EXPECT_EQ(read->draws.r1, written.draws.r1);
    EXPECT_EQ(read->draws.r2, written.draws.r2);
    EXPECT_DOUBLE_EQ(read->startedAt, written.startedAt);
    // evaluate takes the jackpot by reference and may change it, so each side works on its own
    // copy and the copies are compared afterwards.
    float a = written.jackpot, b = read->jackpot;
    EXPECT_EQ(written.evaluate(a).total, read->evaluate(b).total);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  }
}

TEST(PendingSpin, ValuesWeDidNotWriteReadAsNone) {
  // 2.5 is exact in binary and prints briefly, so the replacements below can find it.
  const std::string good = sample(2.5f).text();
  // Swaps the first match in a copy of the good text. A fragment that is missing is reported by
  // name, so a change of format is not mistaken for a reader that accepts damage.
  auto with = [&good](const std::string& from, const std::string& to) {
    std::string text = good;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  // Apart from the first few, each entry changes one thing in otherwise good text, so a failure
  // points at a single check. 2.5000000001 is refused because the nearest float is 2.5, which is
  // not what was written.
  const std::vector<std::pair<const char*, std::string>> damaged = {
      {"empty", ""},
      {"not JSON", "spin"},
      {"truncated", good.substr(0, good.size() / 2)},
      {"an array", "[1,2,3]"},
      {"eight symbols", with("[0,7,4,1,8,5,2,9,6]", "[0,7,4,1,8,5,2,9]")},
      {"a symbol past the last", with("[0,7", "[10,7")},
      {"a negative symbol", with("[0,7", "[-1,7")},
      {"a symbol as text", with("[0,7", "[\"0\",7")},
      {"bet 0", with("\"bet\":3", "\"bet\":0")},
      {"bet 9", with("\"bet\":3", "\"bet\":9")},
      {"lines 0", with("\"lines\":8", "\"lines\":0")},
      {"lines 9", with("\"lines\":8", "\"lines\":9")},
      {"no lines", with("\"lines\":8,", "")},
      {"a negative jackpot", with("\"jackpot\":2.5", "\"jackpot\":-2.5")},
      {"a jackpot past the ceiling", with("\"jackpot\":2.5", "\"jackpot\":1e9")},
      {"a jackpot no float holds", with("\"jackpot\":2.5", "\"jackpot\":2.5000000001")},
      {"a negative draw", with("\"r2\":12345", "\"r2\":-1")},
      {"a draw past 32 bits", with("\"r1\":4294967295", "\"r1\":4294967296")},
      {"no start time", with(",\"started\":1767225600.0", "")},
  };
  for (const auto& [what, text] : damaged) EXPECT_FALSE(PendingSpin::read(text)) << what << ": " << text;
}

}  // namespace
