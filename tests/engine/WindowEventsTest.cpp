/*
 * Feeds made-up SDL events into the window handling and checks what a recording layer and a
 * counting application get from them. Some tests hand single events to the handler through send();
 * others queue events and let runWindowLoop work through them, with a quit pushed last to end the
 * loop. The fixture opens a 500 × 800 window on SDL's dummy video driver for a design of 800 ×
 * 1280, so one window pixel is 1.6 design units.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/backend/RenderTarget.h"
#include "engine/backend/WindowLoop.h"
#include "engine/scene/Layer.h"

namespace {

using namespace engine;

class Recorder : public Layer {
 public:
  bool onTouchBegan(Touch* t, Event*) override {
    began = t->getLocation();
    return true;
  }
  void onTouchMoved(Touch* t, Event*) override { moved = t->getLocation(); }
  void onTouchEnded(Touch* t, Event*) override { ended = t->getLocation(); }
  void onKeyReleased(KeyCode key, Event*) override { keys.push_back(key); }
  Vec2 began{-1, -1}, moved{-1, -1}, ended{-1, -1};
  std::vector<KeyCode> keys;
};

class CountingApp : public Application {
 public:
  bool applicationDidFinishLaunching() override { return true; }
  void applicationDidEnterBackground() override { ++backgrounds; }
  void applicationWillEnterForeground() override { ++foregrounds; }
  int backgrounds = 0, foregrounds = 0;
};

class WindowEvents : public enginetest::EngineFixture {
 protected:
  void SetUp() override {
    // SDL picks its video driver while the subsystem starts, so the hint has to come before that
    // call.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    EngineFixture::SetUp();
    window = WindowTarget::create(Size(800, 1280), 500, 800, "test");
    ASSERT_TRUE(window);
    recorder = createNode<Recorder>();
    recorder->setTouchEnabled(true);
    recorder->setKeyboardEnabled(true);
    scene()->addChild(recorder);
  }
  void TearDown() override {
    // Taken down in the reverse order of SetUp: the engine first, then the window, and the video
    // subsystem last because the window lives in it.
    EngineFixture::TearDown();
    window.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  bool send(SDL_Event e) { return handleWindowEvent(e, *window, lifecycle); }
  static SDL_Event mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    // SDL_Event is a union, so motion and button events fill different members. The button mask in
    // the motion event marks the left button as held, as it is during a drag.
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
      e.motion.state = SDL_BUTTON_LMASK;
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = y;
    }
    return e;
  }
  static SDL_Event key(SDL_Keycode code) {
    SDL_Event e{};
    e.type = SDL_KEYUP;
    e.key.keysym.sym = code;
    return e;
  }
  static SDL_Event windowEvent(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = static_cast<Uint8>(id);
    return e;
  }
  std::unique_ptr<WindowTarget> window;
  Ptr<Recorder> recorder;
  CountingApp app;
  // Built from `app`, so it has to stay declared after it: members are initialised in the order of
  // declaration.
  AppLifecycle lifecycle{app};
};

TEST_F(WindowEvents, MouseBecomesTouchesInDesignUnitsWithTheDesignsShapeKept) {
  // The y axis is turned over as well as scaled: (250, 400) gives 250 × 1.6 = 400 and (800 - 400)
  // × 1.6 = 640, and the window's top left corner becomes (0, 1280).
  send(mouse(SDL_MOUSEBUTTONDOWN, 250, 400));
  send(mouse(SDL_MOUSEMOTION, 0, 0));
  send(mouse(SDL_MOUSEBUTTONUP, 500, 800));
  EXPECT_EQ(recorder->began, Vec2(400, 640));
  EXPECT_EQ(recorder->moved, Vec2(0, 1280));
  EXPECT_EQ(recorder->ended, Vec2(800, 0));
  // A wider window: the design keeps its shape, 500 × 800 in the middle with
  // bars of 250 on each side; a point in a bar lies outside the design.
  SDL_SetWindowSize(window->window(), 1000, 800);
  // The left bar comes off before scaling: (375 - 250) × 1.6 = 200, and (800 - 200) × 1.6 = 960.
  send(mouse(SDL_MOUSEBUTTONDOWN, 375, 200));
  EXPECT_EQ(recorder->began, Vec2(200, 960));
  // (100 - 250) × 1.6 = -240: a touch in the bar is still delivered, with a coordinate outside the
  // design.
  send(mouse(SDL_MOUSEBUTTONDOWN, 100, 200));
  EXPECT_LT(recorder->began.x, 0);
  // A taller one: bars above and below.
  SDL_SetWindowSize(window->window(), 500, 1000);
  send(mouse(SDL_MOUSEBUTTONDOWN, 250, 100 + 400));
  EXPECT_EQ(recorder->began, Vec2(400, 640));
}

TEST_F(WindowEvents, EscapeIsBackAndTheLifecycleIsToldOnceEachWay) {
  send(key(SDLK_ESCAPE));
  send(key(SDLK_AC_BACK));
  send(key(SDLK_RETURN));
  EXPECT_EQ(recorder->keys, (std::vector<KeyCode>{KeyCode::Back, KeyCode::Back, KeyCode::Return}));
  send(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
  // A second minimise without a restore between must not be counted again.
  send(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
  EXPECT_EQ(app.backgrounds, 1);
  send(windowEvent(SDL_WINDOWEVENT_RESTORED));
  EXPECT_EQ(app.foregrounds, 1);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_FALSE(send(quit));
}

TEST_F(WindowEvents, ClosingTheWindowSendsTheAppToTheBackground) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  runWindowLoop(*window, lifecycle);
  EXPECT_EQ(app.backgrounds, 1);
}

}  // namespace

namespace {

// Both shortcuts are pushed as a press and a release. The recorder hears releases, so an empty
// record for them means that the key-up was held back too, not just the key-down that switches.
TEST_F(WindowEvents, F11AndAltEnterSwitchFullScreenAndTheGameHearsNeither) {
  auto push = [](Uint32 type, SDL_Keycode code, Uint16 mod) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = code;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  };
  auto quitLoop = [] {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  };
  push(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT);
  push(SDL_KEYUP, SDLK_RETURN, KMOD_LALT);
  quitLoop();
  runWindowLoop(*window, lifecycle);
  // SDL's desktop full-screen flag contains this bit as well, so the test holds for either kind of
  // full screen.
  EXPECT_NE(SDL_GetWindowFlags(window->window()) & SDL_WINDOW_FULLSCREEN, 0u);
  push(SDL_KEYDOWN, SDLK_F11, KMOD_NONE);
  push(SDL_KEYUP, SDLK_F11, KMOD_NONE);
  // A plain Return still reaches the game.
  push(SDL_KEYUP, SDLK_RETURN, KMOD_NONE);
  quitLoop();
  runWindowLoop(*window, lifecycle);
  EXPECT_EQ(SDL_GetWindowFlags(window->window()) & SDL_WINDOW_FULLSCREEN, 0u);
  EXPECT_EQ(recorder->keys, (std::vector<KeyCode>{KeyCode::Return}));
}

}  // namespace
