/*
 * Checks how a program is started: the parsing of its command line, the run from launch to quit,
 * and the lookup of its asset and data folders. The launch tests write a script to a temporary
 * folder, build an argument list around it and hand both to runMain with an application that
 * counts its callbacks. The test then reads those counts and the status. Director, clock and
 * random source are shared by the whole process, so the fixture puts them back after each test.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "TempFolder.h"
#include "engine/backend/Launcher.h"
#include "engine/core/Seams.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/FileUtils.h"

namespace {

using namespace engine;

TEST(LaunchOptions, EngineOptionsAreReadAndTheRestKeptForTheGame) {
  LaunchOptions o;
  std::string error;
  // Values may follow as a separate argument or after an equals sign, as --clock does. --no-host
  // is followed by another option, so it is kept as a flag without a value and --assets still gets
  // its own.
  ASSERT_TRUE(parseLaunchOptions({"--headless", "--data-dir", "/tmp/d", "--seed", "42", "--clock=1767225600.5",
                                  "--script", "s.txt", "--server", "http://127.0.0.1:9", "--no-host", "--assets", "/a"},
                                 o, error))
      << error;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.dataDir, "/tmp/d");
  EXPECT_EQ(o.seed, 42u);
  EXPECT_DOUBLE_EQ(*o.clock, 1767225600.5);
  EXPECT_EQ(o.script, "s.txt");
  EXPECT_EQ(o.assetDir, "/a");
  EXPECT_EQ(o.value("server"), "http://127.0.0.1:9");
  EXPECT_TRUE(o.has("no-host"));
  // "server" was given, so a lookup that matched on prefixes would go wrong here.
  EXPECT_FALSE(o.has("server-less"));
  // Asking for an option that was not given yields an empty string; has() is the way to tell that
  // it is absent.
  EXPECT_EQ(o.value("missing"), "");
}

TEST(LaunchOptions, MalformedCommandLinesAreRefused) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--seed", "-3", "--script", "x"}, "--seed needs a whole number"},
      {{"--clock", "noon", "--script", "x"}, "--clock needs seconds"},
      {{"--headless"}, "--headless needs --script"},
      {{"--data-dir"}, "--data-dir needs a value"},
      {{"stray"}, "unexpected argument: stray"},
  };
  for (const auto& c : cases) {
    LaunchOptions o;
    std::string error;
    EXPECT_FALSE(parseLaunchOptions(c.args, o, error));
    // The expected text need only occur somewhere in the error, so the parser may add words around
    // it.
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// Counts the callbacks it gets. Set launchResult before launching, since it is what the launch
// callback returns. The frame hook captures this, so the application must outlive any frame run
// while the hook is registered.
class RecordingApp : public Application {
 public:
  bool applicationDidFinishLaunching() override {
    ++launched;
    auto* director = Director::getInstance();
    hook = director->addFrameHook([this] { ++hookRuns; });
    director->runWithScene(Scene::create());
    return launchResult;
  }
  void applicationDidEnterBackground() override { ++backgrounds; }
  bool launchResult = true;
  int launched = 0, backgrounds = 0, hookRuns = 0, hook = 0;
};

const AppDescriptor kTestApp{.name = "enginetest",
                             .title = "Engine test",
                             .dataFolderName = "enginetest-data",
                             .assetVariable = "ENGINETEST_ASSETS"};

class Launch : public ::testing::Test {
 protected:
  // launch() passes a fixed seed and a clock of 1000, which would otherwise carry over into later
  // tests.
  void TearDown() override {
    Director::getInstance()->reset();
    useSystemClock();
    useSystemRandom();
  }
  // Runs the script through runMain with a fixed seed and clock and returns the exit status. Extra
  // arguments go after the common ones.
  int launch(RecordingApp& app, const std::string& script, std::vector<std::string> extra = {}) {
    folder.write("run.script", script);
    std::vector<std::string> args{"ornaly",     "--headless",
                                  "--data-dir", folder.file("data"),
                                  "--assets",   folder.file("assets"),
                                  "--seed",     "5",
                                  "--clock",    "1000",
                                  "--script",   folder.file("run.script")};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    // The pointers lead into the strings held by args, so args must not change from here on.
    for (auto& a : args) argv.push_back(a.data());
    return runMain(static_cast<int>(argv.size()), argv.data(), app, kTestApp);
  }
  enginetest::TempFolder folder;
};

TEST_F(Launch, HeadlessRunLaunchesStepsAndSavesOnQuit) {
  RecordingApp app;
  ASSERT_EQ(launch(app, "frames 4\nquit\n", {"--server", "http://127.0.0.1:1"}), 0);
  EXPECT_EQ(app.launched, 1);
  // Quitting sends the application to the background once, which is its chance to save.
  EXPECT_EQ(app.backgrounds, 1);
  EXPECT_EQ(app.hookRuns, 4);
  EXPECT_EQ(app.options().value("server"), "http://127.0.0.1:1");
  EXPECT_EQ(dataFolder(), folder.file("data"));
  EXPECT_EQ(FileUtils::getInstance()->getDefaultResourceRootPath(), folder.file("assets") + "/");
  // Four frames have run and the clock still reads 1000: frames do not advance a scripted clock.
  EXPECT_DOUBLE_EQ(nowSeconds(), 1000);
}

TEST_F(Launch, FailedLaunchAndScriptErrorsGiveTheirStatus) {
  RecordingApp refusing;
  refusing.launchResult = false;
  EXPECT_EQ(launch(refusing, "quit\n"), 1);
  // An application that refused to launch is not told to enter the background.
  EXPECT_EQ(refusing.backgrounds, 0);
  RecordingApp app;
  // The first line runs; the unknown command on the second gives status 2, distinct from the 1 of
  // a refused launch.
  EXPECT_EQ(launch(app, "frames 1\nbogus\n"), 2);
}

// The engine names nothing itself: the asset variable and the data folder's
// name are the application's.
TEST(AppDescriptor, NamesTheAssetVariableAndTheDataFolder) {
  enginetest::TempFolder folder;
  ::setenv("ENGINETEST_ASSETS", folder.file("art").c_str(), 1);
  EXPECT_EQ(findAssetFolder(LaunchOptions{}, kTestApp), folder.file("art"));
  ::unsetenv("ENGINETEST_ASSETS");
  EXPECT_NE(findAssetFolder(LaunchOptions{}, kTestApp), folder.file("art"));

  const char* saved = std::getenv("XDG_DATA_HOME");
  // Copied before setenv, which may invalidate the pointer from getenv. Afterwards saved serves
  // only to tell an unset variable from an empty one.
  const std::string restore = saved ? saved : "";
  ::setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
  EXPECT_EQ(defaultDataFolder(kTestApp.dataFolderName), folder.file("enginetest-data"));
  if (saved)
    ::setenv("XDG_DATA_HOME", restore.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
}

TEST_F(Launch, ScriptHelpListsTheCommandsWithoutLaunching) {
  RecordingApp app;
  testing::internal::CaptureStdout();
  const char* args[] = {"enginetest", "--headless", "--script-help"};
  // --headless without --script is refused elsewhere, yet asking for the help succeeds with status
  // 0.
  EXPECT_EQ(runMain(3, const_cast<char**>(args), app, kTestApp), 0);
  const std::string help = testing::internal::GetCapturedStdout();
  EXPECT_EQ(app.launched, 0);
  // The leading line break and the trailing space pin the match to the start of a help entry, not
  // to a mention inside other text.
  EXPECT_NE(help.find("\n  until CONDITION S "), std::string::npos) << help;
  EXPECT_NE(help.find("\n  tap X Y "), std::string::npos) << help;
}

TEST_F(Launch, FrameHooksRunAtTheStartOfEachFrameUntilRemoved) {
  auto* director = Director::getInstance();
  director->reset();
  std::vector<int> order;
  int second = 0;
  director->addFrameHook([&] { order.push_back(1); });
  // The hook needs its own number to remove itself, and that is known only once addFrameHook has
  // returned, hence the capture by reference.
  second = director->addFrameHook([&] {
    order.push_back(2);
    director->removeFrameHook(second);
  });
  director->step(1.0f / 60);
  director->step(1.0f / 60);
  // Frame one runs both hooks in the order they were added; the second removes itself while
  // running, so frame two runs only the first.
  EXPECT_EQ(order, (std::vector<int>{1, 2, 1}));
}

}  // namespace
