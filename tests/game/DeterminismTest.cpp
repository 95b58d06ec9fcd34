// A seeded replay is the same game every time: the machine up to the bonus
// hub (with the gift box on the way), video poker from the hub with a held
// pair and its rules, the settings and help dialogs, and a between-cards hand.
// Every frame's scene dump and drawn pixels are hashed (the script's trace)
// and two runs with the same seed and clock must agree frame by frame.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/game/support/HeadlessRun.h"

namespace {

std::string spins(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "tap 673 1110\nwait 1.6\n";
  return text;
}

// The machine to the hub at bet 1 on one line: the fourth spin's gift box is
// opened and sent away, the twenty-first brings the hub; then video poker,
// Back to the machine, and the two dialogs.
std::string machineReplay() {
  return "wait 1.5\n" + spins(4) + "wait 0.5\ntap 400 640\nwait 0.5\ntap 400 640\nwait 1\n" + spins(17) +
         "wait 0.5\n"
         "tap 203 409\nwait 0.5\n"                       // video poker from the hub
         "tap 461 1078\ntap 664 1065\nwait 2\n"          // bet, deal
         "tap 255 360\ntap 395 360\nframes 12\n"         // hold two cards
         "tap 664 1065\nwait 2\n"                        // draw
         "tap 637 788\nwait 1\ntap 737 259\nframes 5\n"  // the rules and their Close
         "key back\nwait 0.5\n"
         "tap 600 889\nwait 0.5\ntap 557 517\ndrag 527 712 460 712 0.3\nkey back\nwait 0.5\n"  // settings
         "tap 690 817\nwait 0.5\nkey back\nwait 0.5\n";                                        // help
}

const char* const kCardsReplay = "frames 10\ntap 647 1068\nwait 1\ntap 647 1068\nwait 1.2\n";

struct Trace {
  int status = -1;
  std::string errors;
  std::vector<std::string> lines;
};

Trace traced(const std::string& replay, const std::string& options) {
  gametest::HeadlessRun run;
  const std::string file = run.dataFolder() + "-trace.txt";
  Trace trace;
  trace.status = run.run("trace " + file + "\n" + replay + "quit\n", options);
  trace.errors = run.errors();
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) trace.lines.push_back(line);
  std::remove(file.c_str());
  return trace;
}

// The first frame where two traces part, or -1.
long firstDifference(const Trace& a, const Trace& b) {
  const size_t shared = std::min(a.lines.size(), b.lines.size());
  for (size_t i = 0; i < shared; ++i)
    if (a.lines[i] != b.lines[i]) return static_cast<long>(i);
  return a.lines.size() == b.lines.size() ? -1 : static_cast<long>(shared);
}

TEST(Determinism, TwoRunsOfTheSameSeededReplayAgreeOnEveryFrame) {
  struct Case {
    const char* name;
    std::string replay;
    std::string options;
    std::string otherSeed;  // "" = not run (the long replay)
  };
  const Case cases[] = {
      {"machine, hub, video poker and dialogs", machineReplay(), "--seed 3 --clock 1767225600", ""},
      {"between-cards hand", kCardsReplay, "--seed 2 --clock 1767225600 --credits 5000 --start mataka",
       "--seed 9 --clock 1767225600 --credits 5000 --start mataka"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Trace first = traced(c.replay, c.options);
    const Trace second = traced(c.replay, c.options);
    ASSERT_EQ(first.status, 0) << first.errors;
    ASSERT_EQ(second.status, 0) << second.errors;
    ASSERT_GT(first.lines.size(), 100u);
    const long parted = firstDifference(first, second);
    EXPECT_EQ(parted, -1) << "the runs part at trace line " << parted << ": "
                          << (parted >= 0 && static_cast<size_t>(parted) < first.lines.size() ? first.lines[parted]
                                                                                              : "")
                          << " / "
                          << (parted >= 0 && static_cast<size_t>(parted) < second.lines.size() ? second.lines[parted]
                                                                                               : "");
    // The hashes see the game: another seed deals other cards.
    if (c.otherSeed.empty()) continue;
    const Trace other = traced(c.replay, c.otherSeed);
    ASSERT_EQ(other.status, 0) << other.errors;
    EXPECT_NE(firstDifference(first, other), -1);
  }
}

}  // namespace
