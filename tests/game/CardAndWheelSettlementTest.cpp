// The bonus games settle a hand or a spin when it is played, not when its
// show ends: a drawn video poker hand is paid and saved at the draw, and the
// wheel's prize is saved with the spin that wins it. Leaving during the show
// (Back, or the process killed) keeps the prize, and nothing is paid twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Seams.h"
#include "game/bonus/FortuneWheelScene.h"
#include "game/bonus/VideoPokerScene.h"
#include "game/state/gameData.h"
#include "tests/game/BonusFixture.h"
#include "tests/game/support/CardTable.h"

namespace gametest {
namespace {

struct Stored {
  double score, games;
  int wheelspin;
};
// What a restart would load.
Stored storedRecord() {
  gameData saved;
  saved.load();
  return {saved.score, saved.games, saved.wheelspin};
}

class CardAndWheelSettlement : public BonusFixture {
 protected:
  CardAndWheelSettlement() { registerCardGamePictures(); }

  // A bonus screen pushed over a plain root screen, as the hub pushes it.
  static void push(const engine::Ptr<engine::Scene>& scene) {
    director()->reset();
    auto root = engine::Scene::create();
    root->addChild(engine::Layer::create());
    run(root.get());
    director()->pushScene(scene);
    frames(2);
  }
  static void startRecord(double credits, int wheelspin = 0) {
    gameData& record = *gameData::getData();
    record.score = credits;
    record.games = 0;
    record.wheelspin = wheelspin;
    record.save();
  }
  static void tapDeal() { tap(664, 1065); }
  static void back() { director()->getEventDispatcher()->keyReleased(engine::KeyCode::Back); }
  // Five flips 0.25 s apart and the tick that finds none left, with a margin.
  static constexpr int kRevealFrames = 6 * 15 + 10;
};

TEST_F(CardAndWheelSettlement, ADrawnVideoPokerHandIsPaidAndSavedWhenDrawn) {
  enum class Leave { AtTheEnd, BackDuringTheReveal, KilledDuringTheReveal, KilledAfterTheResult };
  struct Case {
    const char* what;
    Leave leave;
  };
  const std::vector<Case> cases = {{"back during the reveal", Leave::BackDuringTheReveal},
                                   {"killed during the reveal", Leave::KilledDuringTheReveal},
                                   {"killed after the result", Leave::KilledAfterTheResult}};
  // One hand: deal, draw all five, then leave as the case says. Gives the
  // credits a restart would see (or, at the end, the record's own).
  auto play = [&](uint64_t seed, Leave leave) {
    startRecord(1000);
    push(VideoPokerScene::scene());
    engine::seedRandom(seed);
    tapDeal();
    frames(kRevealFrames);
    tapDeal();  // the draw
    if (leave == Leave::AtTheEnd) {
      frames(kRevealFrames);
      return Stored{gameData::getData()->score, gameData::getData()->games, 0};
    }
    frames(leave == Leave::KilledAfterTheResult ? kRevealFrames : 20);
    if (leave == Leave::BackDuringTheReveal) {
      back();
      frames(kRevealFrames);
    }
    return storedRecord();
  };
  int wins = 0;
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    const Stored full = play(seed, Leave::AtTheEnd);
    if (full.score > 980) ++wins;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", seed " + std::to_string(seed));
      const Stored left = play(seed, c.leave);
      EXPECT_DOUBLE_EQ(left.score, full.score);
      EXPECT_DOUBLE_EQ(left.games, 1);
      EXPECT_DOUBLE_EQ(gameData::getData()->score, full.score) << "paid once";
    }
  }
  EXPECT_GT(wins, 5) << "the seeds include winning hands";
}

TEST_F(CardAndWheelSettlement, ADealtHandKeepsItsBetThroughARestart) {
  startRecord(1000);
  push(VideoPokerScene::scene());
  tapDeal();
  frames(3);
  EXPECT_DOUBLE_EQ(storedRecord().score, 980) << "a kill after a poor deal gives no bet back";
}

TEST_F(CardAndWheelSettlement, TheWheelsPrizeIsSavedWithTheSpinThatWinsIt) {
  struct Case {
    const char* what;
    std::vector<int> segments;  // the last one is left while the wheel turns
    int paid;                   // over the visit
  };
  const std::vector<Case> cases = {{"credits", {1}, 300},
                                   {"spin again", {0}, 0},
                                   {"first star", {8}, 0},
                                   {"star then credits", {8, 13}, 2500},
                                   {"third star", {8, 8, 8}, 6000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startRecord(1000, 2);
    push([] {
      auto scene = engine::Scene::create();
      scene->addChild(FortuneWheelScene::create());
      return scene;
    }());
    seedForSegments(c.segments);
    auto* wheel = runningScreen<FortuneWheelScene>();
    ASSERT_NE(wheel, nullptr);
    for (size_t i = 0; i + 1 < c.segments.size(); ++i) {
      tapWheelSpin();
      frames(kTurnFrames);
    }
    tapWheelSpin();
    frames(30);
    ASSERT_TRUE(wheel->isTurning());
    // Killed now: the spin is spent and its prize kept.
    const Stored stored = storedRecord();
    EXPECT_DOUBLE_EQ(stored.score, 1000 + c.paid);
    const int spent = static_cast<int>(std::min<size_t>(c.segments.size(), 3));
    EXPECT_EQ(stored.wheelspin, 3 - spent);
    // Or the turn ends: it shows the prize and pays nothing more.
    frames(kTurnFrames);
    EXPECT_FALSE(wheel->isTurning());
    EXPECT_DOUBLE_EQ(gameData::getData()->score, 1000 + c.paid);
    EXPECT_DOUBLE_EQ(storedRecord().score, 1000 + c.paid);
  }
}

}  // namespace
}  // namespace gametest
