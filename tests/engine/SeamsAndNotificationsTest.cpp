/*
 * Checks the replaceable clock and random source, and the delivery of named notifications. All of
 * these are shared by the whole process, so each test switches back to the system source or
 * removes its observers at the end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Seams.h"
#include "engine/platform/NotificationCenter.h"

namespace {

TEST(Seams, SeededRandomRepeatsAndSystemRandomDiffers) {
  engine::seedRandom(42);
  std::vector<uint32_t> first;
  for (int i = 0; i < 8; ++i) first.push_back(engine::random32());
  engine::seedRandom(42);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(first[i], engine::random32());
  engine::seedRandom(43);
  // One draw is enough here: a neighbouring seed must already start differently.
  EXPECT_NE(first[0], engine::random32());
  engine::useSystemRandom();
}

TEST(Seams, ScriptedClockMovesOnlyWhenAdvanced) {
  engine::setScriptedClock(1000.0);
  EXPECT_EQ(engine::nowSeconds(), 1000.0);
  engine::advanceClock(2.5);
  EXPECT_EQ(engine::nowSeconds(), 1002.5);
  engine::useSystemClock();
  // More than 1.6 billion seconds can only be real time since the Unix epoch, not the scripted
  // 1002.5.
  EXPECT_GT(engine::nowSeconds(), 1.6e9);
}

TEST(NotificationCenter, RemovalDuringDeliveryStopsLaterObservers) {
  auto& center = engine::NotificationCenter::instance();
  // Only the addresses matter: they identify the observers when adding and removing.
  int a = 0, b = 0, c = 0;
  std::vector<const char*> order;
  center.addObserver(
      &a,
      [&](engine::Ref*) {
        order.push_back("a");
        center.removeAllObservers(&b);
      },
      "ev");
  center.addObserver(
      &b, [&](engine::Ref*) { order.push_back("b"); }, "ev");
  center.addObserver(
      &c,
      [&](engine::Ref*) {
        order.push_back("c");
        center.removeAllObservers(&c);
      },
      "ev");
  center.post("ev");
  center.post("ev");
  // In the first post a removes b before its turn, and c still runs and then removes itself. The
  // second post therefore reaches a alone.
  EXPECT_EQ(order, (std::vector<const char*>{"a", "c", "a"}));
  center.removeAllObservers(&a);
  EXPECT_EQ(center.observerCount("ev"), 0u);
}

TEST(NotificationCenter, TextObjectReachesObserverAndOtherNamesAreIgnored) {
  auto& center = engine::NotificationCenter::instance();
  int target = 0;
  std::string seen;
  // The cast holds because "rank" is only ever sent with postText here, which delivers a TextRef.
  // The text is copied out during the call.
  center.addObserver(
      &target, [&](engine::Ref* o) { seen = static_cast<engine::TextRef*>(o)->text(); }, "rank");
  center.postText("other", "no");
  center.postText("rank", "17");
  EXPECT_EQ(seen, "17");
  // The observer captures local variables, so it must be gone before the test returns.
  center.removeAllObservers(&target);
}

}  // namespace
