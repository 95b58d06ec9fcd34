// A window's frames: the design drawn in its own shape with bars around it,
// and frames that would draw what is already shown skipped.
#include <SDL.h>
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/backend/RenderTarget.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"

namespace {

using namespace engine;

class WindowFrames : public enginetest::EngineFixture {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    EngineFixture::SetUp();
    WindowOptions options;
    options.software = true;
    window = WindowTarget::create(Size(800, 1280), 500, 800, "test", options);
    ASSERT_TRUE(window);
    director()->setRenderContext(&window->context());
    backdrop = LayerColor::create(Color4B(200, 40, 40, 255));
    scene()->addChild(backdrop);
  }
  void TearDown() override {
    director()->setRenderContext(nullptr);
    EngineFixture::TearDown();
    window.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  // The whole output's pixel at (x, y), bars included.
  uint32_t pixel(int x, int y) {
    SDL_Renderer* renderer = window->context().renderer();
    float sx = 1, sy = 1;
    SDL_RenderGetScale(renderer, &sx, &sy);
    SDL_Rect viewport;
    SDL_RenderGetViewport(renderer, &viewport);
    SDL_RenderSetScale(renderer, 1, 1);
    SDL_RenderSetViewport(renderer, nullptr);
    uint32_t value = 0;
    const SDL_Rect one{x, y, 1, 1};
    SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ARGB8888, &value, 4);
    return value & 0xffffff;
  }
  std::unique_ptr<WindowTarget> window;
  Ptr<LayerColor> backdrop;
};

TEST_F(WindowFrames, TheDesignKeepsItsShapeWithBarsAround) {
  struct Case {
    int w, h;
    int barX, barY;        // a point in a bar
    int insideX, insideY;  // a point just inside the design
  } cases[] = {
      {1000, 800, 240, 400, 260, 400},   // wide: 500 × 800 in the middle
      {500, 1000, 250, 90, 250, 110},    // tall: 500 × 800, 100 above and below
      {1280, 1024, 315, 500, 325, 500},  // 640 × 1024 from x = 320
  };
  for (const Case& c : cases) {
    SDL_SetWindowSize(window->window(), c.w, c.h);
    window->context().invalidate();
    frames(1);
    EXPECT_EQ(pixel(c.barX, c.barY), 0x000000u) << c.w << " x " << c.h;
    EXPECT_EQ(pixel(c.insideX, c.insideY), 0xc82828u) << c.w << " x " << c.h;
  }
}

TEST_F(WindowFrames, OnlyFramesThatChangeAreDrawnWhenUnchangedOnesAreSkipped) {
  RenderContext& context = window->context();
  // Without skipping every frame draws.
  frames(1);
  EXPECT_TRUE(context.frameDrawn());
  frames(1);
  EXPECT_TRUE(context.frameDrawn());

  context.setSkipUnchangedFrames(true);
  frames(1);
  EXPECT_TRUE(context.frameDrawn()) << "the first frame";
  frames(1);
  EXPECT_FALSE(context.frameDrawn()) << "nothing changed";

  auto label = Label::createWithTTF("one", "fonts/advertregular.ttf", 30);
  label->setPosition(400, 640);
  backdrop->addChild(label);
  const struct {
    const char* what;
    std::function<void()> change;
  } changes[] = {
      {"a node added", [] {}},
      {"a node moved", [&] { label->setPosition(410, 640); }},
      {"a text changed", [&] { label->setString("two"); }},
      {"a colour changed", [&] { backdrop->setColor(Color3B(10, 200, 10)); }},
      {"a node hidden", [&] { label->setVisible(false); }},
      {"the window exposed", [&] { context.invalidate(); }},
  };
  for (const auto& c : changes) {
    c.change();
    frames(1);
    EXPECT_TRUE(context.frameDrawn()) << c.what;
    frames(1);
    EXPECT_FALSE(context.frameDrawn()) << c.what << ", then nothing";
  }
  // What is shown is the last frame drawn.
  EXPECT_EQ(pixel(250, 400), 0x0ac80au);
}

}  // namespace
