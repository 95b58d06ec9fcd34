// The settings and help dialogs and the exit screen as the real executable
// opens them from the machine, without a host.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "engine/platform/DataFolder.h"
#include "engine/platform/KeyValueStore.h"

namespace fs = std::filesystem;

namespace {

class MachineShellRun : public ::testing::Test {
 protected:
  MachineShellRun() {
    std::string pattern = (fs::temp_directory_path() / "ornaly-shell-run-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  ~MachineShellRun() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Runs the script after Back has taken the run past the cross promotion and
  // the splash has handed over; returns the exit status and keeps each dump's state.
  int run(const std::string& script) {
    states_.clear();
    std::ofstream(dir_ / "run.script") << "frames 1\nkey back\nwait 1.5\n" << script;
    const std::string command = std::string(ORNALY_BINARY_DIR) + "/desktop/ornaly --headless --no-host --data-dir " +
                                (dir_ / "data").string() + " --seed 5 --clock 1767225600 --script " +
                                (dir_ / "run.script").string() + " >" + (dir_ / "out.txt").string() + " 2>" +
                                (dir_ / "err.txt").string();
    const int status = std::system(command.c_str());
    std::ifstream out(dir_ / "out.txt");
    for (std::string line; std::getline(out, line);) {
      rapidjson::Document dump;
      dump.Parse(line.c_str());
      if (!dump.HasParseError() && dump.IsObject() && dump.HasMember("state")) {
        rapidjson::Document state;
        state.CopyFrom(dump["state"], state.GetAllocator());
        states_.push_back(std::move(state));
      }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string errors() const {
    std::ifstream in(dir_ / "err.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static std::string text(const rapidjson::Value& state, const char* key) {
    return state.HasMember(key) && state[key].IsString() ? state[key].GetString() : "";
  }

  fs::path dir_;
  std::vector<rapidjson::Document> states_;
};

TEST_F(MachineShellRun, SettingsAndHelpOpenOverTheMachineAndCloseAgain) {
  // Settings, its "Rank Improved" switch, close; then help and its close.
  ASSERT_EQ(run("tap 600 889\nwait 0.5\ndump\ntap 557 517\ntap 742 210\nwait 0.5\ndump\n"
                "tap 690 817\nwait 0.5\ndump\ntap 742 210\nwait 0.5\ndump\nquit\n"),
            0)
      << errors();
  ASSERT_EQ(states_.size(), 4u) << errors();
  EXPECT_EQ(text(states_[0], "screen"), "gameScene");
  EXPECT_EQ(text(states_[0], "dialog"), "SettingsScene");
  EXPECT_TRUE(states_[1]["dialog"].IsNull());
  EXPECT_EQ(text(states_[2], "dialog"), "HelpScene");
  EXPECT_TRUE(states_[3]["dialog"].IsNull());

  // The switch was saved for the next run.
  engine::setDataFolder((dir_ / "data").string());
  EXPECT_FALSE(engine::KeyValueStore::shared().getBool("ranknoti", true));
}

TEST_F(MachineShellRun, BackOnTheMachineOpensTheExitScreenWhoseBackDoesNothingAndCancelReturns) {
  ASSERT_EQ(run("key back\nwait 0.2\ndump\nkey back\nwait 0.2\ndump\ntap 102 50\nwait 0.2\ndump\n"
                "key back\nwait 0.2\ntap 698 50\nframes 2\ndump\n"),
            0)
      << errors();
  // Exit ended the run: the script's last dump never came.
  ASSERT_EQ(states_.size(), 3u) << errors();
  EXPECT_EQ(text(states_[0], "screen"), "GamesLayer");
  ASSERT_TRUE(states_[0]["catalogue"].IsArray());
  EXPECT_EQ(states_[0]["catalogue"].Size(), 20u);
  EXPECT_EQ(text(states_[1], "screen"), "GamesLayer");
  EXPECT_EQ(text(states_[2], "screen"), "gameScene");
}

}  // namespace
