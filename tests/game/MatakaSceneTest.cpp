// The between-cards screen played through the Director frame by frame.
#include "game/bonus/MatakaScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Seams.h"
#include "engine/platform/KeyValueStore.h"
#include "game/bonus/CardGameRules.h"
#include "game/state/gameData.h"
#include "tests/game/support/CardTable.h"
#include "tests/game/support/ScreenFixture.h"

namespace {

using gametest::deckIndicesOf;
using gametest::stateOf;

// Points handed to tap() for the Bet and Deal buttons; the tests press the screen by position, so
// moving a button means changing its pair here.
constexpr float kBetX = 185, kBetY = 1065;
constexpr float kDealX = 647, kDealY = 1068;
// Compared as a whole string in refusalsShown, so it must match the label's text to the letter.
constexpr const char* kRefusal = "Credits are not sufficient";

// Card value without the suit. Two cards with different deck indices can still have equal values,
// which is why the rules are tested on this and not on the index.
int valueOf(int deckIndex) { return bonus::card::fromDeckIndex(deckIndex).value; }

// The first seed from 1 whose first hand satisfies the test.
uint64_t seedWhoseFirstHand(const std::function<bool(const bonus::BetweenCardsDeal&)>& wanted) {
  // There is no upper limit: a test no hand can satisfy loops forever. The search itself uses up
  // the draws of the seed it returns, so the caller has to seed again with that number before the
  // screen deals, or a later hand comes out.
  for (uint64_t seed = 1;; ++seed) {
    engine::seedRandom(seed);
    if (wanted(bonus::dealBetweenCards())) return seed;
  }
}

// Keeps a plain root scene beneath the game, so leaving the game can be seen as the Director going
// back to root_. Credits and the random generator are shared by the whole process, so the
// constructor sets both before the screen is opened.
class MatakaTest : public gametest::ScreenFixture {
 protected:
  MatakaTest() {
    gametest::registerCardGamePictures();
    engine::seedRandom(5);
    gameData::getData()->score = 1'000'000;
    auto root = engine::Scene::create();
    root_ = root.get();
    run(root.get());
    open();
  }
  // Gives up the fixed seed, so tests that run afterwards in the same process do not inherit this
  // one's sequence.
  ~MatakaTest() override { engine::useSystemRandom(); }

  void open() {
    auto scene = MatakaScene::scene();
    // The game layer is the first child of the scene that scene() returns. The cast gives null for
    // any other type, so a change in how the scene is put together shows up here first.
    game_ = engine::Ptr<MatakaScene>(dynamic_cast<MatakaScene*>(scene->getChildren().front().get()));
    director()->pushScene(scene);
    // The pushed scene gets one frame before a test reads or taps it.
    frames(1);
  }
  // Starts a new visit with a chosen balance. The old screen is popped and given a frame first,
  // then the credits are written, and they are in place before the new screen is built and prints
  // them. The new visit begins again with eight hands and a bet of 1000.
  void reopen(double credits) {
    director()->popScene();
    frames(1);
    gameData::getData()->score = credits;
    open();
  }
  rapidjson::Document state() const { return stateOf(*game_); }
  int refusalsShown() const {
    const auto texts = gametest::visibleTexts(*game_);
    return static_cast<int>(std::count(texts.begin(), texts.end(), kRefusal));
  }
  bool leftTheGame() const { return director()->getRunningScene() == root_; }
  static double credits() { return gameData::getData()->score; }
  // The fallback of -1 is no balance these tests expect, so a score that was not saved fails the
  // comparison instead of passing as zero.
  static double savedCredits() { return engine::KeyValueStore::shared().getDouble("score", -1); }
  // One accepted tap on Deal plus half a second at 60 frames a second, long enough for the cards
  // to come to rest. Calling it three times plays a whole hand: two cards, the third card, then a
  // cleared table.
  void deal() {
    tap(kDealX, kDealY);
    frames(30);
  }

  engine::Scene* root_ = nullptr;
  engine::Ptr<MatakaScene> game_;
};

TEST_F(MatakaTest, OpensWithAnEmptyTableBetOneThousandAndEightHands) {
  const auto opened = state();
  EXPECT_STREQ(opened["screen"].GetString(), "MatakaScene");
  EXPECT_EQ(opened["bet"].GetInt(), 1000);
  EXPECT_EQ(opened["state"].GetInt(), 0);
  EXPECT_EQ(opened["handsLeft"].GetInt(), 8);
  // An empty place reads as -1, so three of them mean that no card is on the table.
  EXPECT_EQ(deckIndicesOf(opened["cards"]), std::vector<int>(3, -1));
  const auto texts = gametest::visibleTexts(*game_);
  for (const char* shown : {"Credits: 1000000", "Bet: 1000", "Win: 0", "Tap Bet to bet credits"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), shown), texts.end()) << shown;
}

TEST_F(MatakaTest, BetDoublesUpTo128000OnlyOnAnEmptyTable) {
  std::vector<int> seen;
  // Seven taps take 1000 to 128000; the last two show that further taps leave it there.
  for (int i = 0; i < 9; ++i) {
    tap(kBetX, kBetY);
    seen.push_back(state()["bet"].GetInt());
  }
  EXPECT_EQ(seen, (std::vector<int>{2000, 4000, 8000, 16000, 32000, 64000, 128000, 128000, 128000}));
  EXPECT_STREQ(state()["message"].GetString(), "Deal Cards");
  tap(kDealX, kDealY);
  tap(kBetX, kBetY);
  EXPECT_EQ(state()["bet"].GetInt(), 128000) << "two cards dealt: the bet rides";
  EXPECT_DOUBLE_EQ(credits(), 1'000'000 - 128000);
}

TEST_F(MatakaTest, StakesTheCreditsCannotCoverAreRefusedWithTheBubbleAndChangeNothing) {
  // 500 is below the opening bet of 1000, so both doubling and dealing are refused.
  reopen(500);
  tap(kBetX, kBetY);
  EXPECT_EQ(state()["bet"].GetInt(), 1000);
  EXPECT_EQ(refusalsShown(), 1);
  tap(kDealX, kDealY);
  const auto refused = state();
  EXPECT_EQ(refused["state"].GetInt(), 0);
  EXPECT_EQ(refused["handsLeft"].GetInt(), 8);
  EXPECT_DOUBLE_EQ(credits(), 500);
  EXPECT_EQ(refusalsShown(), 1) << "the new refusal replaces the last, never printed over it";

  // Doubling needs only the current bet covered, so the bet can outgrow the
  // credits; the hand is then refused and the credits stay whole.
  reopen(3000);
  tap(kBetX, kBetY);
  tap(kBetX, kBetY);
  EXPECT_EQ(state()["bet"].GetInt(), 4000);
  tap(kBetX, kBetY);
  EXPECT_EQ(state()["bet"].GetInt(), 4000);
  tap(kDealX, kDealY);
  EXPECT_EQ(state()["state"].GetInt(), 0);
  EXPECT_DOUBLE_EQ(credits(), 3000);
  EXPECT_GE(credits(), 0);
}

// For each outcome, finds a seed that deals it, then plays that hand through the screen and checks
// balance, saved balance, notifications and texts at each of the three taps.
TEST_F(MatakaTest, EachOutcomePaysAsTheRulesSay) {
  struct Case {
    const char* name;
    std::function<bool(const bonus::BetweenCardsDeal&)> firstHand;
    bool paid;
    bool jackpot;
  };
  // The first two cards can come in either order, so the bounds are taken by value and not by
  // position.
  const auto low = [](const bonus::BetweenCardsDeal& d) { return std::min(valueOf(d.first), valueOf(d.second)); };
  const auto high = [](const bonus::BetweenCardsDeal& d) { return std::max(valueOf(d.first), valueOf(d.second)); };
  const Case cases[] = {
      {"between",
       [&](const auto& d) {
         // Queens are left out because a Queen between a Jack and a King is the jackpot, which has
         // its own case.
         return valueOf(d.third) > low(d) && valueOf(d.third) < high(d) && valueOf(d.third) != bonus::kQueen;
       },
       true, false},
      {"outside", [&](const auto& d) { return valueOf(d.third) < low(d) || valueOf(d.third) > high(d); }, false, false},
      {"equal to one", [&](const auto& d) { return valueOf(d.third) == low(d) || valueOf(d.third) == high(d); }, false,
       false},
      {"jackpot",
       [&](const auto& d) {
         return low(d) == bonus::kJack && high(d) == bonus::kKing && valueOf(d.third) == bonus::kQueen;
       },
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t seed = seedWhoseFirstHand(c.firstHand);
    reopen(10000);
    // Seeded after the reopening and right before the deal, so the screen's first hand is the one
    // the search found.
    engine::seedRandom(seed);
    // Created after the reopening, so the counts below cover this hand alone: one update for the
    // stake and a second only when something is won.
    gametest::ScoreUpdates updates;
    deal();
    EXPECT_DOUBLE_EQ(credits(), 9000) << "the bet is taken when the hand starts";
    EXPECT_DOUBLE_EQ(savedCredits(), 9000) << "and saved";
    EXPECT_EQ(updates.count, 1);
    EXPECT_EQ(state()["cards"][2].IsNull(), true);
    deal();
    const auto decided = state();
    const std::vector<int> shown = deckIndicesOf(decided["cards"]);
    ASSERT_EQ(shown.size(), 3u);
    // Confirms that the screen dealt the hand that was searched for; without this the payout
    // checks could be judging another outcome.
    EXPECT_TRUE(c.firstHand({shown[0], shown[1], shown[2]}));
    // A win at the opening bet of 1000 pays 3000. From 10000 the stake leaves 9000 and a plain win
    // ends at 12000, a gain of 2000; the jackpot comes on top.
    const int32_t win = c.paid ? 3000 + (c.jackpot ? bonus::kBetweenCardsJackpot : 0) : 0;
    EXPECT_EQ(decided["lastWin"].GetInt(), win);
    EXPECT_EQ(decided["jackpot"].GetBool(), c.jackpot);
    EXPECT_STREQ(decided["result"].GetString(), c.paid ? "You Win" : "Try again!");
    EXPECT_DOUBLE_EQ(credits(), 9000 + win);
    EXPECT_DOUBLE_EQ(savedCredits(), 9000 + win);
    EXPECT_EQ(updates.count, c.paid ? 2 : 1);
    // The third tap clears the table and puts the bet back to 1000, whatever the outcome was.
    deal();
    const auto cleared = state();
    EXPECT_EQ(cleared["state"].GetInt(), 0);
    EXPECT_EQ(cleared["bet"].GetInt(), 1000);
    EXPECT_EQ(cleared["lastWin"].GetInt(), 0);
    EXPECT_TRUE(cleared["result"].IsNull());
    EXPECT_STREQ(cleared["message"].GetString(), "Tap Bet to increase bet amount");
  }
}

// A second tap on Deal while the cards just dealt still slide into place is
// no tap: it neither decides the hand before its two cards are seen nor
// clears the table before the third is. Once they rest Deal takes taps again.
TEST_F(MatakaTest, ADoubleTapOnDealIsOneTapWhileTheCardsAreDealt) {
  struct Case {
    const char* what;
    bool handStarted;  // two cards on the table before the double tap
    int stateAfter;
    bool thirdCard;
  };
  const Case cases[] = {
      {"on an empty table", false, MatakaScene::kTwoCards, false},
      {"with two cards dealt", true, MatakaScene::kDecided, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reopen(10000);
    engine::seedRandom(2);
    gametest::ScoreUpdates updates;
    if (c.handStarted) deal();
    const double before = credits();
    // No frame runs between the two taps. Were the second one accepted, the empty table would go
    // straight to kDecided and the two dealt cards straight on to kReady.
    tap(kDealX, kDealY);
    tap(kDealX, kDealY);
    frames(2);
    const auto doubled = state();
    EXPECT_EQ(doubled["state"].GetInt(), c.stateAfter);
    EXPECT_EQ(!doubled["cards"][2].IsNull(), c.thirdCard);
    EXPECT_EQ(doubled["handsLeft"].GetInt(), 7);
    const int32_t win = doubled["lastWin"].GetInt();
    // With a hand already started the stake was taken before `before` was read, so only the win
    // can move the credits; on an empty table the double tap costs a single stake of 1000.
    EXPECT_DOUBLE_EQ(credits(), c.handStarted ? before + win : before - 1000);
    EXPECT_DOUBLE_EQ(savedCredits(), credits());
    EXPECT_EQ(updates.count, c.handStarted ? 1 + (win > 0 ? 1 : 0) : 1);

    frames(30);
    tap(kDealX, kDealY);
    EXPECT_EQ(state()["state"].GetInt(), c.handStarted ? MatakaScene::kReady : MatakaScene::kDecided)
        << "the next tap, once the cards rest, plays on";
  }
}

TEST_F(MatakaTest, EightHandsAVisitThenDealLeaves) {
  gametest::ScoreUpdates updates;
  for (int hand = 0; hand < 8; ++hand) {
    SCOPED_TRACE(hand);
    // Each cleared table starts again at 1000, so one tap gives 2000 for every hand. Eight stakes
    // come to 16000, far below the million at hand, so no deal is refused.
    tap(kBetX, kBetY);  // 2000
    deal();
    const std::vector<int> two = deckIndicesOf(state()["cards"]);
    EXPECT_NE(two[0], two[1]);
    EXPECT_GT(std::abs(valueOf(two[0]) - valueOf(two[1])), 1) << "never equal, never neighbours";
    deal();
    EXPECT_NE(deckIndicesOf(state()["cards"])[2], -1) << "every started hand gets its third card";
    EXPECT_FALSE(leftTheGame());
    // The eighth hand stays on the table undisturbed, because with no hands left the next tap on
    // Deal leaves the screen instead of clearing it.
    if (hand < 7) deal();
  }
  EXPECT_EQ(state()["handsLeft"].GetInt(), 0);
  const int before = updates.count;
  tap(kDealX, kDealY);
  // A second tap before the frame runs must not pop again, or the root scene would go as well.
  tap(kDealX, kDealY);
  frames(1);
  EXPECT_TRUE(leftTheGame()) << "popped once, back to the screen below";
  EXPECT_EQ(updates.count, before + 1);
}

TEST_F(MatakaTest, BackLeavesAtAnyTimeAndAHandInProgressKeepsItsBet) {
  gametest::ScoreUpdates updates;
  deal();
  director()->getEventDispatcher()->keyReleased(engine::KeyCode::Back);
  frames(1);
  EXPECT_TRUE(leftTheGame());
  EXPECT_DOUBLE_EQ(credits(), 1'000'000 - 1000);
  // One update for the stake and one for leaving. The third card was not dealt and the 1000 is not
  // given back.
  EXPECT_EQ(updates.count, 2);
}

TEST_F(MatakaTest, TheResultPulsesForAsLongAsTheScreenLives) {
  // Finds the result label by its running action, since it may have no text yet. If no label is
  // animated, -1 falls outside both tolerances and the test fails.
  const auto scaleOfResult = [this] {
    for (const auto& child : game_->getChildren())
      if (child->getNumberOfRunningActions() > 0 && dynamic_cast<engine::Label*>(child.get())) return child->getScale();
    return -1.f;
  };
  frames(72);  // 1.2 s: fully shrunk
  EXPECT_NEAR(scaleOfResult(), 0.7f, 0.02f);
  frames(72);
  EXPECT_NEAR(scaleOfResult(), 1.0f, 0.02f);
}

TEST_F(MatakaTest, LongNumbersStayOnTheirPlate) {
  // Twelve digits after the prefix make a label wide enough to test the limits of 50 and 750.
  reopen(999'999'999'999);
  for (const auto& child : game_->getChildren()) {
    const auto* label = dynamic_cast<const engine::Label*>(child.get());
    if (!label || label->getString().rfind("Credits: ", 0) != 0) continue;
    const engine::Rect shown = screenRect(label);
    EXPECT_GE(shown.getMinX(), 50);
    EXPECT_LE(shown.getMaxX(), 750);
    return;
  }
  // Reached only when no child starts with "Credits: ", so a changed prefix cannot let the test
  // pass unchecked.
  ADD_FAILURE() << "no credits label";
}

TEST(BetweenCardsRules, DoublingStopsPastTheLimitAndStakesNeedCover) {
  EXPECT_EQ(bonus::nextBetweenCardsBet(64000), 128000);
  EXPECT_EQ(bonus::nextBetweenCardsBet(128000), 128000);
  // The limit is compared with the bet before doubling: 99999 is still below 128000, so the result
  // may go past it.
  EXPECT_EQ(bonus::nextBetweenCardsBet(99999), 199998);
  EXPECT_TRUE(bonus::creditsCover(1000, 1000));
  // Half a credit short is not rounded up, and a negative balance does not cover even a stake of
  // 0.
  EXPECT_FALSE(bonus::creditsCover(999.5, 1000));
  EXPECT_FALSE(bonus::creditsCover(-5, 0));
}

}  // namespace
