// The machine as the real executable plays it: seeded headless scripts over
// a data folder that outlives the run.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/support/HeadlessRun.h"

namespace gametest {
namespace {

// True at the first entry of the dump's turning array that is set, so an empty array counts as
// nothing turning.
bool anyTurning(const rapidjson::Value& state) {
  for (const auto& turning : state["turning"].GetArray())
    if (turning.GetBool()) return true;
  return false;
}

// A turn of 1.25 s is 75 frames at 60 a second. The third dump comes 1 + 72 = 73 frames after the
// Spin tap, so a reel must still be turning, and the fourth at 78, when they must all rest.
TEST(SlotRun, ASpinTakesTheStakeStopsAfterItsTimeAndGivesTheControlsBack) {
  HeadlessRun game;
  // Two lines at bet 2 (stake 4); the dumps: before, just after Spin, just
  // before the reels' 1.25 s are over, and after they stopped.
  ASSERT_EQ(game.run("wait 1.5\ntap 309 1110\ntap 491 1110\nwait 0.3\ndump\ntap 673 1110\nframes 1\ndump\n"
                     "frames 72\ndump\nframes 5\ndump\nquit\n"),
            0)
      << game.errors();
  ASSERT_EQ(game.states().size(), 4u) << game.errors();
  const auto& before = game.states()[0];
  EXPECT_STREQ(before["screen"].GetString(), "gameScene");
  EXPECT_EQ(before["bet"].GetInt(), 2);
  EXPECT_EQ(before["lines"].GetInt(), 2);
  EXPECT_TRUE(before["buttons"]["spin"].GetBool());
  // Later checks are relative to this balance, so the test does not depend on the credits a run
  // starts with.
  const double credits = before["credits"].GetDouble();

  const auto& spinning = game.states()[1];
  EXPECT_DOUBLE_EQ(spinning["credits"].GetDouble(), credits - 4);
  EXPECT_TRUE(spinning["spinning"].GetBool());
  EXPECT_TRUE(anyTurning(spinning));
  EXPECT_FALSE(spinning["buttons"]["spin"].GetBool());
  EXPECT_FALSE(spinning["buttons"]["bet"].GetBool());
  EXPECT_EQ(spinning["games"].GetDouble(), 1);

  EXPECT_TRUE(anyTurning(game.states()[2]));

  const auto& after = game.states()[3];
  EXPECT_FALSE(anyTurning(after));
  EXPECT_FALSE(after["spinning"].GetBool());
  EXPECT_TRUE(after["buttons"]["spin"].GetBool());
  EXPECT_TRUE(after["buttons"]["lines"].GetBool());
  // The draw may win, so the balance is checked against the win that the same dump reports.
  EXPECT_DOUBLE_EQ(after["credits"].GetDouble(), credits - 4 + after["lastWin"].GetInt());
}

TEST(SlotRun, BackSavesTheCreditsForTheNextStart) {
  HeadlessRun game;
  // Each spin gets 1.5 s, longer than its 1.25 s, so both are over before the dump. The script has
  // no quit: the back key has to end the run, and with exit code 0.
  ASSERT_EQ(game.run("wait 1.5\ntap 673 1110\nwait 1.5\ntap 673 1110\nwait 1.5\ndump\nkey back\nframes 2\n"), 0)
      << game.errors();
  ASSERT_EQ(game.states().size(), 1u) << game.errors();
  const double credits = game.states()[0]["credits"].GetDouble();
  EXPECT_EQ(game.states()[0]["games"].GetDouble(), 2);
  // The second run uses the same game object and therefore the same data folder, and its states
  // replace those of the first run.
  ASSERT_EQ(game.run("wait 1.5\ndump\nquit\n"), 0) << game.errors();
  ASSERT_EQ(game.states().size(), 1u);
  EXPECT_DOUBLE_EQ(game.states()[0]["credits"].GetDouble(), credits);
  EXPECT_EQ(game.states()[0]["games"].GetDouble(), 2);
}

TEST(SlotRun, TheHostsRankReachesTheRankDisplay) {
  HeadlessRun game;
  // The host's value is passed on as text and compared as text.
  ASSERT_EQ(game.run("wait 1.5\nhost ApiRankUpdate 42\nframes 1\ndump\nquit\n"), 0) << game.errors();
  ASSERT_EQ(game.states().size(), 1u) << game.errors();
  EXPECT_STREQ(game.states()[0]["rank"].GetString(), "42");
}

}  // namespace
}  // namespace gametest
