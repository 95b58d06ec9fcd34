// The game as a player starts it: the real executable, headless, on a fresh
// data folder.
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/DataFolder.h"
#include "engine/platform/KeyValueStore.h"
#include "tests/game/support/HeadlessRun.h"

namespace gametest {
namespace {

TEST(GameRun, StartsOnTheSplashHandsOverAfterOneSecondAndSavesTheRecordOnQuit) {
  HeadlessRun game;
  ASSERT_EQ(game.run("frames 2\ndump\nframes 56\ndump\nframes 4\ndump\nquit\n", "--seed 3 --clock 1767225600"), 0)
      << game.errors();
  const auto& lines = game.lines();
  ASSERT_EQ(lines.size(), 3u) << game.errors();
  EXPECT_NE(lines[0].find("\"scene\":\"SplashScene\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("\"image\":\"loading1.png\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("\"credits\":500"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("\"scene\":\"SplashScene\""), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2].find("\"scene\":\"SplashScene\""), std::string::npos) << lines[2];

  // The run never saved on its own: what the store holds now was written on quit.
  engine::setDataFolder(game.dataFolder());
  EXPECT_DOUBLE_EQ(engine::KeyValueStore::shared().getDouble("score", -1), 500);
}

}  // namespace
}  // namespace gametest
