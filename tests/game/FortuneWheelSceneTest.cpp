// The wheel of fortune screen: what each spin charges, where the wheel comes
// to rest, what it pays, and its way back to the machine.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "engine/core/Seams.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/NotificationCenter.h"
#include "game/bonus/FortuneWheel.h"
#include "game/state/gameData.h"
#include "tests/game/BonusFixture.h"

namespace gametest {
namespace {

// Plays the wheel of fortune as a player would and compares three views of the result: the running
// screen, the shared game record and the record read back from the store. Opening the wheel adds
// one spin to the record, a spin takes one if there is any, and the prize is settled when the
// wheel comes to rest. Tests fix the draws by seeding before they spin, and they set the record's
// values before opening. Loops that open several wheels reset the director between them, while the
// game record lives on.
class WheelScreen : public BonusFixture {
 protected:
  // A wheel pushed over a plain root screen, as the hub pushes it.
  FortuneWheelScene* openWheel() {
    // Closing needs a scene underneath to return to, so the wheel is never the only one on the
    // stack.
    auto root = engine::Scene::create();
    root->addChild(engine::Layer::create());
    run(root.get());
    auto scene = engine::Scene::create();
    auto layer = FortuneWheelScene::create();
    scene->addChild(layer);
    director()->pushScene(scene);
    frames(2);
    return runningScreen<FortuneWheelScene>();
  }
  // The credits the record holds in the store (what a restart would see).
  static double storedCredits() {
    gameData saved;
    saved.load();
    return saved.score;
  }
  // Loads a separate record, so a change made only in memory does not show here.
  static int storedSpins() {
    gameData saved;
    saved.load();
    return saved.wheelspin;
  }
  // Runs enough frames for the wheel to stop and the prize to be settled. The tap does nothing
  // while the button is off.
  void spinAndRest() {
    tapWheelSpin();
    frames(kTurnFrames);
  }
};

TEST_F(WheelScreen, ADimmedMachineBackdropFillsTheScreenBeneathThePanel) {
  FortuneWheelScene* wheel = openWheel();
  ASSERT_NE(wheel, nullptr);
  const auto& children = wheel->getChildren();
  ASSERT_FALSE(children.empty());
  // The comparison is strict, so among children with equal z-order the earliest one is kept.
  const engine::Node* lowest = children.front().get();
  for (const auto& child : children)
    if (child->getLocalZOrder() < lowest->getLocalZOrder()) lowest = child.get();
  auto* backdrop = dynamic_cast<const engine::Sprite*>(lowest);
  ASSERT_NE(backdrop, nullptr);
  ASSERT_NE(backdrop->getTexture(), nullptr);
  EXPECT_EQ(backdrop->getTexture()->getName(), FortuneWheelScene::kBackdrop);
  const engine::Rect area = screenRect(backdrop);
  EXPECT_NEAR(area.origin.x, 0, 0.5);
  EXPECT_NEAR(area.origin.y, 0, 0.5);
  EXPECT_NEAR(area.size.width, 800, 0.5);
  EXPECT_NEAR(area.size.height, 1280, 0.5);
  // White is the undimmed tint; a red part below 255 means the picture is drawn darker.
  EXPECT_LT(backdrop->getColor().r, 255);
}

TEST_F(WheelScreen, EverySegmentComesUnderThePointerAndPaysExactlyItsPrize) {
  for (int k = 0; k < bonus::kWheelSegments; ++k) {
    // The record is shared by all sixteen rounds, so credits and spins are put back each time.
    gameData& record = *gameData::getData();
    record.score = 1000;
    record.wheelspin = 0;
    seedForSegments({k});
    FortuneWheelScene* wheel = openWheel();
    ASSERT_NE(wheel, nullptr);
    spinAndRest();
    const bonus::WheelSegment& segment = bonus::kWheelTable[static_cast<size_t>(k)];
    // Read back from the wheel's angle, not from the draw.
    EXPECT_EQ(wheel->segmentAtRest(), k);
    EXPECT_DOUBLE_EQ(wheel->wheel->getRotation(), bonus::wheelTurnDegrees(k)) << k;
    // Only credit segments pay at once; for a star or spin again the score must stay at 1000.
    const double paid = segment.prize == bonus::WheelPrize::Credits ? segment.credits : 0;
    EXPECT_DOUBLE_EQ(record.score, 1000 + paid) << k;
    // The stored credits must match as well, which shows that the result is saved by the time the
    // wheel rests.
    EXPECT_DOUBLE_EQ(storedCredits(), 1000 + paid) << k;
    // Opening makes the count 1 and the spin takes it to 0. An extra spin leaves the count at 0
    // and only keeps the button on.
    EXPECT_EQ(record.wheelspin, 0) << k;
    EXPECT_EQ(storedSpins(), 0) << k;
    // Credits show what was paid; spin again and the first star leave "0" and grant another spin.
    const bool extra = segment.prize != bonus::WheelPrize::Credits;
    // A first star shows 1500 although the score has not moved yet; spin again shows 0.
    EXPECT_EQ(wheel->winLabel->getString(),
              std::to_string(segment.prize == bonus::WheelPrize::Star ? 1500 : static_cast<int>(paid)))
        << k;
    EXPECT_EQ(wheel->spinButton->isEnabled(), extra) << k;
    director()->reset();
  }
}

TEST_F(WheelScreen, PrizesFollowTheDrawOverAHundredThousandSpins) {
  // Each of the sixteen prizes a sixteenth of the time: chi-square with 15
  // degrees of freedom below its 0.999 quantile (37.70) for this fixed seed.
  engine::seedRandom(20261222);
  constexpr int kSpins = 100000;
  std::array<int, bonus::kWheelSegments> byPrize{};
  for (int i = 0; i < kSpins; ++i) {
    const int segment = bonus::drawWheelSegment();
    ASSERT_GE(segment, 0);
    ASSERT_LT(segment, bonus::kWheelSegments);
    // Where the wheel then rests decides the prize.
    ++byPrize[static_cast<size_t>(bonus::segmentUnderPointer(bonus::wheelTurnDegrees(segment)))];
  }
  // 6250 hits for each prize. If every count were off by 50, the sum would be 16 * 2500 / 6250 =
  // 6.4, well under the limit.
  const double expected = kSpins / 16.0;
  double chiSquare = 0;
  for (int count : byPrize) chiSquare += (count - expected) * (count - expected) / expected;
  EXPECT_LT(chiSquare, 37.70);
  for (int count : byPrize) EXPECT_GT(count, 0);
}

TEST_F(WheelScreen, OpeningAddsASpinThatClosingWithoutSpinningKeeps) {
  gameData& record = *gameData::getData();
  record.wheelspin = 0;
  record.save();
  FortuneWheelScene* wheel = openWheel();
  ASSERT_NE(wheel, nullptr);
  EXPECT_EQ(wheel->spinsLabel->getString(), "1");
  EXPECT_EQ(record.wheelspin, 1);
  // Not stored until the next save.
  EXPECT_EQ(storedSpins(), 0);
  int updates = 0;
  // The callback holds a reference to a local counter, so it has to be removed before the test
  // returns; this object is the key for that.
  engine::NotificationCenter::instance().addObserver(
      this, [&updates](engine::Ref*) { ++updates; }, "scoreupdate");
  tapWheelClose();
  frames(2);
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(runningScreen<FortuneWheelScene>(), nullptr);
  EXPECT_EQ(record.wheelspin, 1);
  engine::NotificationCenter::instance().removeAllObservers(this);
}

TEST_F(WheelScreen, ADamagedSpinCountOpensOnASaneOne) {
  struct Case {
    int32_t stored;
    int32_t shown;
  };
  // A negative count is treated as none before the opening spin is added, so -7 gives 1. At the
  // largest value the addition is left out, as it would overflow.
  const Case cases[] = {{-7, 1},
                        {std::numeric_limits<int32_t>::min(), 1},
                        {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()}};
  for (const Case& c : cases) {
    gameData::getData()->wheelspin = c.stored;
    FortuneWheelScene* wheel = openWheel();
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(gameData::getData()->wheelspin, c.shown) << c.stored;
    EXPECT_EQ(wheel->spinsLabel->getString(), std::to_string(c.shown)) << c.stored;
    director()->reset();
  }
}

TEST_F(WheelScreen, CloseAndSpinAreIgnoredWhileTheWheelTurns) {
  gameData& record = *gameData::getData();
  record.score = 100;
  // Opening raises this to 4, so spins remain after the first one and only the turning wheel can
  // be what blocks the button.
  record.wheelspin = 3;
  seedForSegments({13});
  FortuneWheelScene* wheel = openWheel();
  tapWheelSpin();
  frames(30);
  ASSERT_TRUE(wheel->isTurning());
  EXPECT_FALSE(wheel->spinButton->isEnabled());
  // Tries every way out, by button, by direct call and by the Back key, and then a second spin,
  // all during the turn.
  tapWheelClose();
  wheel->closeCallback(nullptr);
  director()->getEventDispatcher()->keyReleased(engine::KeyCode::Back);
  tapWheelSpin();
  frames(2);
  EXPECT_EQ(runningScreen<FortuneWheelScene>(), wheel);
  EXPECT_EQ(record.wheelspin, 3);  // one added on opening, one taken by the spin
  frames(kTurnFrames);
  EXPECT_FALSE(wheel->isTurning());
  // The 100 credits from the start plus a single prize of 1000.
  EXPECT_DOUBLE_EQ(record.score, 1100);
  EXPECT_TRUE(wheel->spinButton->isEnabled());
  tapWheelClose();
  frames(2);
  EXPECT_EQ(runningScreen<FortuneWheelScene>(), nullptr);
}

TEST_F(WheelScreen, VisitsOfSeveralSpins) {
  struct Visit {
    const char* name;
    int spinsBefore;  // "wheelspin" before opening
    std::vector<int> segments;
    double paid;
    int spinsAfter;
    const char* shown;
    bool buttonEnabled;
  };
  // Each spin takes one from the count but never goes below zero. Four stars from 3 spins: opening
  // makes 4, and the four spins bring it to 0. Stars add up to 1500 for one with the next credit
  // prize, so 1500 + 300 = 1800, and to 6000 for three.
  const std::vector<Visit> visits = {
      {"spin again with no spins left costs nothing", 0, {0, 5}, 20, 0, "20", false},
      {"a first star then 300 pays 1800 at once", 0, {8, 1}, 1800, 0, "1800", false},
      {"three stars make 6000", 0, {8, 8, 8}, 6000, 0, "6000", false},
      {"a fourth star adds nothing and grants no spin", 3, {8, 8, 8, 8}, 6000, 0, "0", false},
      {"spins left keep the button on", 2, {3}, 100, 2, "100", true},
  };
  for (const Visit& v : visits) {
    gameData& record = *gameData::getData();
    record.score = 0;
    record.wheelspin = v.spinsBefore;
    FortuneWheelScene* wheel = openWheel();
    ASSERT_NE(wheel, nullptr);
    // One seeding covers the whole visit: the draws must come out in the listed order across all
    // its spins.
    seedForSegments(v.segments);
    for (size_t i = 0; i < v.segments.size(); ++i) spinAndRest();
    EXPECT_DOUBLE_EQ(record.score, v.paid) << v.name;
    EXPECT_EQ(record.wheelspin, v.spinsAfter) << v.name;
    EXPECT_EQ(wheel->winLabel->getString(), v.shown) << v.name;
    EXPECT_EQ(wheel->spinButton->isEnabled(), v.buttonEnabled) << v.name;
    director()->reset();
  }
}

TEST_F(WheelScreen, TheButtonTakesTheSpinAgainLookAndKeepsIt) {
  gameData::getData()->wheelspin = 1;
  seedForSegments({0, 4});
  FortuneWheelScene* wheel = openWheel();
  spinAndRest();
  EXPECT_TRUE(wheel->spinAgainLook);
  spinAndRest();
  // The second spin wins credits, not another spin, and the button must still keep the changed
  // look.
  EXPECT_TRUE(wheel->spinAgainLook);
  // Spin again pays nothing, so only the 900 of the second spin is added to the 500 held at the
  // start.
  EXPECT_DOUBLE_EQ(gameData::getData()->score, 500 + 900);
}

}  // namespace
}  // namespace gametest
