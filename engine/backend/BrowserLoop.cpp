#include "engine/backend/BrowserLoop.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/BrowserStorage.h"
#include "engine/backend/Launcher.h"
#include "engine/backend/RenderTarget.h"
#include "engine/backend/SceneDump.h"
#include "engine/backend/ScriptDriver.h"
#include "engine/backend/WindowLoop.h"
#include "engine/core/Log.h"
#include "engine/core/Seams.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/FileUtils.h"
#include "engine/runtime/Director.h"

namespace engine {
namespace {

constexpr const char* kDataFolder = "/data";
constexpr const char* kAssetFolder = "/assets";

// The page: everything lives as long as the tab.
struct Page {
  Application* app = nullptr;
  std::string title;
  LaunchOptions options;
  std::unique_ptr<RenderTarget> target;
  WindowTarget* window = nullptr;
  std::unique_ptr<AppLifecycle> lifecycle;
  bool live = false;  // the browser calls the frames (not a script run)
  double lastFrame = 0;
  int unchangedFrames = 0;
  bool idleTiming = false;  // the browser calls at the idle rate instead of every animation frame
  // The last live frame's update and draw times in milliseconds (benches).
  double updateMs = 0, drawMs = 0;
};

Page& page() {
  static Page instance;
  return instance;
}

// The page's viewport in CSS pixels.
EM_JS(int, viewportWidth, (), { return Math.max(1, window.innerWidth | 0); });
EM_JS(int, viewportHeight, (), { return Math.max(1, window.innerHeight | 0); });
EM_JS(void, tellScriptDone, (int status), {
  Module["scriptStatus"] = status;
  if (Module["onScriptDone"]) Module["onScriptDone"](status);
});
EM_JS(void, tellRunning, (), {
  if (Module["onRunning"]) Module["onRunning"]();
});

// The largest rectangle of the design's shape that fits the viewport.
void fitCanvas() {
  Page& p = page();
  if (!p.window) return;
  const Size design = Director::getInstance()->getVisibleSize();
  const double vw = viewportWidth(), vh = viewportHeight();
  const double scale = std::min(vw / design.width, vh / design.height);
  const int w = std::max(1, static_cast<int>(std::floor(design.width * scale)));
  const int h = std::max(1, static_cast<int>(std::floor(design.height * scale)));
  SDL_SetWindowSize(p.window->window(), w, h);
}

EM_BOOL onResize(int, const EmscriptenUiEvent*, void*) {
  fitCanvas();
  return EM_FALSE;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
  if (!page().lifecycle) return EM_FALSE;
  if (event->hidden) {
    page().lifecycle->background();
  } else {
    page().lifecycle->foreground();
    page().lastFrame = emscripten_get_now();
  }
  return EM_FALSE;
}

// Delivers the input waiting in SDL's queue.
void takeInput() {
  Page& p = page();
  RenderContext& context = p.window->context();
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (needsRedraw(event)) context.invalidate();
    if (event.type != SDL_WINDOWEVENT) p.unchangedFrames = 0;
    handleWindowEvent(event, *p.window, *p.lifecycle);
  }
}

void frame() {
  Page& p = page();
  auto* director = Director::getInstance();
  // A save is on its way to IndexedDB: the game goes on once it is there.
  if (ornaly_storage_busy()) return;
  takeInput();
  RenderContext& context = p.window->context();
  auto* input = director->getEventDispatcher();
  const bool wantText = input->getTextInputTarget() != nullptr;
  if (wantText != static_cast<bool>(SDL_IsTextInputActive())) wantText ? SDL_StartTextInput() : SDL_StopTextInput();
  const double now = emscripten_get_now();
  if (!director->isAnimating() || p.lifecycle->inBackground()) {
    p.lastFrame = now;
    return;
  }
  // Nothing new drawn for a while: the browser calls at the idle rate (a
  // timer instead of every animation frame) until something changes or input
  // arrives.
  const bool idle = p.unchangedFrames > kFramesBeforeIdle;
  if (idle != p.idleTiming) {
    p.idleTiming = idle;
    idle ? emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, kIdleStepMilliseconds)
         : emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
  }
  // Real time, but never a jump of more than a few frames (after a stall).
  const double dt = std::min((now - p.lastFrame) / 1000.0, 4 * director->getAnimationInterval());
  p.lastFrame = now;
  // The update and the drawing are timed apart: the frame without a render
  // context is the update, then the scene is drawn (unless unchanged).
  director->setRenderContext(nullptr);
  director->step(static_cast<float>(dt));
  director->setRenderContext(&context);
  const double updated = emscripten_get_now();
  director->drawScene();
  if (context.frameDrawn()) {
    p.window->present();
    p.unchangedFrames = 0;
  } else {
    ++p.unchangedFrames;
  }
  p.updateMs = updated - now;
  p.drawMs = emscripten_get_now() - updated;
}

void runScript() {
  Page& p = page();
  auto* director = Director::getInstance();
  if (p.window) director->setRenderContext(&p.target->context());
  ScriptDriver driver(*director, *p.target, p.window != nullptr, [&p] { p.lifecycle->background(); });
  const int status = driver.runFile(p.options.script);
  p.target->present();
  tellScriptDone(status);
}

void launch(int persistent) {
  Page& p = page();
  setDataFolder(p.options.dataDir.empty() ? kDataFolder : p.options.dataDir);
  if (!persistent) logMessage(LogLevel::Warn, "engine", "the data folder lives in memory only");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    logf(LogLevel::Error, "engine", "SDL: %s", SDL_GetError());
    return;
  }
  FileUtils::getInstance()->setDefaultResourceRootPath(p.options.assetDir.empty() ? kAssetFolder : p.options.assetDir);
  auto* director = Director::getInstance();
  const Size design = director->getVisibleSize();
  const bool software = p.options.has("software");
  // A script with the software renderer draws exactly as the desktop's headless run.
  if (!p.options.script.empty() && software) {
    p.target = HeadlessTarget::create(design);
  } else {
    WindowOptions windowOptions;
    windowOptions.resizable = false;
    windowOptions.highDensity = true;
    windowOptions.software = software;
    auto created = WindowTarget::create(design, static_cast<int>(design.width) / 2, static_cast<int>(design.height) / 2,
                                        p.title, windowOptions);
    p.window = created.get();
    p.target = std::move(created);
  }
  if (!p.target) return;
  fitCanvas();
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onResize);
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, onVisibility);

  const std::string script = p.options.script;
  p.app->setOptions(p.options);
  p.lifecycle = std::make_unique<AppLifecycle>(*p.app);
  if (!p.app->applicationDidFinishLaunching()) {
    logMessage(LogLevel::Error, "engine", "the application failed to launch");
    return;
  }
  if (!script.empty()) {
    runScript();
    return;
  }
  director->setRenderContext(&p.window->context());
  // Frames that draw the same as the last one are neither drawn nor shown.
  p.window->context().setSkipUnchangedFrames(true);
  p.lastFrame = emscripten_get_now();
  p.live = true;
  tellRunning();
  emscripten_set_main_loop(frame, 0, 0);
}

}  // namespace

void startBrowserMain(int argc, char** argv, Application& app, const AppDescriptor& descriptor) {
  Page& p = page();
  p.app = &app;
  p.title = descriptor.title;
  std::string error;
  if (!parseLaunchOptions(std::vector<std::string>(argv + 1, argv + argc), p.options, error)) {
    std::fprintf(stderr, "ornaly: %s\n", error.c_str());
    return;
  }
  // The page has no headless mode; a script runs on the page's canvas.
  p.options.headless = false;
  if (p.options.seed) seedRandom(*p.options.seed);
  if (p.options.clock) setScriptedClock(*p.options.clock);
  ornaly_storage_mount(p.options.dataDir.empty() ? kDataFolder : p.options.dataDir.c_str(), launch);
}

}  // namespace engine

// Called by the page.
extern "C" {

// The browser's Back (the page's history) is the Back key.
EMSCRIPTEN_KEEPALIVE void ornaly_back() {
  auto* input = engine::Director::getInstance()->getEventDispatcher();
  input->keyPressed(engine::KeyCode::Back);
  input->keyReleased(engine::KeyCode::Back);
}

// The input waiting in SDL's queue reaches the game now instead of at the next
// frame. The page calls it from its own touch and mouse listeners, so that
// what a tap does happens while the browser still handles the gesture (a
// browser gives a text field the on-screen keyboard only then).
EMSCRIPTEN_KEEPALIVE void ornaly_take_input() {
  if (engine::page().live && !ornaly_storage_busy()) engine::takeInput();
}

// The running scene as the headless driver's dump line.
EMSCRIPTEN_KEEPALIVE const char* ornaly_dump() {
  static std::string text;
  text = engine::dumpScene(*engine::Director::getInstance());
  return text.c_str();
}

// The page is being left (closed, reloaded, navigated away): the game saves.
EMSCRIPTEN_KEEPALIVE void ornaly_leave() {
  if (engine::page().lifecycle) engine::page().lifecycle->background();
}

// 1 while a save is on its way to IndexedDB.
EMSCRIPTEN_KEEPALIVE int ornaly_saving() { return ornaly_storage_busy(); }

// The last live frame's update and draw times, in milliseconds.
EMSCRIPTEN_KEEPALIVE double ornaly_update_ms() { return engine::page().updateMs; }
EMSCRIPTEN_KEEPALIVE double ornaly_draw_ms() { return engine::page().drawMs; }
}
