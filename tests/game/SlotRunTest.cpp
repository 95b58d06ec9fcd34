// The machine as the real executable plays it: seeded headless scripts over
// a data folder that outlives the run.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>

namespace fs = std::filesystem;

namespace {

class SlotRun : public ::testing::Test {
 protected:
  SlotRun() {
    std::string pattern = (fs::temp_directory_path() / "ornaly-slot-run-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  ~SlotRun() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Runs the script on the test's data folder; returns the exit status and
  // the dumps' "state" objects.
  int run(const std::string& script) {
    states_.clear();
    // Without a host the consent is not "0", so the run opens on the cross
    // promotion; its Back key goes on to the splash.
    std::ofstream(dir_ / "run.script") << "frames 1\nkey back\n" << script;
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
  static bool anyTurning(const rapidjson::Value& state) {
    for (const auto& turning : state["turning"].GetArray())
      if (turning.GetBool()) return true;
    return false;
  }

  fs::path dir_;
  std::vector<rapidjson::Document> states_;
};

TEST_F(SlotRun, ASpinTakesTheStakeStopsAfterItsTimeAndGivesTheControlsBack) {
  // Two lines at bet 2 (stake 4); the dumps: before, just after Spin, just
  // before the reels' 1.25 s are over, and after they stopped.
  ASSERT_EQ(run("wait 1.5\ntap 309 1110\ntap 491 1110\nwait 0.3\ndump\ntap 673 1110\nframes 1\ndump\n"
                "frames 72\ndump\nframes 5\ndump\nquit\n"),
            0)
      << errors();
  ASSERT_EQ(states_.size(), 4u) << errors();
  const auto& before = states_[0];
  EXPECT_STREQ(before["screen"].GetString(), "gameScene");
  EXPECT_EQ(before["bet"].GetInt(), 2);
  EXPECT_EQ(before["lines"].GetInt(), 2);
  EXPECT_TRUE(before["buttons"]["spin"].GetBool());
  const double credits = before["credits"].GetDouble();

  const auto& spinning = states_[1];
  EXPECT_DOUBLE_EQ(spinning["credits"].GetDouble(), credits - 4);
  EXPECT_TRUE(spinning["spinning"].GetBool());
  EXPECT_TRUE(anyTurning(spinning));
  EXPECT_FALSE(spinning["buttons"]["spin"].GetBool());
  EXPECT_FALSE(spinning["buttons"]["bet"].GetBool());
  EXPECT_EQ(spinning["games"].GetDouble(), 1);

  EXPECT_TRUE(anyTurning(states_[2]));

  const auto& after = states_[3];
  EXPECT_FALSE(anyTurning(after));
  EXPECT_FALSE(after["spinning"].GetBool());
  EXPECT_TRUE(after["buttons"]["spin"].GetBool());
  EXPECT_TRUE(after["buttons"]["lines"].GetBool());
  EXPECT_DOUBLE_EQ(after["credits"].GetDouble(), credits - 4 + after["lastWin"].GetInt());
}

TEST_F(SlotRun, BackSavesTheCreditsForTheNextStart) {
  ASSERT_EQ(run("wait 1.5\ntap 673 1110\nwait 1.5\ntap 673 1110\nwait 1.5\ndump\nkey back\nframes 2\n"), 0)
      << errors();
  ASSERT_EQ(states_.size(), 1u) << errors();
  const double credits = states_[0]["credits"].GetDouble();
  EXPECT_EQ(states_[0]["games"].GetDouble(), 2);
  ASSERT_EQ(run("wait 1.5\ndump\nquit\n"), 0) << errors();
  ASSERT_EQ(states_.size(), 1u);
  EXPECT_DOUBLE_EQ(states_[0]["credits"].GetDouble(), credits);
  EXPECT_EQ(states_[0]["games"].GetDouble(), 2);
}

TEST_F(SlotRun, TheHostsRankReachesTheRankDisplay) {
  ASSERT_EQ(run("wait 1.5\nhost ApiRankUpdate 42\nframes 1\ndump\nquit\n"), 0) << errors();
  ASSERT_EQ(states_.size(), 1u) << errors();
  EXPECT_STREQ(states_[0]["rank"].GetString(), "42");
}

}  // namespace
