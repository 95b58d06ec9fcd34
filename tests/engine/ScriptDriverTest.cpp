/*
 * Runs short scripts through the driver against a headless target and checks what reaches the
 * scene. A probe layer records touches, keys and typed text and publishes one state value that
 * scripts can wait for. Scripts give positions from the top left; the probe sees them with y up.
 * Each run uses a fresh driver and returns 0 or, after an error, 2 with the script name and line
 * on standard error. Frame counts assume 60 frames to the second.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "EngineFixture.h"
#include "TempFolder.h"
#include "engine/backend/RenderTarget.h"
#include "engine/backend/ScriptDriver.h"
#include "engine/core/Seams.h"
#include "engine/scene/Layer.h"

namespace {

using namespace engine;

// Records what the driver delivers.
class Probe : public Layer, public TextInputTarget {
 public:
  bool onTouchBegan(Touch* t, Event*) override {
    events.push_back("began " + point(t->getLocation()));
    // Claiming the touch is what makes its moves and its end arrive here as well.
    return true;
  }
  // Moves are counted, not listed, because a drag produces one for each frame it lasts.
  void onTouchMoved(Touch*, Event*) override { ++moves; }
  void onTouchEnded(Touch* t, Event*) override { events.push_back("ended " + point(t->getLocation())); }
  void onKeyReleased(KeyCode key, Event*) override { events.push_back(key == KeyCode::Back ? "back" : "key"); }
  TextInputField inputField() const override { return {}; }
  std::string inputText() const override { return typed; }
  void insertText(std::string_view text) override { typed += text; }
  void deleteBackward() override {}
  void returnPressed() override { events.push_back("return"); }
  void inspect(JsonWriter& out) const override {
    // Makes the flag available to scripts as state.ready.
    out.Key("ready");
    out.Bool(ready);
  }
  bool ready = false;
  // Cuts off fractions, so positions compare as simple text.
  static std::string point(Vec2 p) {
    return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
  }
  std::vector<std::string> events;
  std::string typed;
  int moves = 0;
};

class Driver : public enginetest::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    target = HeadlessTarget::create(Size(800, 1280));
    // Later steps dereference the target, so a failure to create one ends the test here.
    ASSERT_TRUE(target);
    probe = createNode<Probe>();
    probe->setTouchEnabled(true);
    probe->setKeyboardEnabled(true);
    scene()->addChild(probe);
    // Typed text and the return key go to the current text target, not through the layer's key
    // events alone.
    director()->getEventDispatcher()->setTextInputTarget(probe.get());
  }
  void TearDown() override {
    // The handler is static and may capture a test's local variables, so it must not survive the
    // test.
    ScriptDriver::setHostCommandHandler(nullptr);
    EngineFixture::TearDown();
    target.reset();
    useSystemClock();
  }
  // The name t.script is what error messages show. Quitting only raises a counter, so the test
  // program carries on.
  int run(const std::string& script) {
    ScriptDriver driver(*director(), *target, false, [this] { ++quits; });
    return driver.runText(script, "t.script");
  }
  std::unique_ptr<HeadlessTarget> target;
  Ptr<Probe> probe;
  int quits = 0;
};

TEST_F(Driver, InputCommandsArriveInDesignUnitsWithYUp) {
  const unsigned before = director()->getTotalFrames();
  ASSERT_EQ(run("tap 100 200\ndrag 10 20 110 20 0.5\nkey back\nkey return\ntype \"hi there\"\ntype a b\n"), 0);
  // y is turned over against a height of 1280: 200 becomes 1080 and 20 becomes 1260. The return
  // key shows up twice, first as "return" from the text target and then as "key" from its release.
  EXPECT_EQ(probe->events, (std::vector<std::string>{"began 100,1080", "ended 100,1080", "began 10,1260",
                                                     "ended 110,1260", "back", "return", "key"}));
  EXPECT_EQ(probe->moves, 30);
  // Quoted text stays whole, and separate arguments are joined with one space; the two type
  // commands follow each other without a gap.
  EXPECT_EQ(probe->typed, "hi therea b");
  // tap 2 + drag 32 + keys 2 + type 2 frames.
  EXPECT_EQ(director()->getTotalFrames() - before, 38u);
  // The script has no quit line: reaching the end quits too.
  EXPECT_EQ(quits, 1);
}

TEST_F(Driver, FramesWaitAndClock) {
  setScriptedClock(1000);
  const unsigned before = director()->getTotalFrames();
  ASSERT_EQ(run("frames 3\nwait 0.5\nclock +2.5\n"), 0);
  // Three frames plus half a second, 30 frames, make 33. None of them moves the scripted clock;
  // only the +2.5 does.
  EXPECT_EQ(director()->getTotalFrames() - before, 33u);
  EXPECT_DOUBLE_EQ(nowSeconds(), 1002.5);
}

TEST_F(Driver, HostCommandsGoToTheRegisteredHandler) {
  std::vector<std::string> seen;
  ScriptDriver::setHostCommandHandler(
      [&](const std::string& name, const std::vector<std::string>& args, std::string& error) {
        if (name == "broken") {
          error = "host broken: refused";
          return false;
        }
        seen.push_back(name);
        seen.insert(seen.end(), args.begin(), args.end());
        return true;
      });
  // Once C++ has read the literal, the script holds a quoted argument with backslashes before its
  // inner quotes. It must arrive as one argument, space included.
  ASSERT_EQ(run("host httpresponse devkey \"{\\\"key\\\":\\\"a b\\\"}\"\n"), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"httpresponse", "devkey", "{\"key\":\"a b\"}"}));
  testing::internal::CaptureStderr();
  EXPECT_EQ(run("frames 1\nhost broken\nquit\n"), 2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("t.script:2: host broken: refused"), std::string::npos);
  // This one comes from the first run. The failed run stopped at its second line and did not reach
  // its quit.
  EXPECT_EQ(quits, 1);
}

TEST_F(Driver, QuitStopsTheScriptAndShotWritesAPng) {
  enginetest::TempFolder folder;
  const std::string shot = folder.file("deep/er/shot.png");
  // The folders deep/er do not exist beforehand. The last line is no valid command, yet the status
  // is 0, because lines after quit are not looked at.
  ASSERT_EQ(run("shot " + shot + "\nquit\nfly away\n"), 0);
  EXPECT_GT(std::filesystem::file_size(shot), 100u);
  EXPECT_EQ(quits, 1);
}

// `until` runs frames only until the condition holds, and names its line
// when the time runs out.
TEST_F(Driver, UntilWaitsForTheConditionOrFailsWithItsLine) {
  // A quarter of a second is 15 frames, and the check below allows one more for the frame on which
  // the condition is noticed.
  probe->scheduleOnce([this](float) { probe->ready = true; }, 0.25f, "ready");
  const unsigned before = director()->getTotalFrames();
  ASSERT_EQ(run("until state.ready=true 10\n"), 0);
  const unsigned waited = director()->getTotalFrames() - before;
  EXPECT_GE(waited, 15u);
  EXPECT_LE(waited, 16u) << "until stops on the frame the condition holds";

  testing::internal::CaptureStderr();
  // ready is still true from the first run and nothing clears it, so this wait can only time out.
  EXPECT_EQ(run("frames 1\nuntil state.ready=false 0.1\nquit\n"), 2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "t.script:2: until: state.ready=false still does not hold after 0.1 s"),
            std::string::npos);
  testing::internal::CaptureStderr();
  // A state condition without a value to compare with is refused at once, not waited for.
  EXPECT_EQ(run("until state.ready 1\n"), 2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("t.script:1: until: state conditions read"), std::string::npos);
}

TEST_F(Driver, ArgumentCountsComeFromTheCommandTable) {
  struct Case {
    const char* line;
    const char* message;
  };
  // Covers exact, largest and smallest argument counts. The quoted text in the until case counts
  // as one argument, so the time is what is lacking. The last case has the right count and fails
  // on its value.
  const Case cases[] = {
      {"tap 10", "tap takes 2 arguments (tap X Y)"},
      {"dump a b", "dump takes at most 1 argument (dump [FILE])"},
      {"type", "type takes at least 1 argument (type TEXT)"},
      {"quit now", "quit takes 0 arguments (quit)"},
      {"until \"Logged in\"", "until takes 2 arguments (until CONDITION S)"},
      {"key left", "unknown key: left"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(std::string(c.line) + "\n"), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(std::string("t.script:1: ") + c.message), std::string::npos);
  }
}

}  // namespace
