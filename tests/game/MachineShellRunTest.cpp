// The settings and help dialogs and the exit screen as the real executable
// opens them from the machine, without a host.
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/DataFolder.h"
#include "engine/platform/KeyValueStore.h"
#include "tests/game/support/HeadlessRun.h"

namespace gametest {
namespace {

// Runs the script once the splash has handed over to the machine.
int runOnTheMachine(HeadlessRun& game, const std::string& script) { return game.run("wait 1.5\n" + script); }

std::string text(const rapidjson::Value& state, const char* key) {
  return state.HasMember(key) && state[key].IsString() ? state[key].GetString() : "";
}

TEST(MachineShellRun, SettingsAndHelpOpenOverTheMachineAndCloseAgain) {
  HeadlessRun game;
  // Settings, its "Rank Improved" switch, close; then help and its close.
  ASSERT_EQ(runOnTheMachine(game,
                            "tap 600 889\nwait 0.5\ndump\ntap 557 517\ntap 742 210\nwait 0.5\ndump\n"
                            "tap 690 817\nwait 0.5\ndump\ntap 742 210\nwait 0.5\ndump\nquit\n"),
            0)
      << game.errors();
  ASSERT_EQ(game.states().size(), 4u) << game.errors();
  EXPECT_EQ(text(game.states()[0], "screen"), "gameScene");
  EXPECT_EQ(text(game.states()[0], "dialog"), "SettingsScene");
  EXPECT_TRUE(game.states()[1]["dialog"].IsNull());
  EXPECT_EQ(text(game.states()[2], "dialog"), "HelpScene");
  EXPECT_TRUE(game.states()[3]["dialog"].IsNull());

  // The switch was saved for the next run.
  engine::setDataFolder(game.dataFolder());
  EXPECT_FALSE(engine::KeyValueStore::shared().getBool("ranknoti", true));
}

TEST(MachineShellRun, BackOnTheMachineOpensTheExitScreenWhoseBackDoesNothingAndCancelReturns) {
  HeadlessRun game;
  ASSERT_EQ(runOnTheMachine(game,
                            "key back\nwait 0.2\ndump\nkey back\nwait 0.2\ndump\ntap 102 50\nwait 0.2\ndump\n"
                            "key back\nwait 0.2\ntap 698 50\nframes 2\ndump\n"),
            0)
      << game.errors();
  // Exit ended the run: the script's last dump never came.
  ASSERT_EQ(game.states().size(), 3u) << game.errors();
  EXPECT_EQ(text(game.states()[0], "screen"), "GamesLayer");
  ASSERT_TRUE(game.states()[0]["catalogue"].IsArray());
  EXPECT_EQ(game.states()[0]["catalogue"].Size(), 20u);
  EXPECT_EQ(text(game.states()[1], "screen"), "GamesLayer");
  EXPECT_EQ(text(game.states()[2], "screen"), "gameScene");
}

TEST(MachineShellRun, TheTrophyOpensTheLeaderboardAfterARunStartedOnAGame) {
  HeadlessRun game;
  // The run's Back leaves the video poker for the machine beneath it.
  ASSERT_EQ(
      game.run("frames 3\ndump\ntap 600 817\nwait 0.5\ndump\nquit\n", "--seed 5 --clock 1767225600 --start videopoker"),
      0)
      << game.errors();
  ASSERT_EQ(game.states().size(), 2u) << game.errors();
  EXPECT_EQ(text(game.states()[0], "screen"), "gameScene");
  EXPECT_EQ(text(game.states()[1], "screen"), "LeaderboardScene");
}

}  // namespace
}  // namespace gametest
