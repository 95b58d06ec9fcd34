/*
 * Runs the built sample through the shell in a fresh temporary directory, then judges it from
 * outside by its exit status, its picture, its JSON dump and its error output.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The widgets sample plays its own script headless: every widget is built,
// driven by taps, a drag and typing, drawn and dumped.
TEST(WidgetsSample, PlaysItsScriptAndKeepsThePasswordOutOfTheDump) {
  // mkdtemp replaces the six X's in this very buffer, so the string has to be writable and holds
  // the real directory name afterwards.
  std::string pattern = (fs::temp_directory_path() / "ornaly-widgets-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const std::string command = "cd " + dir.string() + " && " + ORNALY_BINARY_DIR +
                              "/samples/ornaly-widgets --headless --data-dir data --script " + ORNALY_SOURCE_DIR +
                              "/samples/widgets.script >out.txt 2>err.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  std::stringstream dump, err;
  dump << std::ifstream(dir / "widgets-demo.json").rdbuf();
  err << std::ifstream(dir / "err.txt").rdbuf();
  EXPECT_EQ(WEXITSTATUS(status), 0) << err.str();
  EXPECT_GT(fs::file_size(dir / "widgets-demo.png"), 10000u);
  const std::string json = dump.str();
  EXPECT_NE(json.find("\"name\":\"Ornaly player\""), std::string::npos) << json;
  // Seven is the length of "hunter2": the dump shows that the typing arrived, while the two
  // searches below show that the text itself did not leak.
  EXPECT_NE(json.find("\"passwordLength\":7"), std::string::npos);
  EXPECT_NE(json.find("\"text\":\"Tapped row 2\""), std::string::npos);
  EXPECT_EQ(json.find("hunter2"), std::string::npos);
  EXPECT_EQ(err.str().find("hunter2"), std::string::npos);
  // The error_code overload reports instead of throwing, so a failed clean-up does not fail the
  // test.
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

}  // namespace
