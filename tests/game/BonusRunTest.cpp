// The bonus screens as the real executable reaches them: the machine's
// countdown opens the hub, the wheel pays and returns, the gift box pays once,
// and a restart keeps what was stored.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/game/support/HeadlessRun.h"

namespace gametest {
namespace {

constexpr const char* kSpin = "tap 673 1110\nwait 1.6\n";

// Spins from `first` to `last` (1-based); on the fourth, where a fresh
// install's gift box comes, `atFourth` runs.
std::string spins(int first, int last, const std::string& atFourth = "") {
  std::string script;
  for (int n = first; n <= last; ++n) {
    script += kSpin;
    if (n == 4) script += atFourth;
  }
  return script;
}

std::string dialogOf(const rapidjson::Value& state) {
  return state["dialog"].IsString() ? state["dialog"].GetString() : "";
}

TEST(BonusRun, HubWheelAndGiftThroughTheMachineAndARestart) {
  HeadlessRun game;
  const std::string openGift = "wait 0.5\ndump\ntap 400 640\nwait 0.5\ndump\ntap 400 640\nwait 1\n";
  const std::string script = "wait 1.5\n" + spins(1, 21, openGift) +
                             "wait 0.5\ndump\n"                                    // the hub is open
                             "tap 403 409\nwait 0.5\ndump\n"                       // the wheel
                             "tap 613 856\nwait 0.5\ntap 734 407\nwait 2\ndump\n"  // Close while it turns, then at rest
                             "tap 734 407\nwait 0.5\ndump\nquit\n";
  ASSERT_EQ(game.run(script), 0) << game.errors();
  const auto& states = game.states();
  ASSERT_EQ(states.size(), 6u) << game.errors();

  // The gift box of the fourth spin pays one of its four prizes when opened.
  EXPECT_EQ(dialogOf(states[0]), "GiftScene");
  const double giftPaid = states[1]["credits"].GetDouble() - states[0]["credits"].GetDouble();
  EXPECT_TRUE(giftPaid == 500 || giftPaid == 2000 || giftPaid == 3500 || giftPaid == 2500) << giftPaid;

  // The hub on the twenty-first evaluation.
  const auto& hub = states[2];
  EXPECT_STREQ(hub["screen"].GetString(), "gameScene");
  EXPECT_EQ(dialogOf(hub), "BonusScene");
  EXPECT_EQ(hub["spinCounter"].GetInt(), 22);

  const auto& wheel = states[3];
  EXPECT_STREQ(wheel["screen"].GetString(), "FortuneWheelScene");
  EXPECT_EQ(wheel["wheelspin"].GetInt(), 1);
  EXPECT_DOUBLE_EQ(wheel["credits"].GetDouble(), hub["credits"].GetDouble());

  // Close was ignored while the wheel turned; the prize under the pointer is what was paid.
  const auto& rest = states[4];
  ASSERT_STREQ(rest["screen"].GetString(), "FortuneWheelScene");
  EXPECT_FALSE(rest["turning"].GetBool());
  EXPECT_EQ(rest["wheelspin"].GetInt(), 0);
  const std::string prize = rest["prize"].GetString();
  const double expected = prize == "SPIN AGAIN" || prize == "JACKPOT STAR" ? 0 : std::atof(prize.c_str());
  EXPECT_DOUBLE_EQ(rest["credits"].GetDouble() - hub["credits"].GetDouble(), expected) << prize;

  const auto& back = states[5];
  EXPECT_STREQ(back["screen"].GetString(), "gameScene");
  EXPECT_EQ(back["dialog"].IsNull(), true);
  EXPECT_DOUBLE_EQ(back["credits"].GetDouble(), rest["credits"].GetDouble());

  // A restart at the same time: the gift's time was stored, so no gift on the
  // fourth spin; the new machine's countdown offers the hub on its 21st again.
  ASSERT_EQ(game.run("wait 1.5\n" + spins(1, 4) + "wait 0.5\ndump\n" + spins(5, 21) + "wait 0.5\ndump\nquit\n"), 0)
      << game.errors();
  const auto& again = game.states();
  ASSERT_EQ(again.size(), 2u) << game.errors();
  EXPECT_EQ(dialogOf(again[0]), "");
  EXPECT_EQ(dialogOf(again[1]), "BonusScene");
  EXPECT_EQ(again[1]["spinCounter"].GetInt(), 22);
}

}  // namespace
}  // namespace gametest
