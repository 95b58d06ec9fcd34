// The gift box: its time rule against the clock and "giftshown", its prize
// draw, and the box over the slot machine from sliding in to leaving.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "engine/core/Seams.h"
#include "engine/platform/Audio.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/NotificationCenter.h"
#include "game/state/gameData.h"
#include "tests/game/BonusFixture.h"

namespace gametest {
namespace {

constexpr double kNow = 1767225600;

class GiftBox : public BonusFixture {
 protected:
  static engine::KeyValueStore& store() { return engine::KeyValueStore::shared(); }
  // The fallback of -1 marks a missing entry and cannot be mistaken for a stored time in these
  // cases.
  static double stored() { return store().getDouble(GiftScene::kShownKey, -1); }
  // Loads a second record from the store, so a prize that was added in memory but not saved would
  // be noticed.
  static double storedCredits() {
    gameData saved;
    saved.load();
    return saved.score;
  }
  // Runs evaluations until the machine's counter makes the next one consider the gift.
  void evaluateUntilTheGiftIsConsidered() {
    while ((machine()->spinCounter + 1) % 5 != 0) evaluate();
    evaluate();
  }
};

TEST_F(GiftBox, TheTimeRuleAgainstTheLastGift) {
  struct Case {
    const char* name;
    double last;  // < 0: never stored
    double now;
    bool shown;
    double storedAfter;
  };
  // NaN makes every ordered comparison false, so a stored one needs handling of its own; it must
  // count as never, or no gift would become due again.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The wait is 10800 seconds, three hours, and the boundary itself counts. The current time loses
  // its fraction first, so 10799.9 is treated as 10799 and is still too early. A refusal leaves
  // the stored time unchanged, also when the clock is earlier than it.
  const Case cases[] = {
      {"fresh install", -1, kNow, true, kNow},
      {"stored 0 means never", 0, kNow, true, kNow},
      {"just before the boundary", kNow, kNow + 10799, false, kNow},
      {"a fraction before it counts as the whole second", kNow, kNow + 10799.9, false, kNow},
      {"at the boundary", kNow, kNow + 10800, true, kNow + 10800},
      {"after it", kNow, kNow + 50000, true, kNow + 50000},
      {"clock set backwards", kNow, kNow - 3600, false, kNow},
      {"clock set far backwards", kNow, 1000, false, kNow},
      {"a damaged value counts as never", nan, kNow, true, kNow},
  };
  for (const Case& c : cases) {
    if (c.last < 0)
      store().erase(GiftScene::kShownKey);
    else
      store().setDouble(GiftScene::kShownKey, c.last);
    engine::setScriptedClock(c.now);
    EXPECT_EQ(GiftScene::isTimeToShow(), c.shown) << c.name;
    EXPECT_DOUBLE_EQ(stored(), c.storedAfter) << c.name;
  }
}

TEST_F(GiftBox, AnOfferedGiftCountsAndTheTimeSurvivesARestart) {
  engine::setScriptedClock(kNow + 0.75);
  // Asking is not a plain query: a yes also writes the current whole second, so the same question
  // at the same instant is then answered no. Callers must ask once and act on the answer.
  ASSERT_TRUE(GiftScene::isTimeToShow());
  EXPECT_FALSE(GiftScene::isTimeToShow());
  // What a new run reads from the same file.
  engine::KeyValueStore reopened(store().path());
  EXPECT_DOUBLE_EQ(reopened.getDouble(GiftScene::kShownKey), kNow);
  engine::setScriptedClock(kNow + 10799);
  EXPECT_FALSE(GiftScene::isTimeToShow());
  engine::setScriptedClock(kNow + 10800);
  EXPECT_TRUE(GiftScene::isTimeToShow());
}

// All 20 possible draws are counted. The prizes do not form one run of draws each: 11 gives prize
// 1, 12 falls back to prize 0, and 13 gives prize 2.
TEST_F(GiftBox, PrizesComeFifteenTwoTwoOne) {
  std::array<int, 4> byPrize{};
  for (uint32_t f = 0; f < 20; ++f) ++byPrize[static_cast<size_t>(GiftScene::prizeForDraw(f))];
  EXPECT_EQ(byPrize, (std::array<int, 4>{15, 2, 2, 1}));
  EXPECT_EQ(GiftScene::prizeForDraw(19), 3);
  EXPECT_EQ(GiftScene::prizeForDraw(13), 2);
  EXPECT_EQ(GiftScene::prizeForDraw(11), 1);
  EXPECT_EQ(GiftScene::prizeForDraw(12), 0);
}

TEST_F(GiftBox, TheMachineOffersItOnItsFourthEvaluationAndOnlyWhenDue) {
  engine::setScriptedClock(kNow);
  // No hub in the way of the evaluations that consider the gift.
  gameData::getData()->bonus = false;
  ASSERT_NE(startMachine(), nullptr);
  for (int evaluation = 1; evaluation <= 3; ++evaluation) {
    evaluate();
    EXPECT_EQ(dialogOf<GiftScene>(), nullptr);
  }
  evaluate();
  GiftScene* gift = dialogOf<GiftScene>();
  ASSERT_NE(gift, nullptr);
  EXPECT_TRUE(machine()->dialogOpen);
  EXPECT_DOUBLE_EQ(stored(), kNow);
  // The box takes taps only after it has slid in. The first tap opens it, the second sends it
  // away, and it must be gone before the checks below can tell a new gift from this one.
  frames(kSlideFrames);
  tapGiftBox();
  frames(2);
  tapGiftBox();
  frames(kSlideFrames);
  ASSERT_EQ(dialogOf<GiftScene>(), nullptr);
  // Not again within three hours, nor with the clock put back.
  for (double now : {kNow + 3600, kNow - 86400, kNow + 10799}) {
    engine::setScriptedClock(now);
    evaluateUntilTheGiftIsConsidered();
    EXPECT_EQ(dialogOf<GiftScene>(), nullptr) << now;
  }
  engine::setScriptedClock(kNow + 10800);
  evaluateUntilTheGiftIsConsidered();
  EXPECT_NE(dialogOf<GiftScene>(), nullptr);
}

TEST_F(GiftBox, ItSlidesInOpensOnItsPrizePaysOnceAndLeaves) {
  engine::setScriptedClock(kNow);
  ASSERT_NE(startMachine(), nullptr);
  // The gift is built and shown directly, so neither the time rule nor the evaluation count plays
  // a part.
  auto gift = engine::createNode<GiftScene>();
  ASSERT_NE(gift, nullptr);
  gift->getBackGroundLayer();
  GraphicsBase::showDialogZoomed(machine(), gift.get());
  const double before = gameData::getData()->score;
  // The draw is not seeded here, so the expected amount is read from the gift itself.
  const int32_t prize = gift->chosen->amount;

  // Sliding in: taps do nothing.
  EXPECT_EQ(gift->state, GiftScene::kSliding);
  tapGiftBox();
  frames(1);
  EXPECT_EQ(gift->state, GiftScene::kSliding);
  frames(kSlideFrames);
  ASSERT_EQ(gift->state, GiftScene::kWaiting);
  ASSERT_NE(gift->hand, nullptr);
  EXPECT_TRUE(gift->hand->isVisible());
  EXPECT_NEAR(screenRect(gift->giftBox).getMidX(), 400, 1);

  // Beside the box: nothing.
  tap(100, 1200);
  frames(1);
  EXPECT_EQ(gift->state, GiftScene::kWaiting);
  EXPECT_DOUBLE_EQ(gameData::getData()->score, before);

  engine::Audio::getInstance()->clearHistory();
  tapGiftBox();
  EXPECT_EQ(gift->state, GiftScene::kOpened);
  EXPECT_FALSE(gift->hand->isVisible());
  EXPECT_TRUE(gift->openBox->isVisible());
  // Opening updates three places at once: the record in memory, the saved record and the machine's
  // display. No frame has run since the tap, so the display must jump to the total instead of
  // counting up to it.
  EXPECT_DOUBLE_EQ(gameData::getData()->score, before + prize);
  EXPECT_DOUBLE_EQ(storedCredits(), before + prize);
  EXPECT_EQ(machine()->creditsDisplay->getString(), std::to_string(static_cast<long long>(before + prize)));
  EXPECT_EQ(effectsPlayed(), std::vector<std::string>{"sfx/menu_option.mp3"});
  // The machine stays blocked until the opened gift is sent away.
  EXPECT_TRUE(machine()->dialogOpen);

  // The second tap closes it; it pays nothing more.
  tapGiftBox();
  EXPECT_EQ(gift->state, GiftScene::kLeaving);
  // The machine is released as soon as the box starts to leave, not when the slide ends.
  EXPECT_FALSE(machine()->dialogOpen);
  tapGiftBox();
  // Posting "giftopen" is another way to open the box. Arriving while it leaves, the message must
  // be ignored like the tap before it, or the prize would be paid again.
  engine::NotificationCenter::instance().post("giftopen");
  EXPECT_DOUBLE_EQ(gameData::getData()->score, before + prize);
  frames(kSlideFrames);
  EXPECT_EQ(gift->getParent(), nullptr);
  EXPECT_DOUBLE_EQ(gameData::getData()->score, before + prize);
}

TEST_F(GiftBox, AnyTouchSendsAnOpenedGiftAwayAndThatTouchReachesNothingBeneath) {
  ASSERT_NE(startMachine(), nullptr);
  auto gift = engine::createNode<GiftScene>();
  gift->getBackGroundLayer();
  GraphicsBase::showDialogZoomed(machine(), gift.get());
  frames(kSlideFrames);
  // Opens the gift without a touch, so the tap on the spin button below is the first one the
  // opened gift receives.
  engine::NotificationCenter::instance().post("giftopen");
  ASSERT_EQ(gift->state, GiftScene::kOpened);
  tapSpin();
  EXPECT_EQ(gift->state, GiftScene::kLeaving);
  frames(1);
  // The closing touch lands on the spin button but must be used up by the gift, or sending it away
  // would also start a spin.
  EXPECT_FALSE(machine()->spinning);
}

TEST_F(GiftBox, EachPrizeIsPaidAsDrawn) {
  struct Prize {
    uint32_t draw;
    int32_t amount;
    const char* image;
  };
  const Prize prizes[] = {
      {0, 500, "coin11.png"}, {10, 2000, "gold.png"}, {13, 3500, "gems.png"}, {19, 2500, "doller.png"}};
  ASSERT_NE(startMachine(), nullptr);
  for (const Prize& p : prizes) {
    // The seed whose first draw gives this f.
    uint64_t seed = 1;
    // The search uses up the draw it tests, so the seed is set again afterwards. The prize must
    // come from the first number taken while the gift is built; any random call placed before it
    // would make this test pick the wrong prize.
    for (;; ++seed) {
      engine::seedRandom(seed);
      if (engine::random32() % 20 == p.draw) break;
    }
    engine::seedRandom(seed);
    auto gift = engine::createNode<GiftScene>();
    gift->getBackGroundLayer();
    EXPECT_EQ(gift->chosen->amount, p.amount);
    EXPECT_EQ(gift->chosen->image, p.image);
  }
}

}  // namespace
}  // namespace gametest
