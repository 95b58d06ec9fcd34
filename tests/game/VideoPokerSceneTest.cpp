// The video poker screen played through the Director frame by frame, with
// taps where a player would tap.
#include "game/bonus/VideoPokerScene.h"

#include <gtest/gtest.h>

#include <rapidjson/stringbuffer.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Seams.h"
#include "engine/platform/NotificationCenter.h"
#include "game/bonus/CardGameRules.h"
#include "game/state/gameData.h"
#include "tests/game/support/CardTable.h"
#include "tests/game/support/ScreenFixture.h"

namespace {

using gametest::deckIndicesOf;
using gametest::stateOf;

// Centres of the controls in the screen's top-left, y-down units.
constexpr float kDealX = 664, kDealY = 1065;
constexpr float kBetX = 285, kBetMaxX = 461, kButtonsY = 1078;
constexpr float kHelpX = 637, kHelpY = 788;
constexpr float kCloseX = 737, kCloseY = 259;
// Positions run from 0 to 4, left to right, giving centres at 115, 255, 395, 535 and 675.
float cardX(int position) { return 115.f + 140.f * static_cast<float>(position); }
// A tap at this height hits the card itself and one at kHoldY the button below it; both toggle the
// hold of that position.
constexpr float kCardY = 360;
constexpr float kHoldY = 566;
// Five flips 0.25 s apart and the tick that finds none left, with a margin.
constexpr int kRevealFrames = 6 * 15 + 10;

// Whatever screen listened for the credits before the video poker opened.
class CreditsScreen : public GraphicsBase {
 public:
  bool init() override { return initBase(); }
  // Records each call as "kind:value", so notificationScore(3, "42") is kept as "3:42".
  void notificationScore(int kind, const std::string& value) override {
    calls.push_back(std::to_string(kind) + ":" + value);
  }
  std::vector<std::string> calls;
};

// Opens the video poker over a scene that stands for the slot machine, with 1000 credits and no
// hands played. Tests act through taps and frames and read the result from the screen's JSON
// state, so they depend on what the screen reports and not on its private members.
class VideoPokerTest : public gametest::ScreenFixture {
 protected:
  VideoPokerTest() {
    gametest::registerCardGamePictures();
    // A fixed seed makes the cards the same on each run. It acts on the engine as a whole, so the
    // destructor switches back to the system's random source.
    engine::seedRandom(41);
    gameData* data = gameData::getData();
    data->score = 1000;
    data->games = 0;
    data->card = 0;
    data->gametype = 0;
    auto root = engine::Scene::create();
    machine_ = engine::createNode<CreditsScreen>();
    root->addChild(machine_);
    run(root.get());
    // The listener must be in place before open(), because the video poker remembers whoever
    // listened before it and hands the role back on leaving.
    GraphicsBase::scoreCallBack = machine_.get();
    open();
  }
  ~VideoPokerTest() override {
    engine::useSystemRandom();
    GraphicsBase::scoreCallBack = nullptr;
  }

  // Also used to reopen the screen after a pop. The new screen is built before poker_ lets go of
  // the old one, so for a moment both exist. Holding it in poker_ keeps a popped screen alive for
  // checks.
  void open() {
    auto scene = VideoPokerScene::scene();
    poker_ = engine::Ptr<VideoPokerScene>(dynamic_cast<VideoPokerScene*>(scene->getChildren().front().get()));
    director()->pushScene(scene);
    frames(1);
  }
  rapidjson::Document state() const { return stateOf(*poker_); }
  // One deck index per position, with -1 for a card that is face down.
  std::vector<int> cards() const { return deckIndicesOf(state()["cards"]); }
  static double credits() { return gameData::getData()->score; }
  // The same button deals and draws, so the first call deals a hand and the next one draws for it.
  // The wait covers a full reveal of five cards.
  void deal() {
    tap(kDealX, kDealY);
    frames(kRevealFrames);
  }

  engine::Ptr<CreditsScreen> machine_;
  engine::Ptr<VideoPokerScene> poker_;
};

TEST_F(VideoPokerTest, OpensBetweenHandsWithBetTwentyAndEveryCardFaceDown) {
  const auto opened = state();
  EXPECT_STREQ(opened["screen"].GetString(), "VideoPokerScene");
  EXPECT_EQ(opened["bet"].GetInt(), 20);
  EXPECT_EQ(opened["phase"].GetInt(), 0);
  EXPECT_EQ(cards(), std::vector<int>(5, -1));
  EXPECT_TRUE(opened["result"].IsNull());
  EXPECT_STREQ(opened["rank"].GetString(), "[SUBMIT SCORE]");
  EXPECT_EQ(GraphicsBase::scoreCallBack, poker_.get()) << "the video poker shows the credits while it runs";
  EXPECT_EQ(VideoPokerScene::gameType, 1);
}

TEST_F(VideoPokerTest, AFullHandTakesTheBetRevealsHoldsDrawsAndPaysByTheTable) {
  // Counts from its construction on, so it is made before the tap that takes the bet.
  gametest::ScoreUpdates updates;
  tap(kDealX, kDealY);
  EXPECT_DOUBLE_EQ(credits(), 980) << "the bet is taken at the deal";
  EXPECT_EQ(updates.count, 1);
  EXPECT_EQ(state()["phase"].GetInt(), 1);
  // A flip takes 15 frames, so 16 is just past the first and well short of the second.
  frames(16);
  EXPECT_NE(cards()[0], -1) << "the first card is face up after a quarter second";
  EXPECT_EQ(cards()[4], -1) << "the others are revealed one at a time";
  frames(kRevealFrames);
  const std::vector<int> dealt = cards();
  EXPECT_EQ(std::set<int>(dealt.begin(), dealt.end()).size(), 5u);
  // Needed beside the set check: four open cards and one -1 would also make five different values.
  EXPECT_EQ(std::count(dealt.begin(), dealt.end(), -1), 0);

  tap(cardX(1), kCardY);  // the card itself
  tap(cardX(3), kHoldY);  // the hold button under it
  const auto holding = state();
  const std::vector<bool> held = {false, true, false, true, false};
  for (int p = 0; p < 5; ++p) EXPECT_EQ(holding["held"][p].GetBool(), held[static_cast<size_t>(p)]) << p;

  tap(kDealX, kDealY);  // the draw
  EXPECT_EQ(gameData::getData()->games, 1) << "a hand counts when it is drawn";
  frames(kRevealFrames);
  const auto drawn = state();
  const std::vector<int> final = deckIndicesOf(drawn["cards"]);
  EXPECT_EQ(final[1], dealt[1]);
  EXPECT_EQ(final[3], dealt[3]);
  // The three replaced cards are compared with the whole dealt hand, the discarded cards included,
  // not just with the two that were held.
  for (int p : {0, 2, 4}) {
    EXPECT_EQ(std::count(dealt.begin(), dealt.end(), final[static_cast<size_t>(p)]), 0)
        << "a draw never returns a discarded card or one on the table";
  }
  EXPECT_EQ(std::set<int>(final.begin(), final.end()).size(), 5u);

  // The expected result is worked out from the final cards with the same rules, so the test holds
  // whatever the seed deals. A pair at bet 20 pays 40 and leaves 980 + 40 = 1020; a losing hand
  // leaves 980.
  bonus::Hand hand{};
  for (size_t p = 0; p < 5; ++p) hand[p] = bonus::card::fromDeckIndex(final[p]);
  const bonus::Status status = bonus::classifyHand(hand, bonus::kAnyPair);
  const int32_t win = bonus::videoPokerWin(status, 20);
  EXPECT_EQ(drawn["phase"].GetInt(), 0);
  EXPECT_STREQ(drawn["result"].GetString(), std::string(bonus::handName(status)).c_str());
  EXPECT_EQ(drawn["lastWin"].GetInt(), win);
  EXPECT_DOUBLE_EQ(credits(), 980 + win);
  const auto texts = gametest::visibleTexts(*poker_);
  EXPECT_NE(std::find(texts.begin(), texts.end(), win > 0 ? "You Win" : "Try Again"), texts.end());
  EXPECT_EQ(updates.count, win > 0 ? 2 : 1) << "a win is announced to the machine too";
}

TEST_F(VideoPokerTest, HandsPlayedInARowNeverRepeatACardOfThePreviousHand) {
  // Starts as five -1, which no open card equals, so the first hand passes the comparison.
  std::vector<int> previous(5, -1);
  for (int hand = 0; hand < 12; ++hand) {
    deal();
    const std::vector<int> dealt = cards();
    ASSERT_EQ(std::set<int>(dealt.begin(), dealt.end()).size(), 5u);
    for (int index : dealt) ASSERT_EQ(std::count(previous.begin(), previous.end(), index), 0) << "hand " << hand;
    // Even hands hold one card and odd hands none, so both kinds of draw come before a new deal.
    // The held position changes: hands 0, 2, 4, 6 and 8 hold 0, 2, 4, 1 and 3.
    if (hand % 2 == 0) tap(cardX(hand % 5), kCardY);
    deal();
    previous = cards();
    // Twelve hands at bet 20 cost at most 240 of the 1000 credits, so no deal is refused for lack
    // of them.
    ASSERT_GE(credits(), 0);
  }
  EXPECT_EQ(gameData::getData()->games, 12);
}

TEST_F(VideoPokerTest, HoldingAllFiveShowsTheResultAtOnceAndStillCountsTheHand) {
  deal();
  const std::vector<int> dealt = cards();
  for (int p = 0; p < 5; ++p) tap(cardX(p), kCardY);
  tap(kDealX, kDealY);
  // The state is read right after the tap, without waiting for a reveal: with nothing to replace,
  // the hand is over at once.
  const auto result = state();
  EXPECT_FALSE(result["result"].IsNull()) << "no reveal when every card is held";
  EXPECT_EQ(deckIndicesOf(result["cards"]), dealt);
  EXPECT_EQ(gameData::getData()->games, 1);
  EXPECT_EQ(result["phase"].GetInt(), 0);
}

TEST_F(VideoPokerTest, BetStepsByTwentyAndWrapsBetMaxSetsOneHundredWithoutDealing) {
  std::vector<int> seen;
  for (int i = 0; i < 6; ++i) {
    tap(kBetX, kButtonsY);
    seen.push_back(state()["bet"].GetInt());
  }
  // The sixth tap shows that stepping goes on normally after the wrap from 100 to 20.
  EXPECT_EQ(seen, (std::vector<int>{40, 60, 80, 100, 20, 40}));
  tap(kBetMaxX, kButtonsY);
  const auto after = state();
  EXPECT_EQ(after["bet"].GetInt(), 100);
  EXPECT_EQ(after["phase"].GetInt(), 0);
  EXPECT_DOUBLE_EQ(credits(), 1000);
}

TEST_F(VideoPokerTest, BetButtonsAreOffFromTheDealUntilTheResult) {
  tap(kDealX, kDealY);
  // These two taps fall into the reveal; the one after the wait falls into the choice of holds, so
  // both stretches before the draw are covered.
  tap(kBetX, kButtonsY);
  tap(kBetMaxX, kButtonsY);
  EXPECT_EQ(state()["bet"].GetInt(), 20);
  frames(kRevealFrames);
  tap(kBetX, kButtonsY);
  EXPECT_EQ(state()["bet"].GetInt(), 20) << "holds are being chosen";
}

TEST_F(VideoPokerTest, ADealTheCreditsCannotCoverIsRefusedAndCreditsNeverGoNegative) {
  struct Case {
    double credits;
    bool betMax;
    bool dealt;
  };
  // The rows sit on the edges: 19 misses a bet of 20 by one, and 99.5 misses 100 by a fraction.
  // Exactly 20 and exactly 100 are accepted and leave 0 credits.
  const Case cases[] = {
      {0, false, false}, {19, false, false}, {20, false, true}, {99.5, true, false}, {100, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "credits " << c.credits << (c.betMax ? ", bet 100" : ", bet 20"));
    gameData::getData()->score = c.credits;
    // Reopening gives each row a table between hands with bet 20, since the row before may have
    // left a hand half revealed.
    director()->popScene();
    frames(1);
    open();
    // Made after open(), so that updates from leaving the previous screen are not counted.
    gametest::ScoreUpdates updates;
    if (c.betMax) tap(kBetMaxX, kButtonsY);
    tap(kDealX, kDealY);
    frames(2);
    const auto after = state();
    EXPECT_EQ(after["phase"].GetInt(), c.dealt ? 1 : 0);
    EXPECT_DOUBLE_EQ(credits(), c.dealt ? c.credits - (c.betMax ? 100 : 20) : c.credits);
    EXPECT_GE(credits(), 0);
    EXPECT_EQ(updates.count, c.dealt ? 1 : 0);
    const auto texts = gametest::visibleTexts(*poker_);
    // The refusal is shown exactly once, and not at all when the hand is dealt.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Credits are not sufficient"), c.dealt ? 0 : 1);
  }
}

TEST_F(VideoPokerTest, LeavingRestoresThePreviousCreditsListenerAndTellsTheMachine) {
  gametest::ScoreUpdates updates;
  tap(kDealX, kDealY);  // leave in the middle of the reveal
  frames(20);
  director()->getEventDispatcher()->keyReleased(engine::KeyCode::Back);
  // The second Back arrives before a frame has run, when the screen is already leaving. It must
  // not pop the machine's scene as well.
  director()->getEventDispatcher()->keyReleased(engine::KeyCode::Back);
  frames(2);
  EXPECT_EQ(director()->getRunningScene(), machine_->getParent()) << "popped once, back to the machine";
  EXPECT_EQ(GraphicsBase::scoreCallBack, machine_.get());
  EXPECT_EQ(updates.count, 2) << "the deal and the leaving";
  // poker_ still holds the screen here, so it was the leaving that removed the observer and not
  // the screen's destruction.
  EXPECT_EQ(engine::NotificationCenter::instance().observerCount("rankupdate"), 0u);
  // Later credit changes elsewhere reach the machine again.
  if (GraphicsBase* listener = GraphicsBase::scoreCallBack) listener->notificationScore(3, "42");
  EXPECT_EQ(machine_->calls, std::vector<std::string>{"3:42"});
}

TEST_F(VideoPokerTest, AScreenDroppedWithoutBackStillHandsTheListenerBack) {
  director()->popScene();
  frames(1);
  // After the pop poker_ holds the last reference, so this destroys the screen, and the listener
  // must be handed back even though Back was never pressed.
  poker_.reset();
  EXPECT_EQ(GraphicsBase::scoreCallBack, machine_.get());
}

TEST_F(VideoPokerTest, NoListenerBeforeMeansNoneAfter) {
  director()->popScene();
  frames(1);
  GraphicsBase::scoreCallBack = nullptr;
  open();
  // By now poker_ has let go of the earlier screen, so this also shows that its going does not
  // take the listener away from the new one.
  EXPECT_EQ(GraphicsBase::scoreCallBack, poker_.get());
  director()->getEventDispatcher()->keyReleased(engine::KeyCode::Back);
  frames(1);
  EXPECT_EQ(GraphicsBase::scoreCallBack, nullptr);
}

TEST_F(VideoPokerTest, RankAndCreditsNotificationsReachTheirLabels) {
  engine::NotificationCenter::instance().postText("rankupdate", "#12 of 3400");
  EXPECT_STREQ(state()["rank"].GetString(), "#12 of 3400");
  // Kinds 1 and 2 both write the rank text and kind 3 the credits.
  poker_->notificationScore(1, "");
  EXPECT_STREQ(state()["rank"].GetString(), "#12 of 3400") << "an empty rank text is ignored";
  poker_->notificationScore(2, "#7");
  EXPECT_STREQ(state()["rank"].GetString(), "#7");
  poker_->notificationScore(3, "777");
  frames(2);
  // A lambda called on the spot, gathering the texts of the bitmap font labels, which is where the
  // credits are drawn.
  const auto texts = [this] {
    std::vector<std::string> all;
    for (const auto& child : poker_->getChildren())
      if (const auto* digits = dynamic_cast<const engine::LabelBMFont*>(child.get()))
        all.push_back(digits->getString());
    return all;
  }();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "777"), texts.end());
}

TEST_F(VideoPokerTest, TheRulesDialogGatesTheButtonsUntilItIsClosed) {
  tap(kHelpX, kHelpY);
  EXPECT_STREQ(state()["dialog"].GetString(), "VideoHelpScene");
  tap(kDealX, kDealY);
  EXPECT_EQ(state()["phase"].GetInt(), 0) << "the table ignores taps under the dialog";
  tap(kCloseX, kCloseY);
  EXPECT_TRUE(state()["dialog"].IsNull());
  // The same tap deals once the dialog is closed, so the open dialog was what held it back before.
  tap(kDealX, kDealY);
  EXPECT_EQ(state()["phase"].GetInt(), 1);
}

TEST_F(VideoPokerTest, AStoredCardBackWithoutAPictureFallsBackToTheFirst) {
  // Designs 0 to 3 have pictures, numbered from 1: design 0 is cardback1.png and design 3 is
  // cardback4.png. Both 4 and -1 lie outside and must give cardback1.png.
  for (int design : {0, 3, 4, -1}) {
    // Set before the screen is reopened, because the backs are looked for on a newly built table.
    gameData::getData()->card = design;
    director()->popScene();
    frames(1);
    open();
    const std::string expected = "videopoker/cardback" + std::to_string(design >= 0 && design < 4 ? design + 1 : 1) +
                                 ".png";
    int backs = 0;
    // A std::function rather than auto, since the lambda has to call itself for the children.
    std::function<void(const engine::Node&)> count = [&](const engine::Node& node) {
      if (const auto* button = dynamic_cast<const engine::MenuItemImage*>(&node)) {
        // The picture is found through the button's own JSON description, searched for the file
        // name. Each button adds at most 1, however often the name occurs in it.
        rapidjson::StringBuffer text;
        engine::JsonWriter out(text);
        out.StartObject();
        button->describe(out);
        out.EndObject();
        backs += std::string(text.GetString()).find(expected) != std::string::npos;
      }
      for (const auto& child : node.getChildren()) count(*child);
    };
    count(*poker_);
    EXPECT_EQ(backs, 5) << "design " << design;
  }
}

TEST_F(VideoPokerTest, ALongCreditsNumberStaysInsideItsDisplay) {
  // The real bitmap font, so the digits have their true widths.
  for (const char* file : {"font.fnt", "font.png"}) {
    std::filesystem::create_directories(assetFolder() + "/fonts");
    std::filesystem::copy_file(std::string(ORNALY_SOURCE_DIR) + "/assets/fonts/" + file,
                               assetFolder() + "/fonts/" + file);
  }
  // Twelve digits, still far below the limit up to which a double holds whole numbers exactly, so
  // the text can be compared digit by digit.
  gameData::getData()->score = 999'999'999'999;
  director()->popScene();
  frames(1);
  open();
  frames(1);
  bool found = false;
  for (const auto& child : poker_->getChildren()) {
    const auto* digits = dynamic_cast<const engine::LabelBMFont*>(child.get());
    if (!digits || digits->getString() != "999999999999") continue;
    found = true;
    const engine::Rect shown = screenRect(digits);
    // Guards the two checks below: digits without a real width would fit the plate whatever the
    // screen did.
    EXPECT_GT(shown.size.width, 200) << "drawn with the real font";
    // The credits plate: 312 units wide from x = 454.
    EXPECT_GE(shown.getMinX(), 454);
    // The right edge of the plate is at 454 + 312 = 766.
    EXPECT_LE(shown.getMaxX(), 454 + 312);
  }
  EXPECT_TRUE(found);
}

TEST_F(VideoPokerTest, BackLeavesEvenWithTheRulesOpen) {
  tap(kHelpX, kHelpY);
  director()->getEventDispatcher()->keyReleased(engine::KeyCode::Back);
  // A single Back is enough: it leaves the video poker and does not just close the rules dialog.
  frames(1);
  EXPECT_EQ(director()->getRunningScene(), machine_->getParent());
}

TEST(VideoPokerRules, HandNamesAndWhatEachHandPays) {
  // Named hands run from 1 to 10, so 0 and 11 are the nearest values outside and give an empty
  // name.
  EXPECT_EQ(VideoPokerScene::getHandString(0), "");
  EXPECT_EQ(VideoPokerScene::getHandString(11), "");
  EXPECT_EQ(VideoPokerScene::getHandString(1), "High Card");
  EXPECT_EQ(VideoPokerScene::getHandString(10), "Royal Flush");
  // A win is the bet times the hand's factor: 250 x 100 for the royal flush, 2 x 20 for a pair and
  // nothing for a high card.
  EXPECT_EQ(bonus::videoPokerWin(bonus::RoyalFlush, 100), 25000);
  EXPECT_EQ(bonus::videoPokerWin(bonus::Pair, 20), 40);
  EXPECT_EQ(bonus::videoPokerWin(bonus::HighCard, 100), 0);
  EXPECT_EQ(bonus::nextVideoPokerBet(100), 20);
  EXPECT_EQ(bonus::nextVideoPokerBet(7), 20) << "a bet off the steps starts them again";
}

}  // namespace
