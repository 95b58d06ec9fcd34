#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "EngineFixture.h"
#include "engine/scene/TextureCache.h"
#include "engine/ui/Slider.h"

namespace {

using namespace engine;
using enginetest::EngineFixture;

class SliderControl : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    auto* cache = TextureCache::getInstance();
    cache->addTexture("test/track.png",
                      Texture2D::createWithPixels(200, 20, std::vector<uint32_t>(4000, 0xff404040u), "test/track.png"));
    cache->addTexture("test/progress.png", Texture2D::createWithPixels(
                                               200, 20, std::vector<uint32_t>(4000, 0xff00ff00u), "test/progress.png"));
    cache->addTexture("test/thumb.png",
                      Texture2D::createWithPixels(30, 30, std::vector<uint32_t>(900, 0xffffffffu), "test/thumb.png"));
  }
  // A 200-unit track centred at (400, 300): its left end at x = 300.
  Slider* addSlider(float min, float max) {
    auto slider = Slider::create("test/track.png", "test/progress.png", "test/thumb.png");
    slider->setPosition(400, 300);
    slider->setMinimumValue(min);
    slider->setMaximumValue(max);
    slider->setValueChangedCallback([this](Slider*, float v) { told.push_back(v); });
    scene()->addChild(slider);
    return slider.get();
  }
  void tap(float x) {
    auto* input = director()->getEventDispatcher();
    input->touchBegan(Vec2(x, 300));
    input->touchEnded(Vec2(x, 300));
  }
  std::vector<float> told;
};

TEST_F(SliderControl, TouchesMapToValuesAtTheEndsAndTheMiddle) {
  struct Case {
    float min, max, x, value;
  };
  const Case cases[] = {
      {0, 1, 300, 0},       {0, 1, 500, 1},  {0, 1, 400, 0.5f},
      {0, 1, 360, 0.3f},    {0, 1, 290, 0},  {0, 1, 510, 1},  // beyond the ends, on the thumb's overhang
      {10, 20, 450, 17.5f}, {-1, 1, 400, 0},
  };
  for (const auto& c : cases) {
    Slider* slider = addSlider(c.min, c.max);
    slider->setValue((c.min + c.max) / 3);  // somewhere else first
    tap(c.x);
    EXPECT_NEAR(slider->getValue(), c.value, 1e-5) << c.min << ".." << c.max << " at x " << c.x;
    // The thumb sits on the value, the progress is drawn up to it.
    EXPECT_NEAR(slider->getThumb()->getPositionX(), 200 * slider->getFraction(), 1e-3);
    scene()->removeAllChildren();
  }
}

TEST_F(SliderControl, DragFollowsTheFingerAndTellsEveryChange) {
  Slider* slider = addSlider(0, 1);
  auto* input = director()->getEventDispatcher();
  input->touchBegan(Vec2(300, 300));
  input->touchMoved(Vec2(350, 310));
  input->touchMoved(Vec2(350, 330));  // same x: no change to tell
  input->touchMoved(Vec2(700, 500));  // far away: pinned at the end
  input->touchEnded(Vec2(700, 500));
  ASSERT_EQ(told.size(), 2u);
  EXPECT_NEAR(told[0], 0.25f, 1e-5);
  EXPECT_EQ(told[1], 1.0f);
  EXPECT_EQ(slider->getValue(), 1.0f);
  // setValue is the program's own change: clamped, not told.
  slider->setValue(0.3f);
  slider->setValue(7);
  EXPECT_EQ(slider->getValue(), 1.0f);
  EXPECT_EQ(told.size(), 2u);
  // A touch away from the track is not the slider's.
  tap(100);
  EXPECT_EQ(slider->getValue(), 1.0f);
  slider->setEnabled(false);
  tap(300);
  EXPECT_EQ(slider->getValue(), 1.0f);
}

TEST_F(SliderControl, DegenerateRangesNeverCrash) {
  Slider* same = addSlider(5, 5);
  tap(450);
  EXPECT_EQ(same->getValue(), 5);
  EXPECT_EQ(same->getFraction(), 0);
  same->setValue(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(same->getValue(), 5);
  same->setMinimumValue(9);  // above the maximum: the maximum follows
  EXPECT_EQ(same->getMaximumValue(), 9);
  EXPECT_EQ(same->getValue(), 9);
  same->setMaximumValue(-std::numeric_limits<float>::infinity());
  EXPECT_EQ(same->getMaximumValue(), 9);
  // Without images the slider is empty and ignores touches.
  auto bare = Slider::create("", "", "");
  scene()->addChild(bare);
  tap(400);
  EXPECT_EQ(bare->getValue(), 0);
}

}  // namespace
