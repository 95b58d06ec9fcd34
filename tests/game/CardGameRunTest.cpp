// The bonus games reached from the real executable with --start, as the
// seeded screenshot scripts reach them.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the built desktop executable headless through the shell, with a script of frames, taps and
// keys, and judges it by its exit status and by the JSON line it dumps. The script, the game's
// data and the captured output live in one temporary directory per test, which the destructor
// removes.
class CardGameRun : public ::testing::Test {
 protected:
  CardGameRun() {
    std::string pattern = (fs::temp_directory_path() / "ornaly-card-run-XXXXXX").string();
    // mkdtemp rewrites the X's in place, so it needs the string's own writable buffer.
    dir_ = mkdtemp(pattern.data());
  }
  ~CardGameRun() override {
    // With an error_code, remove_all reports a failure there instead of throwing out of a
    // destructor.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Exit status of a headless run with the options; stdout lines kept.
  int run(const std::string& options, const std::string& script) {
    // The unnamed stream closes at the end of this statement, so the script is complete on disk
    // before the game reads it.
    std::ofstream(dir_ / "run.script") << script;
    const std::string command = std::string(ORNALY_BINARY_DIR) + "/desktop/ornaly --headless --no-host --data-dir " +
                                (dir_ / "data").string() + " " + options + " --script " +
                                (dir_ / "run.script").string() + " >" + (dir_ / "out.txt").string() + " 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream out(dir_ / "out.txt");
    for (std::string line; std::getline(out, line);) lines_.push_back(line);
    // std::system gives a wait status, not an exit code; a shell that did not exit normally counts
    // as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string dumpLine() const {
    for (const std::string& line : lines_)
      if (line.rfind("{\"frame\"", 0) == 0) return line;
    return "";
  }

  fs::path dir_;
  std::vector<std::string> lines_;
};

TEST_F(CardGameRun, StartsTheNamedGameOverTheMachineWithTheScriptedCredits) {
  ASSERT_EQ(run("--seed 2 --credits 5000 --start mataka",
                "frames 2\ntap 647 1068\nframes 30\ndump\nkey back\nframes 2\nquit\n"),
            0);
  const std::string dump = dumpLine();
  EXPECT_NE(dump.find("\"scene\":\"MatakaScene\""), std::string::npos) << dump;
  // The 5000 credits less the 1000 taken by the tap; the dump is made before Back is pressed.
  EXPECT_NE(dump.find("\"credits\":4000"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"state\":1,"), std::string::npos) << dump;
}

TEST_F(CardGameRun, AnUnknownStartOrMalformedCreditsStopTheLaunch) {
  EXPECT_NE(run("--start roulette", "quit\n"), 0);
  EXPECT_NE(run("--credits lots --start mataka", "quit\n"), 0);
}

}  // namespace
