// Starting a run on a bonus game: the start names and the scripted credits.
#include "game/app/StartScreens.h"

#include <gtest/gtest.h>

#include "engine/runtime/EventDispatcher.h"
#include "game/state/gameData.h"
#include "tests/game/support/CardTable.h"
#include "tests/game/support/ScreenFixture.h"

namespace {

class StartScreensTest : public gametest::ScreenFixture {
 protected:
  // The card games load their pictures when they are built, so these must be registered before any
  // test makes a scene.
  StartScreensTest() { gametest::registerCardGamePictures(); }
};

TEST_F(StartScreensTest, EveryKnownNameMakesItsGameAndOthersNothing) {
  const std::vector<std::string> names = startScreenNames();
  EXPECT_EQ(names, (std::vector<std::string>{"videopoker", "mataka", "support", "coinstore"}));
  const char* screens[] = {"VideoPokerScene", "MatakaScene", "SupportScene", "LeaderboardScene"};
  // Names and screen types are paired by position, so a new start name needs its type at the same
  // place in screens.
  for (size_t i = 0; i < names.size(); ++i) {
    auto scene = startScreenScene(names[i]);
    ASSERT_TRUE(scene) << names[i];
    ASSERT_EQ(scene->getChildrenCount(), 1u);
    EXPECT_EQ(scene->getChildren().front()->typeName(), screens[i]);
  }
  // Names must match exactly: a capital letter or a trailing space makes them unknown, and the
  // result is null.
  for (const char* unknown : {"", "VideoPoker", "wheel", "mataka "}) EXPECT_FALSE(startScreenScene(unknown)) << unknown;
}

TEST_F(StartScreensTest, AStartedGameSitsOverTheMachineAndHandsItsCreditsListenerBack) {
  EXPECT_FALSE(startOnScreen("roulette", std::nullopt));
  EXPECT_EQ(director()->getSceneCount(), 0u) << "an unknown name starts nothing";
  ASSERT_TRUE(startOnScreen("videopoker", 7));
  frames(2);
  // The machine lies below and the bonus game runs on top, so leaving the game has something to
  // return to.
  ASSERT_EQ(director()->getSceneCount(), 2u);
  const engine::Node* poker = director()->getRunningScene()->getChildren().front().get();
  EXPECT_EQ(poker->typeName(), "VideoPokerScene");
  // One static pointer names the screen told about credits. The game takes it over while it runs,
  // and after the back key it must point to the machine again, not to the game that has gone.
  EXPECT_EQ(GraphicsBase::scoreCallBack, poker);
  director()->getEventDispatcher()->keyReleased(engine::KeyCode::Back);
  frames(2);
  ASSERT_EQ(director()->getSceneCount(), 1u);
  ASSERT_NE(GraphicsBase::scoreCallBack, nullptr) << "the machine listens for the credits again";
  EXPECT_EQ(GraphicsBase::scoreCallBack->typeName(), "gameScene");
}

TEST_F(StartScreensTest, ScriptedCreditsTakeOnlyAWholeNumberInRange) {
  struct Case {
    const char* text;
    bool taken;
    double credits;
  };
  // Both ends of the range count, 0 and 1000000000000. The last text is all digits but too large
  // for a 64-bit integer, so it must be refused rather than wrap round.
  const Case cases[] = {{"5000", true, 5000},
                        {"0", true, 0},
                        {"1000000000000", true, 1e12},
                        {"1000000000001", false, 0},
                        {"-5", false, 0},
                        {"12.5", false, 0},
                        {"", false, 0},
                        {"5k", false, 0},
                        {"99999999999999999999", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A marker value: refused text must leave the score at 77.
    gameData::getData()->score = 77;
    EXPECT_EQ(setScriptedCredits(c.text), c.taken);
    EXPECT_DOUBLE_EQ(gameData::getData()->score, c.taken ? c.credits : 77);
  }
}

}  // namespace
