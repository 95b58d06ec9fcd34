// The bonus hub over the slot machine: when its countdown opens it, what its
// icons and close controls do, and the games' way back to the machine.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Seams.h"
#include "game/state/gameData.h"
#include "game/ui/LabelFit.h"
#include "tests/game/BonusFixture.h"

namespace gametest {
namespace {

// Holds the gift box back before the machine starts, so that its dialog does not turn up where the
// tests expect the hub.
class BonusHub : public BonusFixture {
 protected:
  void SetUp() override {
    holdGiftBack();
    ASSERT_NE(startMachine(), nullptr);
  }
  // A game scene that counts how often it was made.
  BonusScene::GameFactory countingGame(int& made) {
    // The factory keeps a reference to the counter, so `made` has to outlive every use of it. The
    // scene gets a layer because the hub refuses to start an empty one.
    return [&made]() {
      ++made;
      auto scene = engine::Scene::create();
      scene->addChild(engine::Layer::create());
      return scene;
    };
  }
  static double storedCredits() {
    // Loads into a record of its own, which leaves the shared one in memory untouched for
    // comparison.
    gameData saved;
    saved.load();
    return saved.score;
  }
};

TEST_F(BonusHub, TheCountdownOffersItOnTheTwentyFirstEvaluationThenEveryTwentyToTwentySix) {
  // Across seeded runs, each on a new machine screen (which restarts the count).
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    engine::seedRandom(seed);
    ASSERT_NE(startMachine(), nullptr);
    std::vector<int> offers;
    for (int evaluation = 1; evaluation <= 150; ++evaluation) {
      evaluate();
      if (BonusScene* hub = dialogOf<BonusScene>()) {
        offers.push_back(evaluation);
        // The hub is closed and given time to go before the next evaluation; left open, it would
        // be found again and counted as another offer.
        frames(kZoomFrames);
        hub->close1Callback(nullptr);
        frames(kZoomFrames);
        ASSERT_EQ(dialogOf<BonusScene>(), nullptr);
      }
    }
    // Even with the longest gaps the offers fall on 21, 47, 73, 99 and 125, so 150 evaluations are
    // enough for five.
    ASSERT_GE(offers.size(), 5u) << seed;
    EXPECT_EQ(offers[0], 21) << seed;
    for (size_t i = 1; i < offers.size(); ++i) {
      EXPECT_GE(offers[i] - offers[i - 1], 20) << seed;
      EXPECT_LE(offers[i] - offers[i - 1], 26) << seed;
    }
  }
}

// The gaps are one longer than with the hub on, 21 to 27 instead of 20 to 26, because the
// evaluation that renews the count does not also take a step off it.
TEST_F(BonusHub, WithBonusGamesOffItIsNeverOfferedAndTheCountRenewsWithoutTheStep) {
  gameData::getData()->bonus = false;
  ASSERT_NE(startMachine(), nullptr);
  // The evaluations that find the count at 0: each would have offered the hub.
  std::vector<int> due;
  for (int evaluation = 1; evaluation <= 160; ++evaluation) {
    // Read before evaluate(), which renews a count of 0 and would hide that it was due.
    if (machine()->bonusCountdown == 0) due.push_back(evaluation);
    evaluate();
    EXPECT_EQ(dialogOf<BonusScene>(), nullptr) << evaluation;
  }
  ASSERT_GE(due.size(), 5u);
  EXPECT_EQ(due[0], 21);
  for (size_t i = 1; i < due.size(); ++i) {
    EXPECT_GE(due[i] - due[i - 1], 21);
    EXPECT_LE(due[i] - due[i - 1], 27);
  }
  // Turned on again, the next evaluation that finds the count at 0 opens it.
  gameData::getData()->bonus = true;
  while (machine()->bonusCountdown != 0) evaluate();
  // Reaching 0 opens nothing by itself; it takes the following evaluation, which finds the 0.
  EXPECT_EQ(dialogOf<BonusScene>(), nullptr);
  evaluate();
  EXPECT_NE(dialogOf<BonusScene>(), nullptr);
}

TEST_F(BonusHub, ItShowsThreeIconsInOneRowAndTheMessage) {
  BonusScene* hub = openHub();
  ASSERT_NE(hub, nullptr);
  ASSERT_EQ(hub->items.size(), 3u);
  const char* const titles[3] = {"Video Poker", "Wheel Of Fortune", "Big Bet"};
  const char* const images[3] = {"bonus/iconvideopoker.png", "bonus/wheelicon.png", "bonus/bigbet.png"};
  for (int kind = 0; kind < 3; ++kind) {
    EXPECT_EQ(hub->items[static_cast<size_t>(kind)]->title, titles[kind]);
    EXPECT_EQ(hub->items[static_cast<size_t>(kind)]->image, images[kind]);
    EXPECT_EQ(hub->items[static_cast<size_t>(kind)]->kind, kind);
  }
  EXPECT_TRUE(machine()->dialogOpen);
  EXPECT_EQ(hub->dialogOwner, machine());
  // One row: icons twice their size, 200 apart, under the message.
  std::vector<engine::Rect> icons(3);
  // The icons sit one level down, inside a child of the hub, and are told apart by tags 0 to 2. An
  // icon that is not found leaves an empty rectangle, which fails the position checks below.
  for (const auto& child : hub->getChildren())
    for (const auto& item : child->getChildren())
      if (auto* button = dynamic_cast<engine::MenuItemImage*>(item.get());
          button && button->getTag() >= 0 && button->getTag() < 3)
        icons[static_cast<size_t>(button->getTag())] = screenRect(button);
  for (int kind = 0; kind < 3; ++kind) {
    const engine::Rect& icon = icons[static_cast<size_t>(kind)];
    EXPECT_NEAR(icon.getMidX(), hubIconX(kind), 0.5) << kind;
    EXPECT_NEAR(icon.getMidY(), kHubIconY, 0.5) << kind;
    // The pictures are 80 wide, so twice their size is 160.
    EXPECT_NEAR(icon.size.width, 160, 0.5) << kind;
  }
}

TEST_F(BonusHub, EveryCaptionFitsItsBoxOnOneLineUnderItsIcon) {
  BonusScene* hub = openHub();
  ASSERT_NE(hub, nullptr);
  // Counted because the loop would pass without checking anything if no label matched.
  int captions = 0;
  for (const auto& child : hub->getChildren()) {
    auto* label = dynamic_cast<engine::Label*>(child.get());
    // Captions are recognised by their 200-wide box, the same width as the step between two icons.
    if (!label || label->getDimensions().width != 200) continue;
    ++captions;
    EXPECT_LE(singleLineWidth(*label), 200.f) << label->getString();
    EXPECT_NEAR(screenRect(label).getMidY(), 499, 0.5) << label->getString();
  }
  EXPECT_EQ(captions, 3);
}

// Each way out has to leave the machine as it was: no game made, no scene pushed, the credits
// unchanged in memory and in the store, and the controls working. The back key matters most for
// the ending check, since it must close the hub and not the application.
TEST_F(BonusHub, EitherCloseControlDeclinesWithoutPayingAndGivesTheMachineBack) {
  struct Way {
    const char* name;
    // A plain function pointer is enough: the tap helpers are static and the lambda for the back
    // key captures nothing.
    void (*close)();
  };
  const Way ways[] = {
      {"close button", &BonusFixture::tapHubClose},
      {"corner close", &BonusFixture::tapHubCorner},
      {"back key", [] { director()->getEventDispatcher()->keyReleased(engine::KeyCode::Back); }},
  };
  for (const Way& way : ways) {
    BonusScene* hub = openHub();
    ASSERT_NE(hub, nullptr) << way.name;
    int made = 0;
    // All games are swapped for counting ones, so one started by mistake shows up in `made`.
    for (auto& game : hub->games) game = countingGame(made);
    // Saved first so that memory and store agree; otherwise the stored credits could differ for
    // reasons unrelated to closing.
    gameData::getData()->save();
    const double credits = gameData::getData()->score;
    const size_t scenes = director()->getSceneCount();
    way.close();
    frames(kZoomFrames);
    EXPECT_EQ(made, 0) << way.name;
    EXPECT_EQ(director()->getSceneCount(), scenes) << way.name;
    EXPECT_FALSE(director()->isEnding()) << way.name;
    EXPECT_EQ(dialogOf<BonusScene>(), nullptr) << way.name;
    EXPECT_FALSE(machine()->dialogOpen) << way.name;
    EXPECT_DOUBLE_EQ(gameData::getData()->score, credits) << way.name;
    EXPECT_DOUBLE_EQ(storedCredits(), credits) << way.name;
    // The machine's own controls answer again.
    tapSpin();
    frames(1);
    EXPECT_TRUE(machine()->spinning) << way.name;
    // Lets the spin run out, because the next way opens the hub on the same machine.
    frames(kSpinFrames);
  }
}

TEST_F(BonusHub, AnIconStartsExactlyOneGameAndTheHubClosesAtOnce) {
  for (int kind = 0; kind < BonusScene::kGameCount; ++kind) {
    BonusScene* hub = openHub();
    ASSERT_NE(hub, nullptr);
    // One counter for each game, so that starting the wrong game is told apart from starting the
    // right one twice.
    std::array<int, BonusScene::kGameCount> made{};
    for (int k = 0; k < BonusScene::kGameCount; ++k)
      hub->games[static_cast<size_t>(k)] = countingGame(made[static_cast<size_t>(k)]);
    tap(hubIconX(kind), kHubIconY);
    // Taps while it zooms out start nothing more.
    frames(2);
    EXPECT_TRUE(hub->isClosing());
    for (int k = 0; k < BonusScene::kGameCount; ++k) {
      auto icon = engine::Node::create();
      icon->setTag(k);
      // Calls the handler directly with stand-alone tagged nodes, past all hit testing. The hub
      // itself therefore has to refuse while it is closing; blocking touches would not be enough.
      hub->plaBonusCallback(icon.get());
    }
    tap(hubIconX(kind), kHubIconY);
    tap(hubIconX((kind + 1) % 3), kHubIconY);
    frames(kZoomFrames);
    for (int k = 0; k < BonusScene::kGameCount; ++k) EXPECT_EQ(made[static_cast<size_t>(k)], k == kind ? 1 : 0) << kind;
    // The machine's scene and one game above it; a second start would make it three.
    EXPECT_EQ(director()->getSceneCount(), 2u) << kind;
    EXPECT_FALSE(machine()->dialogOpen) << kind;
    director()->popScene();
    frames(2);
    // Back on the machine, without the hub on show, and soon without it at all.
    EXPECT_EQ(runningScreen<gameScene>(), machine()) << kind;
    EXPECT_EQ(dialogOf<BonusScene>(), nullptr) << kind;
    for (const auto& child : machine()->getChildren())
      if (auto* left = dynamic_cast<BonusScene*>(child.get())) {
        // Two frames after the return the hub may still be a child of the machine, finishing its
        // way out, but it must not be seen. After the zoom's frames below it has to be gone
        // altogether.
        EXPECT_FALSE(left->isEffectivelyVisible()) << kind;
      }
    frames(kZoomFrames);
    for (const auto& child : machine()->getChildren())
      EXPECT_EQ(dynamic_cast<BonusScene*>(child.get()), nullptr) << kind;
  }
}

// Covers the three ways a factory can fail: it is not set, it returns a null scene, or it returns
// a scene without a layer. In each the scene count stays at 1 and the hub closes as if declined.
TEST_F(BonusHub, AGameThatCannotBeBuiltStartsNothingAndTheHubJustCloses) {
  struct Broken {
    const char* name;
    BonusScene::GameFactory factory;
  };
  const Broken broken[] = {
      {"no factory", BonusScene::GameFactory{}},
      {"no scene", [] { return engine::Ptr<engine::Scene>(); }},
      {"an empty scene", [] { return engine::Scene::create(); }},
  };
  for (const Broken& b : broken) {
    BonusScene* hub = openHub();
    ASSERT_NE(hub, nullptr) << b.name;
    // Only the game whose icon is tapped next is replaced.
    hub->games[BonusScene::kVideoPoker] = b.factory;
    tap(hubIconX(BonusScene::kVideoPoker), kHubIconY);
    frames(kZoomFrames);
    EXPECT_EQ(director()->getSceneCount(), 1u) << b.name;
    EXPECT_EQ(runningScreen<gameScene>(), machine()) << b.name;
    EXPECT_EQ(dialogOf<BonusScene>(), nullptr) << b.name;
    EXPECT_FALSE(machine()->dialogOpen) << b.name;
  }
}

TEST_F(BonusHub, TheWheelEnteredFromTheHubReturnsToTheMachineWithTheCreditsShown) {
  gameData& record = *gameData::getData();
  record.wheelspin = 0;
  BonusScene* hub = openHub();
  ASSERT_NE(hub, nullptr);
  const double before = record.score;
  // Seeded after the hub is open, since the evaluation that opens it can draw random numbers
  // itself. The wheel's first draw then gives segment 6, which pays 1200.
  seedForSegments({6});
  tap(hubIconX(BonusScene::kWheelOfFortune), kHubIconY);
  frames(2);
  FortuneWheelScene* wheel = runningScreen<FortuneWheelScene>();
  ASSERT_NE(wheel, nullptr);
  EXPECT_EQ(director()->getSceneCount(), 2u);
  tapWheelSpin();
  // The wheel has to come to rest before the credits are compared and its close control is tapped.
  frames(kTurnFrames);
  EXPECT_DOUBLE_EQ(record.score, before + 1200);
  tapWheelClose();
  frames(2);
  ASSERT_EQ(runningScreen<gameScene>(), machine());
  // The credits are a double, so they are cut to a whole number to match the display, which shows
  // no decimals.
  EXPECT_EQ(machine()->creditsDisplay->getString(), std::to_string(static_cast<long long>(before + 1200)));
  EXPECT_EQ(dialogOf<BonusScene>(), nullptr);
  EXPECT_FALSE(machine()->dialogOpen);
}

}  // namespace
}  // namespace gametest
