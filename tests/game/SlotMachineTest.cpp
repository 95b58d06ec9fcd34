// The machine screen's spin cycle, buttons and record handling.
#include <gtest/gtest.h>

#include "engine/core/Seams.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/NotificationCenter.h"
#include "game/slot/ReelStrips.h"
#include "game/state/gameData.h"
#include "tests/game/SlotMachineFixture.h"

namespace {

using gametest::SlotMachineFixture;

class SlotMachine : public SlotMachineFixture {};

// True as soon as one reel has not stopped, so a false result means that the whole grid is at
// rest.
bool anyTurning(const gameScene& machine) {
  for (const auto& row : machine.reelRows)
    for (const auto& reel : row)
      if (!reel->stopped) return true;
  return false;
}

TEST_F(SlotMachine, SetUpMendsADamagedRecordAndKeepsAValidOne) {
  struct Case {
    int bet, lines, skin, theme;
    int wantBet, wantLines, wantSkin, wantTheme;
  };
  const Case cases[] = {
      {3, 5, 2, 2, 3, 5, 2, 2},                                                         // valid: unchanged
      {8, 8, 3, 1, 8, 8, 3, 1},                                                         // limits are valid
      {9, 1, 1, 1, 8, 1, 1, 1},                                                         // bet 9 or more becomes 8
      {400, 1, 1, 1, 8, 1, 1, 1}, {0, 1, 1, 1, 1, 1, 1, 1},                             // bet below 1 becomes 1
      {-5, 1, 1, 1, 1, 1, 1, 1},  {1, 0, 1, 1, 1, 1, 1, 1},                             // lines outside 1..8 become 1
      {1, 9, 1, 1, 1, 1, 1, 1},   {1, -3, 1, 1, 1, 1, 1, 1}, {1, 1, 4, 3, 1, 1, 1, 1},  // skin above 3, theme 3 or more
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bet << " " << c.lines << " " << c.skin << " " << c.theme);
    gameData& record = *gameData::getData();
    record.bet = c.bet;
    record.lines = c.lines;
    record.skin = c.skin;
    record.theme = c.theme;
    // Building the machine corrects the shared record in place, which is why the reference taken
    // above shows the mended values.
    gameScene* m = startMachine();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(record.bet, c.wantBet);
    EXPECT_EQ(record.lines, c.wantLines);
    EXPECT_EQ(record.skin, c.wantSkin);
    EXPECT_EQ(record.theme, c.wantTheme);
    EXPECT_EQ(m->lineOverlays.size(), static_cast<size_t>(c.wantLines));
    // The display shows the whole stake, bet times lines: a bet of 3 on 5 lines reads 15, and a
    // damaged bet of 400 on one line reads 8.
    EXPECT_EQ(m->betDisplay->getString(), std::to_string(c.wantBet * c.wantLines));
    // Ends this machine before the next case builds its own; m must not be used from here on.
    director()->reset();
  }
}

TEST_F(SlotMachine, StartsAtRestWithEveryCounterAtItsStartingValue) {
  gameScene* m = startMachine();
  EXPECT_FALSE(m->spinning);
  EXPECT_FALSE(anyTurning(*m));
  EXPECT_EQ(m->freeSpins, 0);
  // The counter starts at one while the record's games start at zero, so after n evaluated spins
  // it reads n + 1.
  EXPECT_EQ(m->spinCounter, 1);
  EXPECT_EQ(m->bonusCountdown, 20);
  EXPECT_EQ(m->bannerTicks, 0);
  EXPECT_EQ(m->betLineIndex, -1);
  EXPECT_EQ(m->rankValue->getString(), "[POST SCORE]");
  EXPECT_EQ(m->creditsDisplay->getString(), "500");
  EXPECT_FALSE(m->spinCover->isVisible());
  for (const auto* hold : m->holdButtons) EXPECT_FALSE(hold->isVisible());
  EXPECT_EQ(wheelLayer::gamescene, m);
}

TEST_F(SlotMachine, ASpinTakesTheStakeTurnsAllReelsAndGivesTheControlsBack) {
  gameData::getData()->bet = 2;
  gameData::getData()->lines = 3;
  gameScene* m = startMachine();
  const auto atRest = m->shownSymbols().cells;

  tapSpin();
  EXPECT_TRUE(m->spinning);
  // 500 credits less a stake of 2 × 3. The record changes with the tap, while the credits display
  // is only checked after ten more frames.
  EXPECT_DOUBLE_EQ(gameData::getData()->score, 494);
  EXPECT_DOUBLE_EQ(gameData::getData()->games, 1);
  EXPECT_EQ(m->gamesDisplay->getString(), "1");
  EXPECT_FALSE(m->spinButton->isEnabled());
  EXPECT_FALSE(m->betButton->isEnabled());
  EXPECT_FALSE(m->singleLineButton->isEnabled());
  EXPECT_FALSE(m->cashOutButton->isEnabled());
  EXPECT_TRUE(m->spinCover->isVisible());
  EXPECT_TRUE(anyTurning(*m));
  frames(10);
  EXPECT_EQ(m->creditsDisplay->getString(), "494");

  // Together with the ten above this makes 74 frames, just short of the 75 that 1.25 s takes at
  // sixty frames a second; the three that follow carry the spin past its end and through the
  // evaluation.
  frames(64);
  EXPECT_TRUE(m->spinning) << "the reels turn for 1.25 s";
  frames(3);
  EXPECT_FALSE(anyTurning(*m));
  EXPECT_FALSE(m->spinning);
  EXPECT_EQ(m->spinCounter, 2);
  EXPECT_TRUE(m->spinButton->isEnabled());
  EXPECT_TRUE(m->betButton->isEnabled());
  EXPECT_FALSE(m->spinCover->isVisible());
  // The pure reels with the same draws show what the machine showed.
  engine::seedRandom(kSeed);
  // The model has to make its draws in the machine's order from the same seed: the build gives the
  // symbols at rest, and the spin after it gives the symbols shown at the end. An extra draw in
  // either one would shift the sequence and make the grids differ.
  slot::ReelSet model = slot::ReelSet::build();
  EXPECT_EQ(atRest, model.grid().cells);
  model.spin();
  EXPECT_EQ(m->shownSymbols().cells, model.grid().cells);
}

TEST_F(SlotMachine, AStakeAboveTheCreditsIsRefusedAndNothingChanges) {
  gameData::getData()->score = 7;
  // Eight lines at a bet of 1 cost 8 credits, one more than the 7 in the record.
  gameData::getData()->lines = 8;
  gameScene* m = startMachine();
  const auto before = m->shownSymbols().cells;
  tapSpin();
  frames(kSpinFrames);
  EXPECT_FALSE(m->spinning);
  EXPECT_DOUBLE_EQ(gameData::getData()->score, 7);
  EXPECT_DOUBLE_EQ(gameData::getData()->games, 0);
  EXPECT_EQ(m->spinCounter, 1);
  EXPECT_EQ(m->shownSymbols().cells, before);
  EXPECT_TRUE(m->spinButton->isEnabled());
  // Exactly the stake is still taken.
  gameData::getData()->score = 8;
  tapSpin();
  EXPECT_TRUE(m->spinning);
  EXPECT_DOUBLE_EQ(gameData::getData()->score, 0);
}

TEST_F(SlotMachine, TapsDuringASpinChangeNothing) {
  gameScene* m = startMachine();
  tapSpin();
  for (int i = 0; i < 5; ++i) {
    tapSpin();
    tapBet();
    tapLines();
    // Called directly as well, because the buttons are disabled during a spin and a tap would not
    // reach these handlers; their own check is what is tested here.
    m->spinCallback(nullptr);
    m->betCallback(nullptr);
    m->singleLineCallback(nullptr);
    m->backClicked();
    frames(3);
  }
  EXPECT_DOUBLE_EQ(gameData::getData()->score, 499);
  EXPECT_DOUBLE_EQ(gameData::getData()->games, 1);
  EXPECT_EQ(gameData::getData()->bet, 1);
  EXPECT_EQ(gameData::getData()->lines, 1);
  EXPECT_FALSE(director()->isEnding()) << "Back during a spin does nothing";
  frames(kSpinFrames);
  EXPECT_EQ(m->spinCounter, 2) << "one evaluation";
}

TEST_F(SlotMachine, BetAndLinesStepAndWrap) {
  struct Case {
    int bet, lines;
    bool tapBetButton;
    int wantBet, wantLines;
  };
  const Case cases[] = {
      {1, 1, true, 2, 1},  {7, 2, true, 8, 2},  {8, 8, true, 1, 8},
      {1, 1, false, 1, 2}, {3, 7, false, 3, 8}, {2, 8, false, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bet << " x " << c.lines << (c.tapBetButton ? " bet" : " lines"));
    gameData& record = *gameData::getData();
    record.bet = c.bet;
    record.lines = c.lines;
    gameScene* m = startMachine();
    // Clears what starting the machine may have logged, so the list below holds the tap's sound
    // alone.
    engine::Audio::getInstance()->clearHistory();
    c.tapBetButton ? tapBet() : tapLines();
    frames(11);
    EXPECT_EQ(record.bet, c.wantBet);
    EXPECT_EQ(record.lines, c.wantLines);
    EXPECT_EQ(m->betDisplay->getString(), std::to_string(c.wantBet * c.wantLines));
    EXPECT_EQ(m->linesDisplay->getString(), std::to_string(c.wantLines));
    EXPECT_EQ(m->lineOverlays.size(), static_cast<size_t>(c.wantLines));
    for (size_t i = 0; i < m->lineOverlays.size(); ++i)
      EXPECT_EQ(m->lineOverlays[i]->lineNumber, static_cast<int>(i + 1));
    EXPECT_EQ(effectsPlayed(), std::vector<std::string>{"sfx/bet.mp3"});
    // A line change is saved at once; a bet change waits for the next save.
    auto& store = engine::KeyValueStore::shared();
    // The default of -1 stands for a missing key: after a bet change the line count has not been
    // written at all.
    EXPECT_EQ(store.getInt("lines", -1), c.tapBetButton ? -1 : c.wantLines);
    // Otherwise a line count saved by this case would still be in the store when a later one
    // expects the key to be missing.
    store.erase("lines");
    director()->reset();
  }
}

TEST_F(SlotMachine, ADialogOverTheMachineBlocksEveryButtonBeneath) {
  gameScene* m = startMachine();
  auto dialog = engine::make<GraphicsBase>();
  // At 200 units wide the dialog cannot cover the three buttons, which stretch from x 226 to 756,
  // so the block does not depend on what lies beneath it.
  ASSERT_TRUE(dialog->initBase(200, 200));
  GraphicsBase::showDialogZoomed(m, dialog.get());
  tapSpin();
  tapBet();
  tapLines();
  m->spinCallback(nullptr);
  frames(kSpinFrames);
  EXPECT_FALSE(m->spinning);
  EXPECT_DOUBLE_EQ(gameData::getData()->score, 500);
  EXPECT_EQ(gameData::getData()->bet, 1);
  EXPECT_EQ(gameData::getData()->lines, 1);
  GraphicsBase::removeDialogZoomed(dialog.get());
  frames(30);
  tapSpin();
  EXPECT_TRUE(m->spinning);
}

TEST_F(SlotMachine, TheRecordIsSavedAsEverySpinStartsAndIsPaidAndOnBack) {
  gameScene* m = startMachine();
  auto& store = engine::KeyValueStore::shared();
  for (int spin = 1; spin <= 5; ++spin) {
    SCOPED_TRACE(spin);
    tapSpin();
    // The stake taken and the spin counted are stored with the spin in flight.
    EXPECT_EQ(store.getDouble("games", -1), spin);
    EXPECT_DOUBLE_EQ(store.getDouble("score", -1), gameData::getData()->score);
    EXPECT_TRUE(store.has("spinpending"));
    frames(kSpinFrames);
    // Paid and stored, the spin's entry gone with it.
    EXPECT_DOUBLE_EQ(store.getDouble("score", -1), gameData::getData()->score);
    EXPECT_FALSE(store.has("spinpending"));
  }
  EXPECT_EQ(m->spinCounter, 6);
  tapSpin();
  frames(kSpinFrames);
  // Changed in memory only, so finding 1234 in the store proves that Back saved the record.
  gameData::getData()->score = 1234;
  m->onKeyReleased(engine::KeyCode::Back, nullptr);
  EXPECT_DOUBLE_EQ(store.getDouble("score", -1), 1234);
  EXPECT_DOUBLE_EQ(store.getDouble("games", -1), 6);
  EXPECT_TRUE(director()->isEnding()) << "no exit screen registered: Back ends the run";
}

TEST_F(SlotMachine, RankAndCreditsNotificationsReachTheDisplays) {
  gameScene* m = startMachine();
  engine::NotificationCenter::instance().postText("rankupdate", "17");
  EXPECT_EQ(m->rankValue->getString(), "17");
  EXPECT_EQ(m->rankText, "17");
  engine::NotificationCenter::instance().postText("rankupdate", "");
  EXPECT_EQ(m->rankValue->getString(), "17") << "an empty rank keeps the last one";
  // The first argument picks the display: 2 is the rank and 3 the credits, while 4 leaves the rank
  // alone.
  m->notificationScore(2, "3");
  EXPECT_EQ(m->rankValue->getString(), "3");
  GraphicsBase::scoreCallBack->notificationScore(3, "777");
  EXPECT_EQ(m->creditsDisplay->getString(), "777");
  m->notificationScore(4, "9");
  EXPECT_EQ(m->rankValue->getString(), "3");
  gameData::getData()->score = 4242;
  // No text is sent with this one, so the display has to take the number from the record.
  engine::NotificationCenter::instance().post("scoreupdate", nullptr);
  EXPECT_EQ(m->creditsDisplay->getString(), "4242");
}

TEST_F(SlotMachine, TheFirstMachineOfTheRunAsksForTheRank) {
  int asked = 0;
  machineScreens().fetchRank = [&] { ++asked; };
  startMachine();
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(gameScene::isFirst);
  // isFirst is static and stays false when the machine goes, so the second machine does not ask
  // again. The fixture's constructor sets it back for the next test.
  director()->reset();
  startMachine();
  EXPECT_EQ(asked, 1);
}

TEST_F(SlotMachine, MenuButtonsOpenWhatTheGameRegistered) {
  int pushed = 0;
  machineScreens().leaderboard = [&] {
    ++pushed;
    return engine::Scene::create();
  };
  startMachine();
  tap(600, 817);  // the leaderboard hotspot
  frames(2);
  EXPECT_EQ(pushed, 1);
  // The registered scene has no children, so a count of one would mean that it is not the scene
  // running.
  EXPECT_NE(director()->getRunningScene()->getChildrenCount(), 1u);
  tap(690, 817);  // help: nothing registered, only the click
  EXPECT_EQ(effectsPlayed().back(), "sfx/menu_option.mp3");
}

}  // namespace
