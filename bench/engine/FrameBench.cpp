// One frame of 150 alpha-blended 128 × 128 sprites and 20 labels at
// 800 × 1280, drawn by the engine and by a bare SDL loop with the same
// textures and rectangles, alternating frame by frame. Prints both medians
// over 200 frames and the ratio, for the software renderer (headless) and
// for the accelerated renderer when one can be made (a window on $DISPLAY,
// else the offscreen EGL driver).
#include <SDL.h>
#include <SDL_ttf.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchScene.h"
#include "bench/support/FinishDrawing.h"
#include "bench/support/Timing.h"
#include "engine/platform/FileUtils.h"
#include "engine/runtime/Director.h"
#include "engine/scene/FontCache.h"
#include "engine/scene/RenderContext.h"

namespace {

constexpr int kFrames = 200;
constexpr int kWarmUp = 10;

// The hand-written counterpart of the engine's scene. It owns its label textures but only borrows
// the disc, and it must be destroyed while the renderer still exists.
struct BareFrame {
  SDL_Texture* disc = nullptr;
  std::vector<SDL_Texture*> labels;
  std::vector<SDL_FRect> labelRects;

  BareFrame(SDL_Renderer* renderer, engine::Texture2D& discTexture, uint64_t serial) {
    // Taken from the same Texture2D that the scene's sprites use, so neither side gains from a
    // different image.
    disc = discTexture.textureFor(renderer, serial);
    TTF_Font* font = engine::openFont(engine::FileUtils::getInstance()->fullPathForFont("Arial Bold"), 32);
    for (int i = 0; i < bench::kLabels; ++i) {
      SDL_Surface* text = TTF_RenderUTF8_Blended(font, bench::labelText(i), SDL_Color{255, 255, 255, 255});
      SDL_Surface* argb = SDL_ConvertSurfaceFormat(text, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_FreeSurface(text);
      SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, argb);
      SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
      const SDL_FPoint c = bench::labelCentre(i);
      // Design coordinates run upwards and SDL's run downwards, so the centre is flipped and then
      // moved to the top left corner. Label 0 has its centre at y = 60; with a text 40 high its
      // top is 1280 - 60 - 20 = 1200.
      labelRects.push_back(SDL_FRect{c.x - argb->w / 2.f, 1280 - c.y - argb->h / 2.f, static_cast<float>(argb->w),
                                     static_cast<float>(argb->h)});
      SDL_FreeSurface(argb);
      labels.push_back(t);
    }
  }
  ~BareFrame() {
    // The disc is left out because it came from the Texture2D, which is still in use by the scene.
    for (SDL_Texture* t : labels) SDL_DestroyTexture(t);
  }
  void draw(SDL_Renderer* renderer) const {
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    for (int i = 0; i < bench::kSprites; ++i) {
      const SDL_FPoint c = bench::spriteCentre(i);
      // Half of 128 is 64, so sprite 0, centred at (64, 64), fills x 0..128 and y 1152..1280, the
      // bottom left corner.
      const SDL_FRect dst{c.x - 64, 1280 - c.y - 64, 128, 128};
      SDL_RenderCopyF(renderer, disc, nullptr, &dst);
    }
    // Labels go last so that they lie over the sprites, as their order of 1 in the scene asks for.
    for (size_t i = 0; i < labels.size(); ++i) SDL_RenderCopyF(renderer, labels[i], nullptr, &labelRects[i]);
  }
};

// Times both versions in turn on one renderer, so that a slow drift in machine speed touches both
// medians about equally. Everything is built before the loop, which leaves only drawing inside the
// intervals.
void measure(const char* name, SDL_Renderer* renderer) {
  auto* director = engine::Director::getInstance();
  director->reset();
  engine::RenderContext context(renderer, engine::Size(800, 1280));
  auto disc = bench::discTexture();
  director->runWithScene(bench::buildScene(disc));
  director->step(1.0f / 60);  // enter the scene (no context yet: nothing drawn)
  director->setRenderContext(&context);
  // Built after the context because it needs the context's serial to obtain the disc's texture.
  BareFrame bare(renderer, *disc, context.serial());

  using clock = std::chrono::steady_clock;
  std::vector<double> engineMs, bareMs;
  for (int i = 0; i < kFrames + kWarmUp; ++i) {
    auto t0 = clock::now();
    director->drawScene();
    // SDL can queue draw commands, so the work is finished before the clock is read. Otherwise
    // part of the engine's cost could fall into the bare loop's interval.
    bench::finishDrawing(renderer);
    auto t1 = clock::now();
    bare.draw(renderer);
    bench::finishDrawing(renderer);
    auto t2 = clock::now();
    // Warm-up frames are drawn in full but not recorded: the loop runs 210 times and keeps 200
    // samples for each side.
    if (i < kWarmUp) continue;
    engineMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    bareMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  const double e = bench::median(engineMs), b = bench::median(bareMs);
  std::printf("%-34s engine %7.3f ms  bare SDL %7.3f ms  ratio %.3f  (goal <= 1.15)\n", name, e, b, e / b);
  // The context is a local variable and the director outlives this call, so the pointer has to be
  // withdrawn before returning.
  director->setRenderContext(nullptr);
  director->reset();
}

}  // namespace

int main() {
  engine::FileUtils::getInstance()->setDefaultResourceRootPath(".");
  std::printf("frame: %d alpha-blended 128x128 sprites + %d labels at 800x1280, median of %d frames\n", bench::kSprites,
              bench::kLabels, kFrames);

  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 800, 1280, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* software = SDL_CreateSoftwareRenderer(surface);
  measure("software renderer (headless)", software);
  // The software renderer draws into the surface's memory, so it goes before the surface.
  SDL_DestroyRenderer(software);
  SDL_FreeSurface(surface);

  // SDL reads the driver hint while video starts, so it has to be set before SDL_Init.
  if (!std::getenv("DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::printf("accelerated renderer: unavailable (%s)\n", SDL_GetError());
    // A machine without usable video is not a failure: the software figures are already printed,
    // so the exit code stays 0.
    return 0;
  }
  SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 800, 1280, SDL_WINDOW_HIDDEN);
  // A missing window leaves the renderer null too, so one branch below reports either failure.
  SDL_Renderer* accelerated = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  if (!accelerated) {
    std::printf("accelerated renderer: unavailable (%s)\n", SDL_GetError());
  } else {
    SDL_RendererInfo info;
    SDL_GetRendererInfo(accelerated, &info);
    const std::string name = std::string("accelerated renderer (") + info.name + ", " + SDL_GetCurrentVideoDriver() +
                             ")";
    measure(name.c_str(), accelerated);
    SDL_DestroyRenderer(accelerated);
  }
  if (window) SDL_DestroyWindow(window);
  engine::closeAllFonts();
  SDL_Quit();
  return 0;
}
