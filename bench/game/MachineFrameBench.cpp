// One frame of the slot machine during a spin: nine scrolling reels, the line
// overlays and every display, with the real artwork. Prints the median update
// (scheduler, actions, scrolling; no drawing) and the median draw in the
// software renderer (headless) and in the accelerated one when it can be made.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/FinishDrawing.h"
#include "bench/support/Timing.h"
#include "engine/core/Seams.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/FileUtils.h"
#include "engine/runtime/Director.h"
#include "engine/scene/FontCache.h"
#include "engine/scene/RenderContext.h"
#include "game/slot/gameScene.h"
#include "game/state/gameData.h"

namespace {

constexpr int kFrames = 300;
constexpr int kWarmUp = 10;
constexpr float kDt = 1.0f / 60;

using Clock = std::chrono::steady_clock;

double ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// A machine that spins again as soon as each spin has been evaluated.
gameScene* startSpinningMachine() {
  auto* director = engine::Director::getInstance();
  director->reset();
  director->setDesignResolutionSize(800, 1280);
  // Far more credit than 310 frames of spinning can use up, so the machine does not stop for lack
  // of it.
  gameData::getData()->score = 1e12;
  gameData::getData()->lines = 8;
  gameData::getData()->bet = 8;
  auto scene = gameScene::scene();
  // Relies on the machine being the scene's first child; the cast gives null for any other type.
  // The returned pointer owns nothing and is good only while the scene lives, so it must not be
  // used after the director is reset.
  auto* machine = dynamic_cast<gameScene*>(scene->getChildren()[0].get());
  director->runWithScene(scene.get());
  director->step(kDt);
  return machine;
}

// Called once per frame before the clock starts, so the cost of launching a spin is left out of
// both figures. While a spin is running it does nothing.
void keepSpinning(gameScene* machine) {
  if (!machine->spinning) machine->spinCallback(nullptr);
}

struct Figures {
  double update, draw;
};

// Splits each frame into two intervals by detaching the context for the step and attaching it
// again for the drawing. The machine keeps its state between frames, so the samples cover the
// different phases of the spins.
Figures measure(SDL_Renderer* renderer) {
  auto* director = engine::Director::getInstance();
  gameScene* machine = startSpinningMachine();
  engine::RenderContext context(renderer, engine::Size(800, 1280));
  std::vector<double> updates, draws;
  for (int i = 0; i < kFrames + kWarmUp; ++i) {
    keepSpinning(machine);
    // Without a context the step updates the scene but draws nothing, which keeps drawing out of
    // the first interval.
    director->setRenderContext(nullptr);
    const auto t0 = Clock::now();
    director->step(kDt);
    const auto t1 = Clock::now();
    director->setRenderContext(&context);
    director->drawScene();
    // Queued commands must be carried out before t2, or the draw figure would cover little more
    // than issuing them.
    bench::finishDrawing(renderer);
    const auto t2 = Clock::now();
    if (i < kWarmUp) continue;
    updates.push_back(ms(t0, t1));
    draws.push_back(ms(t1, t2));
  }
  // The director must not keep a pointer to this function's local context, nor a scene that the
  // next measurement would inherit.
  director->setRenderContext(nullptr);
  director->reset();
  return {bench::median(updates), bench::median(draws)};
}

}  // namespace

int main() {
  const std::string data = (std::filesystem::temp_directory_path() / "ornaly-machine-bench").string();
  std::filesystem::create_directories(data);
  // Saved data goes to a folder of the benchmark's own, which is removed at the end.
  engine::setDataFolder(data);
  engine::FileUtils::getInstance()->setDefaultResourceRootPath(std::string(ORNALY_SOURCE_DIR) + "/assets");
  engine::FileUtils::getInstance()->setSearchPaths({"gfx", "fonts"});
  // A fixed seed makes repeated runs of the program comparable. It is set once, not per
  // measurement, so the accelerated pass continues the random sequence where the software pass
  // left it.
  engine::seedRandom(99);
  std::printf("slot machine frame during a spin (9 reels, 8 lines, all displays), median of %d frames\n", kFrames);

  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 800, 1280, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* software = SDL_CreateSoftwareRenderer(surface);
  // The update figure printed below comes from this pass alone; the accelerated pass reports only
  // its draw time.
  const Figures soft = measure(software);
  SDL_DestroyRenderer(software);
  SDL_FreeSurface(surface);
  std::printf("update                          %7.3f ms  (goal <= 1 ms)\n", soft.update);
  std::printf("draw, software renderer         %7.3f ms  (goal <= 8 ms)\n", soft.draw);

  // Has to come before SDL_Init, which picks the video driver.
  if (!std::getenv("DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  SDL_Window* window = nullptr;
  SDL_Renderer* accelerated = nullptr;
  if (SDL_Init(SDL_INIT_VIDEO) == 0) {
    window = SDL_CreateWindow("bench", 0, 0, 800, 1280, SDL_WINDOW_HIDDEN);
    accelerated = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  }
  // Null after a failure of video start, window or renderer alike, so this one branch covers all
  // three.
  if (!accelerated) {
    std::printf("draw, accelerated renderer      unavailable (%s)\n", SDL_GetError());
  } else {
    SDL_RendererInfo info;
    SDL_GetRendererInfo(accelerated, &info);
    const Figures gpu = measure(accelerated);
    std::printf("draw, accelerated renderer      %7.3f ms  (goal <= 3 ms; %s, %s)\n", gpu.draw, info.name,
                SDL_GetCurrentVideoDriver());
    SDL_DestroyRenderer(accelerated);
  }
  // The renderer belongs to the window, so the window is destroyed second.
  if (window) SDL_DestroyWindow(window);
  engine::closeAllFonts();
  SDL_Quit();
  // The overload taking an error code does not throw on a file system error, so a failed clean-up
  // leaves the benchmark's result untouched.
  std::error_code ignored;
  std::filesystem::remove_all(data, ignored);
  return 0;
}
