// The machine's win cycle on screen: what an evaluation pays and shows, the
// blinking lines, the jackpot and its banner, free spins, holds, nudges and
// the events tied to the spin counter.
#include <gtest/gtest.h>

#include <array>

#include "engine/platform/KeyValueStore.h"
#include "game/slot/ReelStrips.h"
#include "game/state/gameData.h"
#include "tests/game/SlotMachineFixture.h"

namespace {

using gametest::SlotMachineFixture;
using Rows = std::array<std::array<int, 3>, 3>;  // top row first

// No line of these pays: rows, diagonals and columns all mixed.
constexpr Rows kLosing = {{{9, 8, 7}, {5, 3, 1}, {2, 7, 9}}};

// Lets a test choose the nine symbols and judge them directly, without a spin. No stake is taken
// that way and no game is counted, so changes in the score come from the evaluation alone.
class SlotWinCycle : public SlotMachineFixture {
 protected:
  void show(const Rows& rows) const {
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) showSymbol(r, c, rows[static_cast<size_t>(r)][static_cast<size_t>(c)]);
  }
  // The end of a spin as the reels would bring it: the symbols, then FindWin.
  void evaluate(const Rows& rows) {
    // The symbols must be in place before FindWin, which judges what the reels show at that
    // moment.
    show(rows);
    machine()->FindWin(0);
  }
  // The number of shapes tells the states of an overlay apart: 2 at rest, 3 more for the drawn
  // line and 4 more for each framed cell.
  static size_t shapes(const SelectLineScene& overlay) { return overlay.drawing->shapeCount(); }
  // Path and two tabs; tabs only; each framed cell adds four sides.
  static constexpr size_t kFullLine = 3, kResting = 2, kFramedCell = 4;
};

TEST_F(SlotWinCycle, ALineWinPaysTimesTheBetRollsUpAndBlinksItsLine) {
  gameData::getData()->bet = 2;
  gameScene* m = startMachine();
  // The middle row 6, 3, 6 pays 5 for each unit of the bet, so bet 2 gives 10 and the score goes
  // from 500 to 510. The other two rows pay nothing, and they are not played here anyway.
  evaluate({{{9, 8, 7}, {6, 3, 6}, {2, 7, 9}}});
  EXPECT_DOUBLE_EQ(gameData::getData()->score, 510);
  EXPECT_EQ(m->lastWin, 10);
  EXPECT_EQ(m->winDisplay->getString(), "10");
  EXPECT_EQ(m->winLines, std::vector<int>{1});
  const SelectLineScene& line = *m->lineOverlays[0];
  EXPECT_TRUE(line.isWinning);
  // Cells are counted by column from 0; the 3 in the middle takes no part in the win and gets no
  // frame.
  EXPECT_EQ(line.winningCells, (std::vector<int>{0, 2}));
  EXPECT_EQ(effectsPlayed(), std::vector<std::string>{"sfx/bonus_hole.mp3"});
  EXPECT_EQ(m->wonLastSpin, 1);

  frames(10);
  EXPECT_EQ(m->creditsDisplay->getString(), "510");
  // Presented half a second after the evaluation: drawn and framed, then
  // every 0.1 s drawn again (on top, framed) or rested, three blinks, and
  // at last drawn without frames until the next spin.
  std::vector<size_t> seen{shapes(line)};
  // A count is noted when it differs from the one before, so this checks the order of the phases
  // and not how long each lasts. The 90 frames are 1.5 s, enough for the half second of waiting
  // and the blinks.
  for (int frame = 0; frame < 90; ++frame) {
    frames(1);
    if (shapes(line) != seen.back()) seen.push_back(shapes(line));
  }
  // This is 3 + 2 * 4 = 11, so the counts run 2, 13, 24, 2, 13, 2, 13, 2, 5. The 24 comes from the
  // first blink, which draws on top of what is already there instead of clearing it.
  const size_t framed = kFullLine + 2 * kFramedCell;
  EXPECT_EQ(seen, (std::vector<size_t>{kResting, kResting + framed, kResting + 2 * framed, kResting, kResting + framed,
                                       kResting, kResting + framed, kResting, kResting + kFullLine}));
  // The next spin must put the overlay back to its tabs and forget the winning cells, or the old
  // win would stay on screen while the reels turn.
  tapSpin();
  EXPECT_EQ(shapes(line), kResting);
  EXPECT_TRUE(line.winningCells.empty());
}

TEST_F(SlotWinCycle, OnlyPlayedLinesPayAndTwoWinningLinesPayBoth) {
  // Line 1 (middle row) pays 25, line 4 (top-left diagonal) pays 50.
  const Rows rows = {{{8, 5, 3}, {9, 8, 9}, {1, 2, 8}}};
  struct Case {
    int lines;
    int wantWin;
    std::vector<int> wantLines;
  };
  for (const Case& c : {Case{1, 0, {}}, Case{3, 0, {}}, Case{4, 50, {4}}, Case{8, 50, {4}}}) {
    SCOPED_TRACE(c.lines);
    gameData::getData()->lines = c.lines;
    gameScene* m = startMachine();
    evaluate(rows);
    EXPECT_EQ(m->lastWin, c.wantWin);
    EXPECT_EQ(m->winLines, c.wantLines);
    // Each case needs a machine built with its own number of lines, so the scene of the previous
    // one is dropped first.
    director()->reset();
  }
  gameData::getData()->lines = 4;
  gameScene* m = startMachine();
  evaluate({{{8, 8, 8}, {9, 9, 9}, {1, 2, 7}}});
  EXPECT_EQ(m->lastWin, 25 + 50);
  EXPECT_EQ(m->winLines, (std::vector<int>{1, 3}));
}

TEST_F(SlotWinCycle, ThreeJackpotSymbolsPayTheProgressiveWithTheStarBurst) {
  gameData::getData()->bet = 2;
  gameScene* m = startMachine();
  // Set after the start, because starting the machine overwrites this static value from the store.
  // The win is then (1500 + 100) * 2 = 3200: the base of 1500 plus the grown part, times the bet.
  gameScene::ProgressiveJackpot = 100;
  evaluate({{{9, 8, 7}, {0, 0, 0}, {2, 7, 9}}});
  EXPECT_DOUBLE_EQ(gameData::getData()->score, 500 + 3200);
  EXPECT_EQ(m->lastWin, 3200);
  EXPECT_FLOAT_EQ(gameScene::ProgressiveJackpot, 0) << "paid, and no growth on this spin";
  EXPECT_TRUE(m->jackpotWon);
  EXPECT_TRUE(m->jackpotSign->isVisible());
  // With the grown part back at 0 the banner falls to the base of 1500.
  EXPECT_EQ(m->jackpotBanner->getString(), "PROGRESSIVE JACKPOT    1500");
  EXPECT_EQ(effectsPlayed(), std::vector<std::string>{"sfx/coinso2.wav"});
  ASSERT_NE(m->burstCountLabel, nullptr);
  EXPECT_EQ(m->burstTarget, 3200);
  // The count in the burst must reach its target within these 30 frames, half a second.
  frames(30);
  EXPECT_EQ(m->burstCountLabel->getString(), "3200");
  // The sign flashes eight times over 1.2 s and ends visible.
  frames(80);
  // 1.2 s are 72 frames, and 30 + 80 = 110 have passed since the evaluation, so the flashing is
  // over and its counter is back at 0.
  EXPECT_TRUE(m->jackpotSign->isVisible());
  EXPECT_EQ(m->flashCount, 0);
}

TEST_F(SlotWinCycle, TheJackpotGrowsOnEveryEvaluationAndTheBannerFollows) {
  gameData::getData()->lines = 8;
  gameData::getData()->bet = 3;
  gameScene* m = startMachine();
  // Read after the start, which may have changed it; each pass then measures growth from the
  // previous value.
  float last = gameScene::ProgressiveJackpot;
  for (int i = 0; i < 5; ++i) {
    evaluate(kLosing);
    // The growth is the stake divided by 17 plus a drawn part from 0 to 9. With 8 lines at bet 3
    // that is 24 / 17, about 1.41, up to about 10.41. The 1e-4 allows for float rounding.
    EXPECT_GE(gameScene::ProgressiveJackpot - last, 24.0f / 17.0f - 1e-4f);
    EXPECT_LE(gameScene::ProgressiveJackpot - last, 24.0f / 17.0f + 9 + 1e-4f);
    last = gameScene::ProgressiveJackpot;
    char text[64];
    // The banner shows the grown part on top of 1500, rounded to a whole number.
    std::snprintf(text, sizeof text, "PROGRESSIVE JACKPOT    %.0f", last + 1500.0);
    EXPECT_EQ(m->jackpotBanner->getString(), text);
  }
}

TEST_F(SlotWinCycle, FreeSpinsAreWonShownAndSpentInsteadOfTheStake) {
  gameData::getData()->bet = 4;
  gameScene* m = startMachine();
  // Two 4s at the start of the middle row give one free spin. The line still counts as a winning
  // line although it pays no credits.
  evaluate({{{9, 8, 7}, {4, 4, 6}, {2, 7, 9}}});
  EXPECT_EQ(m->freeSpins, 1);
  EXPECT_EQ(m->lastWin, 0) << "the pair gives a spin, not credits";
  EXPECT_EQ(m->winLines, std::vector<int>{1});
  // While free spins are left, their count takes the place of the rank, and the banner is hidden
  // so that the two do not overlap.
  EXPECT_EQ(m->rankTitle->getString(), "FREE SPINS");
  EXPECT_EQ(m->rankValue->getString(), "1");
  EXPECT_TRUE(m->freeSpinsSign->isVisible());
  EXPECT_FALSE(m->jackpotBanner->isVisible());
  EXPECT_EQ(effectsPlayed(), std::vector<std::string>{"sfx/coinso2.wav"});
  // Bet and lines wait until the free spins are played.
  EXPECT_FALSE(m->betButton->isEnabled());
  // The taps go to switched-off buttons; bet and lines must stay as they were, since a free spin
  // is played at the stake that won it.
  tapBet();
  tapLines();
  EXPECT_EQ(gameData::getData()->bet, 4);
  EXPECT_EQ(gameData::getData()->lines, 1);

  m->freeSpins = 3;
  for (int left = 2; left >= 0; --left) {
    SCOPED_TRACE(left);
    tapSpin();
    // Read right after the tap, before any win can come in: the score has not moved and the count
    // has already gone down by one.
    EXPECT_DOUBLE_EQ(gameData::getData()->score, 500);
    EXPECT_EQ(m->freeSpins, left);
    EXPECT_EQ(m->rankTitle->getString(), left == 0 ? "MY RANK" : "FREE SPINS");
    EXPECT_EQ(m->rankValue->getString(), left == 0 ? "[POST SCORE]" : std::to_string(left));
    frames(kSpinFrames);
    m->freeSpins = left;  // whatever the draws gave, keep counting down
  }
  // Free spins count as games although they cost nothing.
  EXPECT_DOUBLE_EQ(gameData::getData()->games, 3);
  EXPECT_TRUE(m->betButton->isEnabled());
  // Taken afresh because the free spins may have won something. The next spin costs 4 again: bet 4
  // on one line.
  const double before = gameData::getData()->score;
  tapSpin();
  EXPECT_DOUBLE_EQ(gameData::getData()->score, before - 4);
}

TEST_F(SlotWinCycle, AHoldIsOfferedAfterTheFifthEvaluationAndKeepsItsReel) {
  gameScene* m = startMachine();
  // The hold offer appears when an evaluation moves the counter from 5 to 6. Setting the counter
  // saves playing the spins before it.
  m->spinCounter = 5;
  evaluate(kLosing);
  ASSERT_EQ(m->spinCounter, 6);
  for (const auto* hold : m->holdButtons) {
    EXPECT_TRUE(hold->isVisible());
    // The tag holds what a button offers, and the same three buttons serve for holds and nudges,
    // so being visible is not enough to tell which it is.
    EXPECT_EQ(hold->getTag(), slot::kHoldOffered);
  }
  // tapHold counts from 1 and holdButtons from 0, so this taps holdButtons[1], the middle reel
  // column.
  tapHold(2);
  EXPECT_EQ(m->holdButtons[1]->getTag(), slot::kHeld);
  EXPECT_TRUE(m->holdButtons[1]->isVisible());
  EXPECT_FALSE(m->holdButtons[0]->isVisible());
  EXPECT_FALSE(m->holdButtons[2]->isVisible());
  tapHold(2);  // a held button does nothing
  EXPECT_EQ(m->holdButtons[1]->getTag(), slot::kHeld);

  const int kept = m->shownSymbols().at(1, 1);
  const int keptIndex = m->reelRows[1][1]->shownIndex;
  tapSpin();
  // Looked at while the other reels turn. A held reel that did spin would show up here even if it
  // happened to land on the same symbol.
  EXPECT_TRUE(m->reelRows[1][1]->stopped);
  EXPECT_FALSE(m->reelRows[1][0]->stopped);
  EXPECT_TRUE(m->holdButtons[1]->isVisible());
  frames(kSpinFrames);
  EXPECT_EQ(m->shownSymbols().at(1, 1), kept);
  EXPECT_EQ(m->reelRows[1][1]->shownIndex, keptIndex);
  // The hold lasts for one spin: the evaluation at its end hides the buttons and sets their tags
  // back.
  EXPECT_EQ(m->spinCounter, 7);
  for (const auto* hold : m->holdButtons) {
    EXPECT_FALSE(hold->isVisible());
    EXPECT_EQ(hold->getTag(), slot::kHoldOffered);
  }
}

TEST_F(SlotWinCycle, ANudgeAfterALosingSpinMovesOneReelOneItemAndEvaluatesAgainForFree) {
  gameData::getData()->bet = 2;
  gameScene* m = startMachine();
  // A nudge is offered when the counter goes from 2 to 3 and the evaluation did not win.
  m->spinCounter = 2;
  evaluate(kLosing);
  ASSERT_EQ(m->spinCounter, 3);
  for (const auto* hold : m->holdButtons) EXPECT_EQ(hold->getTag(), slot::kNudgeOffered);
  // Taken after the first evaluation, so the checks below see just what the nudge changes.
  const double credits = gameData::getData()->score, games = gameData::getData()->games;
  wheelLayer& reel = *m->reelRows[1][2];
  const int before = reel.shownIndex;
  // The third button moves the reel in the middle row of the third column, reelRows[1][2].
  tapHold(3);
  EXPECT_TRUE(m->spinning);
  for (const auto* hold : m->holdButtons) {
    EXPECT_FALSE(hold->isVisible());
    // All three buttons are marked used, not just the tapped one, so an offer is good for one
    // nudge.
    EXPECT_EQ(hold->getTag(), slot::kNudgeUsed);
  }
  // Enough frames for the short scroll to arrive and for the evaluation that follows it.
  frames(25);
  EXPECT_FALSE(m->spinning);
  // The step wraps at the end of the strip of 10, so from index 0 the reel goes to 9.
  EXPECT_EQ(reel.shownIndex, slot::previousIndex(before, 10));
  EXPECT_EQ(m->spinCounter, 4);
  // The new symbols may win, so the win is allowed for; what must not appear is a stake taken off
  // or another game counted.
  EXPECT_DOUBLE_EQ(gameData::getData()->score, credits + m->lastWin);
  EXPECT_DOUBLE_EQ(gameData::getData()->games, games);
  for (const auto* hold : m->holdButtons) EXPECT_FALSE(hold->isVisible());
}

TEST_F(SlotWinCycle, NoNudgeIsOfferedAfterAWin) {
  gameScene* m = startMachine();
  // The same counter as in the losing case, so the win is the one reason for the missing offer.
  m->spinCounter = 2;
  evaluate({{{9, 8, 7}, {9, 9, 9}, {2, 7, 9}}});
  ASSERT_EQ(m->spinCounter, 3);
  for (const auto* hold : m->holdButtons) EXPECT_FALSE(hold->isVisible());
}

TEST_F(SlotWinCycle, TheStoredJackpotSurvivesARestartWithinSeventyFiveSeconds) {
  struct Case {
    double storedAgo;
    const char* banner;
  };
  // The limit itself still counts: after 75 s the stored 250 is added to 1500, after 80 s it is
  // not. A stored time 30 s ahead of the clock also keeps the value.
  for (const Case& c : {Case{60, "PROGRESSIVE JACKPOT    1750"}, Case{75, "PROGRESSIVE JACKPOT    1750"},
                        Case{80, "PROGRESSIVE JACKPOT    1500"}, Case{-30, "PROGRESSIVE JACKPOT    1750"}}) {
    SCOPED_TRACE(c.storedAgo);
    auto& store = engine::KeyValueStore::shared();
    store.setDouble("pjack", kClock - c.storedAgo);
    store.setFloat("jackval", 250);
    // A leftover that the start must replace. If it stayed, the banner would show 2499 instead of
    // 1750 or 1500.
    gameScene::ProgressiveJackpot = 999;
    gameScene* m = startMachine();
    EXPECT_EQ(m->jackpotBanner->getString(), c.banner);
    EXPECT_FALSE(m->jackpotBanner->isVisible()) << "the rank shows first";
    director()->reset();
  }
}

TEST_F(SlotWinCycle, BannerTicksSwapEightTimesThenStoreWithoutSwapping) {
  gameScene* m = startMachine();
  gameScene::ProgressiveJackpot = 321;
  auto& store = engine::KeyValueStore::shared();
  constexpr int kTick = 480;  // 8 s
  for (int tick = 1; tick <= 10; ++tick) {
    SCOPED_TRACE(tick);
    frames(kTick);
    // Ticks 1 to 8 swap, with the banner on the odd ones, so tick 8 ends on the rank. Tick 9
    // stores and leaves the rank in place, and tick 10 brings the banner back.
    const bool bannerShown = tick <= 8 ? tick % 2 == 1 : tick == 9 ? false : true;
    EXPECT_EQ(m->jackpotBanner->isVisible(), bannerShown);
    EXPECT_EQ(m->rankValue->isVisible(), !bannerShown);
    EXPECT_EQ(m->rankTitle->isVisible(), !bannerShown);
    // The value is first written on tick 9; until then the store must not hold it.
    EXPECT_EQ(store.has("jackval"), tick >= 9);
  }
  EXPECT_DOUBLE_EQ(store.getDouble("pjack", 0), kClock);
  EXPECT_FLOAT_EQ(store.getFloat("jackval", 0), 321);
}

TEST_F(SlotWinCycle, WrappingTheLinesWhileLinesBlinkStopsTheBlinkingSafely) {
  gameData::getData()->lines = 8;
  gameScene* m = startMachine();
  // Line 1 and line 7 (centre column) pay.
  evaluate({{{9, 9, 7}, {9, 9, 9}, {2, 9, 8}}});
  ASSERT_EQ(m->winLines, (std::vector<int>{1, 7}));
  // The blinking starts half a second after the evaluation, at frame 30, so the tap comes in the
  // middle of it.
  frames(31);
  tapLines();
  ASSERT_EQ(m->lineOverlays.size(), 1u);
  EXPECT_FALSE(m->lineOverlays[0]->isWinning);
  // Two seconds, longer than the blinking would last. Had it gone on, it would reach for an
  // overlay that is no longer there.
  frames(120);
  EXPECT_FALSE(m->isScheduled(&gameScene::animateBetLine));
  EXPECT_EQ(shapes(*m->lineOverlays[0]), kFullLine) << "a new overlay shows its full line";
}

TEST_F(SlotWinCycle, CountdownGiftChallengeAndRatingFollowTheSpinCounter) {
  int hubs = 0, gifts = 0;
  std::string hubCredits;
  machineScreens().bonusHub = [&](const std::string& credits) {
    ++hubs;
    hubCredits = credits;
    auto hub = engine::make<GraphicsBase>();
    hub->initBase(300, 300);
    return hub;
  };
  // Always due, so the spin counter and an open dialog alone decide whether the gift comes.
  machineScreens().giftBoxDue = [] { return true; };
  machineScreens().giftBox = [&] {
    ++gifts;
    auto gift = engine::make<GraphicsBase>();
    gift->initBase(300, 300);
    return gift;
  };
  // The challenge ends after two wins; the second winning evaluation below is the one that closes
  // it.
  gameData::getData()->chTarget = 2;
  gameScene* m = startMachine();

  m->spinCounter = 4;
  evaluate({{{9, 8, 7}, {9, 9, 9}, {2, 7, 9}}});
  EXPECT_EQ(gifts, 1) << "considered when the counter reaches 5";
  EXPECT_EQ(gameData::getData()->chgames, 1);
  // The dialog closes with a zoom, so frames must pass before the machine counts as having none
  // open.
  GraphicsBase::removeDialogZoomed(m->openDialog());
  frames(30);

  // Due again, but a dialog is already open: it waits for a later evaluation.
  auto settings = engine::make<GraphicsBase>();
  settings->initBase(200, 200);
  GraphicsBase::showDialogZoomed(m, settings.get());
  m->spinCounter = 9;
  // At 0 the hub is due on the next evaluation, together with the gift.
  m->bonusCountdown = 0;
  evaluate({{{9, 8, 7}, {9, 9, 9}, {2, 7, 9}}});
  EXPECT_EQ(gifts, 1);
  EXPECT_EQ(hubs, 0);
  EXPECT_EQ(m->bonusCountdown, 0) << "the hub waits too";
  EXPECT_EQ(gameData::getData()->chTarget, 0) << "the challenge ended after its second win";
  // Two middle rows of 9s at 25 each make 50.
  EXPECT_DOUBLE_EQ(gameData::getData()->challengescore, 50);
  GraphicsBase::removeDialogZoomed(settings.get());
  frames(30);

  // No dialog is open now, so the waiting hub opens even on a losing evaluation. It is handed the
  // credits as text: 500 + 25 + 25 = 550.
  evaluate(kLosing);
  EXPECT_EQ(hubs, 1);
  EXPECT_EQ(hubCredits, "550");
  EXPECT_EQ(m->openDialog() != nullptr, true);
  // Opening the hub renews the countdown at once. From 19 it takes 19 evaluations to reach 0 and
  // one more to offer, so two offers are at least 20 apart, and from 25 at most 26.
  EXPECT_GE(m->bonusCountdown, 19);
  EXPECT_LE(m->bonusCountdown, 25);
  GraphicsBase::removeDialogZoomed(m->openDialog());
  frames(30);

  m->spinCounter = 12;
  // The prompt to rate comes as the counter goes from 12 to 13.
  evaluate(kLosing);
  EXPECT_TRUE(m->ratePromptShown);
}

}  // namespace
