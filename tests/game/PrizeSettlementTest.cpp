// No prize made from nothing or lost at the machine: a nudge pays at the
// stake of the spin it belongs to, a paid jackpot stays paid across a
// restart, and leaving the game while the reels turn settles the spin first.
// Each case is checked against what the store holds, as a restart sees it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Seams.h"
#include "engine/platform/KeyValueStore.h"
#include "game/app/AppDelegate.h"
#include "game/host/Host.h"
#include "game/host/RecordingHost.h"
#include "game/slot/SpinEvaluation.h"
#include "game/state/gameData.h"
#include "tests/game/SlotMachineFixture.h"

namespace {

using gametest::SlotMachineFixture;

// What a restart would load.
struct Stored {
  double score, games;
};
Stored storedRecord() {
  gameData saved;
  saved.load();
  return {saved.score, saved.games};
}

class PrizeSettlement : public SlotMachineFixture {
 protected:
  // The record, the draws and the jackpot as a first start with this seed.
  gameScene* freshMachine(uint64_t seed, int bet = 1, int lines = 1) {
    director()->reset();
    gameData& record = *gameData::getData();
    record.score = 500;
    record.games = 0;
    record.bet = bet;
    record.lines = lines;
    record.save();
    auto& store = engine::KeyValueStore::shared();
    store.erase("pjack");
    store.erase("jackval");
    gameScene::ProgressiveJackpot = 0;
    engine::seedRandom(seed);
    return startMachine();
  }
  static void spinToRest() {
    tapSpin();
    frames(kSpinFrames);
  }
  static bool nudgeOffered(const gameScene& m) {
    return std::any_of(m.holdButtons.begin(), m.holdButtons.end(), [](const engine::MenuItemImage* button) {
      return button->getTag() == slot::kNudgeOffered && button->isVisible();
    });
  }
  // Two spins to rest; the machine, if a nudge is then offered.
  gameScene* machineWithNudgeOffer(uint64_t seed, int bet = 1, int lines = 1) {
    gameScene* m = freshMachine(seed, bet, lines);
    spinToRest();
    spinToRest();
    return nudgeOffered(*m) ? m : nullptr;
  }
  // The first seed whose second spin at this stake offers a nudge.
  uint64_t seedWithNudgeOffer(int bet, int lines) {
    for (uint64_t seed = 1;; ++seed)
      if (machineWithNudgeOffer(seed, bet, lines)) return seed;
  }
  static void leaveTheGame() {
    AppDelegate app;
    app.applicationDidEnterBackground();
    app.applicationWillEnterForeground();
  }
};

TEST_F(PrizeSettlement, ChangingTheStakeWithdrawsTheNudgeOfTheSpinJustPlayed) {
  struct Change {
    const char* what;
    int betTaps, lineTaps;
  };
  const std::vector<Change> changes = {
      {"bet raised", 7, 0}, {"lines added", 0, 7}, {"both", 7, 7}, {"bet wrapped", 8, 0}};
  for (const Change& change : changes) {
    int offers = 0;
    for (uint64_t seed = 1; seed <= 80; ++seed) {
      SCOPED_TRACE(std::string(change.what) + ", seed " + std::to_string(seed));
      gameScene* m = machineWithNudgeOffer(seed);
      if (!m) continue;
      ++offers;
      for (int i = 0; i < change.betTaps; ++i) tapBet();
      for (int i = 0; i < change.lineTaps; ++i) tapLines();
      const double credits = gameData::getData()->score;
      const int counter = m->spinCounter;
      EXPECT_FALSE(nudgeOffered(*m));
      for (int column = 1; column <= 3; ++column) {
        tapHold(column);
        frames(40);
      }
      EXPECT_DOUBLE_EQ(gameData::getData()->score, credits) << "no nudge may be taken at the new stake";
      EXPECT_EQ(m->spinCounter, counter);
      EXPECT_FALSE(m->spinning);
      // The next spin is charged the new stake and the offers go on by the rule.
      spinToRest();
      EXPECT_EQ(m->spinCounter, counter + 1);
    }
    EXPECT_GT(offers, 40) << "most losing second spins offer a nudge";
  }
}

TEST_F(PrizeSettlement, ANudgeLeftStandingPaysAtTheStakeOfItsSpin) {
  int nudged = 0;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    gameScene* m = machineWithNudgeOffer(seed, 3, 2);
    if (!m) continue;
    ++nudged;
    const double credits = gameData::getData()->score;
    const float jackpot = gameScene::ProgressiveJackpot;
    tapHold(2);
    frames(40);
    ASSERT_FALSE(m->spinning);
    float copy = jackpot;
    const int32_t expected = slot::determinWin(m->shownSymbols(), 2, 3, copy).total;
    EXPECT_EQ(m->lastWin, expected);
    EXPECT_DOUBLE_EQ(gameData::getData()->score, credits + expected) << "free, and paid at 3 x 2 lines";
  }
  EXPECT_GT(nudged, 0);
}

TEST_F(PrizeSettlement, APaidJackpotStaysPaidAcrossARestart) {
  auto& store = engine::KeyValueStore::shared();
  store.setDouble("pjack", kClock);
  store.setFloat("jackval", 100);
  gameData::getData()->bet = 2;
  gameScene* m = startMachine();
  ASSERT_FLOAT_EQ(gameScene::ProgressiveJackpot, 100) << "restored from the last banner store";
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) showSymbol(r, c, r == 1 ? 0 : 5 + c + r);
  m->FindWin(0);
  ASSERT_TRUE(m->jackpotWon);
  const double credits = gameData::getData()->score;
  EXPECT_DOUBLE_EQ(credits, 500 + 3200);

  // Killed now, restarted 30 s later: the jackpot starts again from 0 and
  // the credits it paid are kept.
  director()->reset();
  gameScene::ProgressiveJackpot = 0;
  engine::setScriptedClock(kClock + 30);
  EXPECT_DOUBLE_EQ(storedRecord().score, credits);
  startMachine();
  EXPECT_FLOAT_EQ(gameScene::ProgressiveJackpot, 0);
}

TEST_F(PrizeSettlement, TheJackpotIsStoredWhenTheMachineIsLeft) {
  struct Case {
    const char* how;
    bool backKey;  // else the game goes to the background (window closed, quit)
  };
  for (const Case& c : {Case{"back key", true}, Case{"leaving the game", false}}) {
    SCOPED_TRACE(c.how);
    gameScene* m = freshMachine(11, 4, 8);
    for (int spin = 0; spin < 4; ++spin) spinToRest();
    const float grown = gameScene::ProgressiveJackpot;
    ASSERT_GT(grown, 0);
    if (c.backKey)
      m->backClicked();
    else
      leaveTheGame();
    director()->reset();
    gameScene::ProgressiveJackpot = 0;
    engine::setScriptedClock(kClock + 60);
    startMachine();
    EXPECT_FLOAT_EQ(gameScene::ProgressiveJackpot, grown);
    engine::setScriptedClock(kClock);
  }
}

// What one run leaves behind, as the store holds it.
struct Outcome {
  double credits;
  double games;
  std::array<std::array<int, 3>, 3> symbols;
  int spinCounter;
};

TEST_F(PrizeSettlement, LeavingDuringASpinSettlesItAsIfTheReelsHadStopped) {
  struct Case {
    const char* what;
    bool nudge;
    std::optional<int> leaveAfterFrames;  // none: the spin runs to its end
  };
  const uint64_t nudgeSeed = seedWithNudgeOffer(2, 3);
  auto play = [&](const Case& c, uint64_t seed) {
    gameScene* m = c.nudge ? machineWithNudgeOffer(seed, 2, 3) : freshMachine(seed, 2, 3);
    if (!m) {
      ADD_FAILURE() << "no nudge offered";
      return Outcome{};
    }
    if (c.nudge)
      tapHold(3);
    else
      tapSpin();
    frames(c.leaveAfterFrames.value_or(kSpinFrames));
    if (c.leaveAfterFrames) {
      leaveTheGame();
      EXPECT_FALSE(m->spinning);
    }
    // Left: what the store holds; run to its end: what the machine holds.
    const Stored held = c.leaveAfterFrames ? storedRecord()
                                           : Stored{gameData::getData()->score, gameData::getData()->games};
    Outcome outcome{held.score, held.games, {}, m->spinCounter};
    const slot::SymbolGrid grid = m->shownSymbols();
    for (int r = 0; r < 3; ++r)
      for (int col = 0; col < 3; ++col)
        outcome.symbols[static_cast<size_t>(r)][static_cast<size_t>(col)] = grid.at(r, col);
    // Back in the foreground the reels finish their show: nothing more is paid.
    const double settled = gameData::getData()->score;
    frames(kSpinFrames);
    EXPECT_DOUBLE_EQ(gameData::getData()->score, settled);
    EXPECT_EQ(m->spinCounter, outcome.spinCounter);
    return outcome;
  };
  const std::vector<Case> cases = {
      {"first frame of a spin", false, 1},  {"mid-spin", false, 40}, {"last reel arriving", false, 75},
      {"before the evaluation", false, 76}, {"mid-nudge", true, 5},  {"nudge arriving", true, 18},
  };
  for (uint64_t seed : {uint64_t{7}, uint64_t{23}, uint64_t{58}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", seed " + std::to_string(seed));
      const uint64_t s = c.nudge ? nudgeSeed : seed;
      const Outcome full = play({c.what, c.nudge, std::nullopt}, s);
      const Outcome left = play(c, s);
      EXPECT_DOUBLE_EQ(left.credits, full.credits) << "stake, evaluation and pay all kept";
      EXPECT_DOUBLE_EQ(left.games, full.games);
      EXPECT_EQ(left.symbols, full.symbols) << "the reels rest at their drawn stops";
      EXPECT_EQ(left.spinCounter, full.spinCounter);
    }
  }
}

}  // namespace

namespace {

class KilledInFlight : public PrizeSettlement {
 protected:
  enum class Play { kSpin, kHeldSpin, kNudge };
  struct Result {
    double credits, games;
    float jackpot;
  };
  static Result stored() {
    auto& store = engine::KeyValueStore::shared();
    return {storedRecord().score, storedRecord().games, store.getFloat("jackval", -1)};
  }
  // The machine of `seed` just before the play, or none when the seed does not offer it.
  gameScene* before(Play play, uint64_t seed) {
    if (play == Play::kNudge) return machineWithNudgeOffer(seed, 2, 3);
    gameScene* m = freshMachine(seed, 2, 3);
    if (play == Play::kHeldSpin)
      for (int spin = 0; spin < 5; ++spin) spinToRest();  // holds are offered before the sixth
    return m;
  }
  static void start(Play play) {
    if (play == Play::kHeldSpin) tapHold(2);
    if (play != Play::kNudge) tapSpin();
    if (play == Play::kNudge) tapHold(2);
  }
};

TEST_F(KilledInFlight, ASpinHoldOrNudgeCutShortIsPaidOnceAtTheNextStart) {
  struct Case {
    const char* what;
    Play play;
    int frames;  // run after the tap before the game is killed
  };
  const std::vector<Case> cases = {
      {"spin, first frame", Play::kSpin, 0},          {"spin, mid-scroll", Play::kSpin, 40},
      {"held spin, first frame", Play::kHeldSpin, 0}, {"held spin, mid-scroll", Play::kHeldSpin, 40},
      {"nudge, first frame", Play::kNudge, 0},        {"nudge, mid-move", Play::kNudge, 8},
  };
  for (const Case& c : cases) {
    int played = 0;
    for (uint64_t seed = 1; seed <= 40 && played < 3; ++seed) {
      SCOPED_TRACE(std::string(c.what) + ", seed " + std::to_string(seed));
      if (!before(c.play, seed)) continue;
      ++played;
      start(c.play);
      frames(kSpinFrames);
      const Result finished = stored();
      ASSERT_FALSE(machine()->spinning);

      ASSERT_TRUE(before(c.play, seed));
      start(c.play);
      frames(c.frames);
      ASSERT_TRUE(machine()->spinning);
      // Killed: nothing more is saved; the restart loads what the store holds.
      director()->reset();
      gameData::getData()->load();
      gameScene::ProgressiveJackpot = 0;
      startMachine();
      const Result restarted = stored();
      EXPECT_DOUBLE_EQ(restarted.credits, finished.credits);
      EXPECT_DOUBLE_EQ(restarted.games, finished.games);
      EXPECT_FLOAT_EQ(restarted.jackpot, finished.jackpot);
      EXPECT_DOUBLE_EQ(gameData::getData()->score, finished.credits) << "the machine plays on with it";
      EXPECT_FALSE(engine::KeyValueStore::shared().has("spinpending"));

      director()->reset();
      gameData::getData()->load();
      startMachine();
      EXPECT_DOUBLE_EQ(stored().credits, finished.credits) << "paid once";
    }
    EXPECT_EQ(played, 3) << c.what;
  }
}

}  // namespace

namespace {

// A host that notes, at each challenge score it is sent, what a restart
// would find in the store at that moment: were the game killed just after
// the call, a spin still pending or a challenge still running in the store
// would send the score again at the next start.
class ChallengeHost : public RecordingHost {
 public:
  struct Seen {
    bool spinPending;
    int32_t storedTarget;
  };
  std::vector<Seen> seen;
  void addChallengeScore(int score, int games) override {
    RecordingHost::addChallengeScore(score, games);
    gameData stored;
    stored.load();
    seen.push_back({engine::KeyValueStore::shared().has("spinpending"), stored.chTarget});
  }
};

class ChallengeEnd : public KilledInFlight {
 protected:
  ChallengeEnd() {
    auto installed = std::make_unique<ChallengeHost>();
    host_ = installed.get();
    setHost(std::move(installed));
  }
  ~ChallengeEnd() override { setHost(nullptr); }
  // A machine whose next spin is the challenge's last win.
  gameScene* oneWinToGo(uint64_t seed) {
    gameData& record = *gameData::getData();
    record.chTarget = 1;
    record.chgames = 0;
    record.challengescore = 0;
    return freshMachine(seed);
  }
  // The first seed whose first spin wins.
  uint64_t winningSeed() {
    for (uint64_t seed = 1;; ++seed) {
      oneWinToGo(seed);
      spinToRest();
      if (machine()->lastWin > 0) return seed;
    }
  }
  ChallengeHost* host_ = nullptr;
};

TEST_F(ChallengeEnd, TheScoreGoesToTheHostOnceTheSpinThatEndsItIsStored) {
  const uint64_t seed = winningSeed();
  host_->seen.clear();
  oneWinToGo(seed);
  spinToRest();
  ASSERT_GT(machine()->lastWin, 0);
  ASSERT_EQ(host_->seen.size(), 1u);
  EXPECT_FALSE(host_->seen[0].spinPending);
  EXPECT_EQ(host_->seen[0].storedTarget, 0) << "the challenge is over in the store";
  EXPECT_EQ(host_->callsOf("addChallengeScore")[0].args,
            (std::vector<std::string>{std::to_string(static_cast<int>(machine()->lastWin)), "1"}));
}

TEST_F(ChallengeEnd, AGameKilledDuringThatSpinSendsTheScoreOnceAtTheNextStart) {
  const uint64_t seed = winningSeed();
  for (int cut : {0, 40}) {
    SCOPED_TRACE(cut);
    oneWinToGo(seed);
    host_->seen.clear();
    tapSpin();
    frames(cut);
    ASSERT_TRUE(machine()->spinning);
    // Killed: the restart loads what the store holds and settles the spin.
    director()->reset();
    gameData::getData()->load();
    gameScene::ProgressiveJackpot = 0;
    startMachine();
    ASSERT_EQ(host_->seen.size(), 1u);
    EXPECT_FALSE(host_->seen[0].spinPending);
    EXPECT_EQ(host_->seen[0].storedTarget, 0);
    director()->reset();
    gameData::getData()->load();
    startMachine();
    EXPECT_EQ(host_->seen.size(), 1u) << "sent once";
  }
}

}  // namespace
