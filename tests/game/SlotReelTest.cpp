// The reel on screen: where a spin or nudge rests, that it reports once per
// arrival exactly at its scroll's end, and that its stops are uniform.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/core/Seams.h"
#include "game/slot/ReelStrips.h"
#include "game/slot/wheelLayer.h"
#include "tests/game/support/ScreenFixture.h"

namespace {

class SlotReel : public gametest::ScreenFixture {
 protected:
  SlotReel() {
    for (int k = 1; k <= 10; ++k) image("item1" + std::to_string(k) + ".png", 100, 96);
    scene_ = engine::Scene::create();
    run(scene_.get());
  }

  // A reel whose strip is the symbols in reverse order (strip position p shows 9 - p).
  wheelLayer* makeReel(float spinTime) {
    auto reel = engine::createNode<wheelLayer>();
    for (int p = 0; p < 10; ++p)
      reel->strip.push_back(
          engine::make<shapeItem>(9 - p, "item1" + std::to_string(10 - p) + ".png", std::vector<slot::winCount>{}));
    EXPECT_TRUE(reel->cardScreenLayer(136, 159, 136));
    reel->spinTime = spinTime;
    scene_->addChild(reel.get());
    return reel.get();
  }

  // The strip position of the cell at the bottom of the reel's window.
  static int windowIndex(const wheelLayer& reel) {
    const float y = reel.getTable()->getContentOffset().y;
    const int k = static_cast<int>(std::lround(-y / static_cast<float>(reel.cellHeight)));
    return (reel.repeats * reel.itemCount - 1 - k) % reel.itemCount;
  }

  // A seed whose first draw gives this stop.
  static uint64_t seedForStop(int stop) {
    for (uint64_t seed = 1;; ++seed) {
      engine::seedRandom(seed);
      if (slot::drawStop(10) == stop) return seed;
    }
  }

  engine::Ptr<engine::Scene> scene_;
};

TEST_F(SlotReel, SetUpRestsOnTheCellItShows) {
  for (uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
    engine::seedRandom(seed);
    wheelLayer* reel = makeReel(0.5f);
    EXPECT_TRUE(reel->stopped);
    EXPECT_EQ(windowIndex(*reel), reel->shownIndex) << seed;
    EXPECT_EQ(reel->numberOfCellsInTableView(reel->getTable()), 40);
  }
}

TEST_F(SlotReel, ASpinEndsOnTheItemBeforeItsStopAtTheEndOfItsTime) {
  struct Case {
    int stop;
    float spinTime;
    int framesToArrive;
  };
  for (const Case& c : {Case{0, 1.25f, 75}, Case{3, 1.25f, 75}, Case{9, 1.25f, 75}, Case{3, 0.5f, 30}}) {
    SCOPED_TRACE(c.stop);
    wheelLayer* reel = makeReel(c.spinTime);
    engine::seedRandom(seedForStop(c.stop));
    reel->spin();
    EXPECT_FALSE(reel->stopped);
    frames(c.framesToArrive - 1);
    EXPECT_FALSE(reel->stopped) << "arrived early";
    frames(2);
    ASSERT_TRUE(reel->stopped);
    const int expected = c.stop == 0 ? 9 : c.stop - 1;
    EXPECT_EQ(reel->shownIndex, expected);
    EXPECT_EQ(windowIndex(*reel), expected);
    EXPECT_EQ(reel->shownItem().itemIndex, 9 - expected);
    EXPECT_FLOAT_EQ(reel->getTable()->getContentOffset().y, 136.0f * static_cast<float>(c.stop - 30));
  }
}

TEST_F(SlotReel, NudgesStepBackOneItemAndTheWrapEndsAtTheScrollsEnd) {
  wheelLayer* reel = makeReel(0.5f);
  engine::seedRandom(seedForStop(1));
  reel->spin();
  frames(32);
  ASSERT_EQ(reel->shownIndex, 0);
  reel->nudge();
  frames(20);
  ASSERT_TRUE(reel->stopped);
  EXPECT_EQ(reel->shownIndex, 9);
  EXPECT_EQ(windowIndex(*reel), 9);
  // From the table's lowest end the strip runs up nine cells; it reports
  // only once it is there.
  reel->nudge();
  frames(1);
  EXPECT_FALSE(reel->stopped);
  frames(19);
  ASSERT_TRUE(reel->stopped);
  EXPECT_EQ(reel->shownIndex, 8);
  EXPECT_EQ(windowIndex(*reel), 8);
}

TEST_F(SlotReel, ASpinOrNudgeOfAMovingReelFinishesTheRunningScrollFirst) {
  wheelLayer* reel = makeReel(1.25f);
  engine::seedRandom(seedForStop(5));
  reel->spin();
  frames(10);
  reel->nudge();
  frames(20);
  ASSERT_TRUE(reel->stopped);
  EXPECT_EQ(reel->shownIndex, 3);  // the spin's 4, then one back
  EXPECT_EQ(windowIndex(*reel), 3);
}

TEST_F(SlotReel, ShownSymbolsAreUniform) {
  wheelLayer* reel = makeReel(0.0f);  // a zero-time spin arrives at once
  engine::seedRandom(20240611);
  std::array<int, 10> counts{};
  constexpr int kSpins = 100000;
  for (int i = 0; i < kSpins; ++i) {
    reel->spin();
    ASSERT_TRUE(reel->stopped);
    counts[static_cast<size_t>(reel->shownItem().itemIndex)] += 1;
  }
  const double expected = kSpins / 10.0;
  double chiSquare = 0;
  for (int c : counts) chiSquare += (c - expected) * (c - expected) / expected;
  EXPECT_LT(chiSquare, 27.88);  // 9 degrees of freedom, p = 0.001
}

}  // namespace
