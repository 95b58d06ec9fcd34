// The win sound of an evaluation and the countdown to the bonus hub.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Seams.h"
#include "game/slot/SpinEvents.h"

using namespace slot;

// The limits lie between 1000 and 1001 and between 2499 and 2500. Free spins or a jackpot give
// "coinfall" whatever the total is, so a total of 5 with free spins does not sound like a small
// win. A null result means silence.
TEST(WinSound, FollowsTheTotalAndTheAwards) {
  struct Case {
    int32_t total;
    bool freeSpins, jackpot;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {0, false, false, nullptr},       {0, true, false, "coinfall"},    {1, false, false, "bonus"},
      {1000, false, false, "bonus"},    {1001, false, false, "cashreg"}, {2499, false, false, "cashreg"},
      {2500, false, false, "coinfall"}, {5, true, false, "coinfall"},    {1600, false, true, "coinfall"},
  };
  for (const Case& c : cases) {
    SpinResult spin;
    spin.total = c.total;
    spin.freeSpinsWon = c.freeSpins;
    spin.jackpotWon = c.jackpot;
    const char* sound = winSoundFor(spin);
    // Null becomes empty text on both sides, because a std::string must not be built from a null
    // pointer.
    EXPECT_EQ(sound ? std::string(sound) : "", c.expected ? std::string(c.expected) : "") << c.total;
  }
}

TEST(BonusCountdown, FirstOfferOnTheTwentyFirstEvaluationThenEveryTwentyToTwentySix) {
  engine::seedRandom(12);
  int countdown = kFirstBonusCountdown;
  std::vector<int> offers;
  for (int evaluation = 1; evaluation <= 400; ++evaluation)
    if (advanceBonusCountdown(countdown, true)) offers.push_back(evaluation);
  // Offers at most 26 apart leave room for at least 15 in 400 evaluations, so 10 is a modest
  // demand that keeps the loop below from having nothing to check.
  ASSERT_GE(offers.size(), 10u);
  EXPECT_EQ(offers[0], 21);
  for (std::size_t i = 1; i < offers.size(); ++i) {
    EXPECT_GE(offers[i] - offers[i - 1], 20);
    EXPECT_LE(offers[i] - offers[i - 1], 26);
  }
  // The seed is global; without this the tests that run later would draw from it.
  engine::useSystemRandom();
}

TEST(BonusCountdown, WithBonusGamesOffTheCountdownRenewsWithoutOffering) {
  engine::seedRandom(13);
  int countdown = 0;
  EXPECT_FALSE(advanceBonusCountdown(countdown, false));
  EXPECT_GE(countdown, 20);
  EXPECT_LE(countdown, 26);
  // It next reaches 0 after as many evaluations as it shows, then renews again.
  const int steps = countdown;
  for (int i = 0; i < steps; ++i) EXPECT_FALSE(advanceBonusCountdown(countdown, false));
  EXPECT_EQ(countdown, 0);
  engine::useSystemRandom();
}
