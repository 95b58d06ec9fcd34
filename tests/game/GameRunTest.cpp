// The game as a player starts it: the real executable, headless, on a fresh
// data folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/platform/DataFolder.h"
#include "engine/platform/KeyValueStore.h"

namespace fs = std::filesystem;

namespace {

class GameRun : public ::testing::Test {
 protected:
  GameRun() {
    std::string pattern = (fs::temp_directory_path() / "ornaly-game-run-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  ~GameRun() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Runs the script without the Java host; returns the exit status and keeps stdout lines.
  int run(const std::string& script) {
    // Without a host the consent is not "0", so the run opens on the cross
    // promotion; its Back key goes on to the splash.
    std::ofstream(dir_ / "run.script") << "frames 1\nkey back\n" << script;
    const std::string command = std::string(ORNALY_BINARY_DIR) + "/desktop/ornaly --headless --no-host --data-dir " +
                                (dir_ / "data").string() + " --seed 3 --clock 1767225600 --script " +
                                (dir_ / "run.script").string() + " >" + (dir_ / "out.txt").string() + " 2>" +
                                (dir_ / "err.txt").string();
    const int status = std::system(command.c_str());
    std::ifstream out(dir_ / "out.txt");
    for (std::string line; std::getline(out, line);) lines_.push_back(line);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string errors() const {
    std::ifstream in(dir_ / "err.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path dir_;
  std::vector<std::string> lines_;
};

TEST_F(GameRun, StartsOnTheSplashHandsOverAfterOneSecondAndSavesTheRecordOnQuit) {
  ASSERT_EQ(run("frames 2\ndump\nframes 56\ndump\nframes 4\ndump\nquit\n"), 0) << errors();
  ASSERT_EQ(lines_.size(), 3u) << errors();
  EXPECT_NE(lines_[0].find("\"scene\":\"SplashScene\""), std::string::npos) << lines_[0];
  EXPECT_NE(lines_[0].find("\"image\":\"loading1.png\""), std::string::npos) << lines_[0];
  EXPECT_NE(lines_[0].find("\"credits\":500"), std::string::npos) << lines_[0];
  EXPECT_NE(lines_[1].find("\"scene\":\"SplashScene\""), std::string::npos) << lines_[1];
  EXPECT_EQ(lines_[2].find("\"scene\":\"SplashScene\""), std::string::npos) << lines_[2];

  // The run never saved on its own: what the store holds now was written on quit.
  engine::setDataFolder((dir_ / "data").string());
  EXPECT_DOUBLE_EQ(engine::KeyValueStore::shared().getDouble("score", -1), 500);
}

}  // namespace
