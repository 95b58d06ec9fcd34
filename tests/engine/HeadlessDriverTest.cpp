/*
 * Runs the built executable as a separate process and judges it only by its exit status, its
 * captured output and the files it writes. Every test gets a fresh temporary folder for the
 * script, the data folder, out.txt and err.txt; run() fills that folder and read() fetches files
 * back from it. Accepted scripts are expected to exit with 0, refused scripts or options with 2
 * and a reason on stderr.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs the `ornaly` executable's engine demo (--demo) on a script in a private folder.
class HeadlessRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a mutable string
    // and dir_ is taken from it only after the call.
    std::string pattern = (fs::temp_directory_path() / "ornaly-driver-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // The error_code overload keeps a failed removal from throwing out of the teardown.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Exit status; stdout and stderr are kept.
  int run(const std::string& script, const std::string& extra = "--seed 7 --clock 1767225600") {
    const fs::path scriptFile = dir_ / "test.script";
    // The temporary stream closes at the end of this statement, so the whole script is on disk
    // before the command starts.
    std::ofstream(scriptFile) << script;
    // The redirections truncate their files, so after several runs in one test out.txt and err.txt
    // hold only the latest.
    const std::string command = std::string(ORNALY_BINARY_DIR) + "/desktop/ornaly --demo --headless --data-dir " +
                                (dir_ / "data").string() + " " + extra + " --script " + scriptFile.string() + " >" +
                                (dir_ / "out.txt").string() + " 2>" + (dir_ / "err.txt").string();
    const int status = std::system(command.c_str());
    // No exit status is -1, so a shell that did not exit normally fails a comparison with either 0
    // or 2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_;
};

TEST_F(HeadlessRun, TapOnTheDemoButtonShowsInTheDumpAndTheShotIsWritten) {
  const std::string shot = (dir_ / "shots" / "demo.png").string();
  ASSERT_EQ(run("frames 5\ndump\ntap 400 1130\ndump\nshot " + shot + "\nquit\n"), 0) << read("err.txt");
  std::istringstream lines(read("out.txt"));
  std::string before, after;
  std::getline(lines, before);
  std::getline(lines, after);
  EXPECT_NE(before.find("\"scene\":\"DemoLayer\""), std::string::npos) << before;
  EXPECT_NE(before.find("\"taps\":0"), std::string::npos) << before;
  EXPECT_NE(after.find("\"taps\":1"), std::string::npos) << after;
  EXPECT_NE(after.find("\"text\":\"Taps: 1\""), std::string::npos) << after;
  ASSERT_TRUE(fs::exists(shot));
  EXPECT_GT(fs::file_size(shot), 1000u);
  // A PNG file starts with one non-text byte followed by these three letters, hence the offset of
  // 1.
  EXPECT_EQ(read("shots/demo.png").substr(1, 3), "PNG");
}

TEST_F(HeadlessRun, SameScriptSeedAndClockGiveIdenticalDumpsAndShots) {
  const std::string script =
      "frames 20\ntap 400 1130\nclock +30\ntap 400 1130\ndrag 100 600 700 600 0.3\nwait 0.7\n"
      "dump @D/scene.json\nshot @D/frame.png\nquit\n";
  auto runInto = [&](const std::string& sub, const std::string& options) {
    std::string s = script;
    // Works on a copy of the script, so runs differ only in their options and in the folder put in
    // place of @D.
    for (size_t at; (at = s.find("@D")) != std::string::npos;) s.replace(at, 2, (dir_ / sub).string());
    EXPECT_EQ(run(s, options), 0) << read("err.txt");
    return std::make_pair(read(sub + "/scene.json"), read(sub + "/frame.png"));
  };
  const auto first = runInto("one", "--seed 11 --clock 1767225600");
  const auto second = runInto("two", "--seed 11 --clock 1767225600");
  const auto otherSeed = runInto("three", "--seed 12 --clock 1767225600");
  ASSERT_FALSE(first.first.empty());
  ASSERT_GT(first.second.size(), 1000u);
  EXPECT_EQ(first.first, second.first);
  EXPECT_TRUE(first.second == second.second) << "screenshots differ";
  // The start clock 1767225600 moved by the script's "clock +30" gives 1767225630, the time of the
  // second tap.
  EXPECT_NE(first.first.find("\"tappedAt\":1767225630.0"), std::string::npos) << first.first;
  // A different seed has to show in the dump; otherwise the equality above would say nothing about
  // seeding.
  EXPECT_NE(first.first, otherSeed.first);
}

TEST_F(HeadlessRun, ScriptErrorsNameTheFileAndLine) {
  struct Case {
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      {"frames 1\nfly away\n", "test.script:2: unknown command: fly"},
      {"# comment\n\ntap 10\n", "test.script:3: tap takes 2 arguments"},
      {"wait soon\n", "test.script:1: wait: not a number: soon"},
      {"frames 1\nwait 1e12\n", "test.script:2: wait: not a time from 0 to 16666 seconds"},
      {"frames -2\n", "test.script:1: frames: not a whole count"},
      {"host rank 17\n", "test.script:1: host: no host command handler is registered"},
      {"type \"open\n", "test.script:1: unterminated quote"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(run(c.script), 2);
    EXPECT_NE(read("err.txt").find(c.message), std::string::npos) << read("err.txt");
  }
}

TEST_F(HeadlessRun, BadCommandLineIsRefused) {
  EXPECT_EQ(run("quit\n", "--seed many"), 2);
  EXPECT_NE(read("err.txt").find("--seed needs a whole number"), std::string::npos);
}

}  // namespace
