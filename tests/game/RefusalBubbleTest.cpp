// The refusal a screen shows when the credits cannot cover a stake: one at a
// time (a new refusal replaces the last instead of printing over it), above
// everything the screen shows, also the pay lines added while it rises; the
// card games' rises 100 units over its 3 s.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Label.h"
#include "game/bonus/CardGameRefusal.h"
#include "game/bonus/MatakaScene.h"
#include "game/bonus/VideoPokerScene.h"
#include "game/state/gameData.h"
#include "tests/game/SlotMachineFixture.h"
#include "tests/game/support/CardTable.h"

namespace {

using gametest::SlotMachineFixture;

class RefusalBubble : public SlotMachineFixture {
 protected:
  // The pictures are registered in the constructor, before a case opens a card game.
  RefusalBubble() { gametest::registerCardGamePictures(); }
  // The screen's labels showing `text`.
  static std::vector<engine::Label*> bubbles(engine::Node& screen, const std::string& text) {
    // Looks at direct children only and returns borrowed pointers, which are good only while the
    // screen keeps those labels.
    std::vector<engine::Label*> found;
    for (const auto& child : screen.getChildren())
      if (auto* label = dynamic_cast<engine::Label*>(child.get()); label && label->getString() == text)
        found.push_back(label);
    return found;
  }
  static int topZ(const engine::Node& screen, const engine::Node* except) {
    // Starting from 0 means the bubble needs a positive order even on a screen whose other
    // children all lie at or below 0.
    int top = 0;
    for (const auto& child : screen.getChildren())
      if (child.get() != except) top = std::max(top, child->getLocalZOrder());
    return top;
  }
  template <class Screen>
  static Screen* pushCardGame() {
    auto scene = Screen::scene();
    // The screen is expected as the scene's first child. A child of another type gives null, which
    // the test asserts against before using it.
    auto* screen = dynamic_cast<Screen*>(scene->getChildren().front().get());
    director()->pushScene(scene);
    frames(2);
    return screen;
  }
};

TEST_F(RefusalBubble, OneRefusalAtATimeAboveEverythingAndCardGamesRiseAHundred) {
  struct Case {
    const char* screen;
    std::string text;
    std::function<engine::Node*()> open;
    std::function<void()> refuse;
    std::function<void()> addOnTop;  // what the player may do while it rises
    float rise;
  };
  const std::vector<Case> cases = {
      {"slot machine", "NOT ENOUGH CREDITS",
       [this]() -> engine::Node* {
         // Eight lines at a bet of 8 cost 64 credits against the 5 the test leaves, so the spin
         // must be refused.
         gameData::getData()->lines = 8;
         gameData::getData()->bet = 8;
         return startMachine();
       },
       [] { tapSpin(); },
       [] {
         tapLines();
         tapLines();
       },
       50},
      {"video poker", kCreditsNotSufficient, [] { return pushCardGame<VideoPokerScene>(); }, [] { tap(664, 1065); },
       [] {}, 100},
      {"between cards", kCreditsNotSufficient, [] { return pushCardGame<MatakaScene>(); },
       [] { tap(100 + 83, 1010 + 60); }, [] {}, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    director()->reset();
    gameData::getData()->score = 5;
    // An empty scene runs first, so the card games have something to be pushed on top of.
    run(engine::Scene::create().get());
    engine::Node* screen = c.open();
    ASSERT_NE(screen, nullptr);
    c.refuse();
    frames(30);
    c.refuse();
    // Counted before another frame runs, so the old bubble must be gone as soon as the second
    // refusal is made.
    std::vector<engine::Label*> shown = bubbles(*screen, c.text);
    ASSERT_EQ(shown.size(), 1u) << "the second refusal replaces the first";
    engine::Label* bubble = shown.front();
    const float startY = bubble->getPositionY();
    c.addOnTop();
    frames(1);
    EXPECT_GT(bubble->getLocalZOrder(), topZ(*screen, bubble)) << "drawn above everything else";
    // With the frame above this makes 179 of the 180 frames in 3 s at 60 a second, so the bubble
    // is still there and almost at its full height. A rise of 100 moves about 0.56 per frame,
    // which the tolerance of 1.5 covers.
    frames(3 * 60 - 2);
    ASSERT_EQ(bubbles(*screen, c.text).size(), 1u);
    EXPECT_NEAR(bubble->getPositionY() - startY, c.rise, 1.5f);
    // Five more frames bring the total to 184, just past the end of the 3 s.
    frames(5);
    EXPECT_TRUE(bubbles(*screen, c.text).empty()) << "gone after its 3 s";
    EXPECT_DOUBLE_EQ(gameData::getData()->score, 5) << "nothing taken";
  }
}

}  // namespace
