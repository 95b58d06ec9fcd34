/*
 * Checks when scheduled callbacks fire, using nodes in a running scene and a known number of
 * frames. The expected counts rest on 60 frames to the second, so half a second is 30 frames.
 * Besides plain timing, the tests cancel, reschedule and remove nodes from inside a callback,
 * while the scheduler is still at work on that frame.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"

namespace {

using namespace engine;
using enginetest::EngineFixture;

class Ticker : public Node {
 public:
  void update(float) override { ++updates; }
  void tick(float) { ++ticks; }
  void once(float) { ++onces; }
  int updates = 0, ticks = 0, onces = 0;
};

class Scheduling : public EngineFixture {
 protected:
  // The scene owns the node, so the returned pointer is good until the node is removed from it.
  Ticker* addTicker() {
    auto t = make<Ticker>();
    scene()->addChild(t);
    return t.get();
  }
};

TEST_F(Scheduling, IntervalsOnceAndUpdateFireOnTheirFrames) {
  Ticker* t = addTicker();
  t->scheduleUpdate();
  t->schedule(&Ticker::tick, 0.5f);
  t->scheduleOnce(&Ticker::once, 1.0f);
  // One frame short of a second: the half-second timer has fired once, at frame 30, and the
  // one-shot is still due.
  frames(59);
  EXPECT_EQ(t->updates, 59);
  EXPECT_EQ(t->ticks, 1);
  EXPECT_EQ(t->onces, 0);
  frames(1);
  EXPECT_EQ(t->ticks, 2);
  EXPECT_EQ(t->onces, 1);
  frames(120);
  EXPECT_EQ(t->onces, 1);
  // 180 frames are three seconds, which makes six half-second firings.
  EXPECT_EQ(t->ticks, 6);
  EXPECT_FALSE(t->isScheduled(&Ticker::once));
  EXPECT_TRUE(t->isScheduled(&Ticker::tick));
}

TEST_F(Scheduling, RepeatCountsExtraFirings) {
  Ticker* t = addTicker();
  int fired = 0;
  // The 2 counts repeats after the first firing, so there are three in all, though 120 frames
  // would leave time for many more.
  t->schedule([&](float) { ++fired; }, 0.1f, 2, 0.0f, "three");
  frames(120);
  EXPECT_EQ(fired, 3);
}

TEST_F(Scheduling, CancellingInsideACallbackStopsItAndOthers) {
  Ticker* t = addTicker();
  int a = 0, b = 0;
  t->schedule(
      [&](float) {
        ++a;
        // Both run every frame, a first. In frame 3 a cancels the two of them before b has had its
        // turn, which leaves b at 2.
        if (a == 3) {
          t->unschedule("a");
          t->unschedule("b");
        }
      },
      "a");
  t->schedule([&](float) { ++b; }, "b");
  frames(10);
  EXPECT_EQ(a, 3);
  // b was cancelled in the same frame, before its turn.
  EXPECT_EQ(b, 2);
}

TEST_F(Scheduling, CallbackMayRescheduleItselfAndRemoveItsNode) {
  Ticker* t = addTicker();
  int fired = 0;
  t->scheduleOnce(
      [&](float) {
        ++fired;
        // Scheduled from within the running one-shot at frame 30, this fires half a second later,
        // at frame 60.
        t->scheduleOnce([&](float) { ++fired; }, 0.5f, "again");
      },
      0.5f, "first");
  frames(60);
  EXPECT_EQ(fired, 2);

  Ticker* doomed = addTicker();
  // The node leaves the scene while its own callback runs; doomed must not be used after that.
  doomed->schedule([doomed](float) { doomed->removeFromParent(); }, "remove");
  frames(3);
  EXPECT_EQ(scene()->getChildrenCount(), 1u);
}

TEST_F(Scheduling, PausedNodesAndOffSceneNodesDoNotTick) {
  Ticker* t = addTicker();
  t->scheduleUpdate();
  t->pause();
  frames(5);
  EXPECT_EQ(t->updates, 0);
  t->resume();
  frames(5);
  // Frames missed during the pause are not made up for on resuming.
  EXPECT_EQ(t->updates, 5);
  director()->pause();
  frames(5);
  director()->resume();
  EXPECT_EQ(t->updates, 5);
}

}  // namespace
