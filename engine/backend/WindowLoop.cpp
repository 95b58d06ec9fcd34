/*
 * Feeds SDL events to the Director's event dispatcher and the application, and steps the Director
 * at its animation interval. Each pass of the loop first drains the event queue, where the
 * full-screen keys are taken out before handleWindowEvent sees them. It then either waits, while
 * the game is paused or in the background, or steps one frame and presents it if something was
 * drawn. The loop and the event handling share one AppLifecycle, so minimising the window both
 * informs the application and halts the stepping.
 */
#include "engine/backend/WindowLoop.h"

#include <SDL.h>

#include <algorithm>

#include "engine/backend/RenderTarget.h"
#include "engine/backend/StopSignals.h"
#include "engine/core/Log.h"
#include "engine/runtime/Director.h"

namespace engine {

namespace {

// Keys with the same meaning share a code, so keypad Enter acts as Return. A key without a code of
// its own still reaches the game, as Other.
KeyCode keyOf(SDL_Keycode key) {
  switch (key) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return KeyCode::Back;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KeyCode::Return;
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_SPACE: return KeyCode::Space;
    default: return KeyCode::Other;
  }
}

// F11 and Alt+Enter switch full screen on and off; the game hears neither
// the key nor its release.
class FullScreenKeys {
 public:
  // True means the event is used up and must not be passed on. The release is matched by key
  // alone, so with Alt+Enter the release of Enter is swallowed even if Alt was let go first.
  bool take(const SDL_Event& event, SDL_Window* window) {
    if (event.type == SDL_KEYUP && held_ != SDLK_UNKNOWN && event.key.keysym.sym == held_) {
      held_ = SDLK_UNKNOWN;
      return true;
    }
    if (event.type != SDL_KEYDOWN) return false;
    const SDL_Keycode key = event.key.keysym.sym;
    const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
    if (key != SDLK_F11 && !(alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))) return false;
    held_ = key;
    // Auto-repeats are swallowed too but must not toggle, or holding F11 would flip the mode over
    // and over.
    if (!event.key.repeat) {
      const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
      if (SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        logf(LogLevel::Warn, "engine", "full screen: %s", SDL_GetError());
      else
        logf(LogLevel::Debug, "engine", "full screen %s", full ? "off" : "on");
    }
    return true;
  }

 private:
  // The key whose release is still to be swallowed; SDLK_UNKNOWN when there is none.
  SDL_Keycode held_ = SDLK_UNKNOWN;
};

}  // namespace

// After a render reset the scene is the same but its pixels may be gone, so skipping the unchanged
// frame would leave a stale window.
bool needsRedraw(const SDL_Event& event) {
  if (event.type == SDL_RENDER_TARGETS_RESET || event.type == SDL_RENDER_DEVICE_RESET) return true;
  if (event.type != SDL_WINDOWEVENT) return false;
  switch (event.window.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED: return true;
    default: return false;
  }
}

// The flag absorbs repeats: a minimise followed by the end of the loop gives the application one
// call, not two.
void AppLifecycle::background() {
  if (inBackground_) return;
  inBackground_ = true;
  app_.applicationDidEnterBackground();
}

void AppLifecycle::foreground() {
  if (!inBackground_) return;
  inBackground_ = false;
  app_.applicationWillEnterForeground();
}

bool handleWindowEvent(const SDL_Event& event, const RenderTarget& target, AppLifecycle& lifecycle) {
  auto* input = Director::getInstance()->getEventDispatcher();
  switch (event.type) {
    case SDL_QUIT: return false;
    case SDL_APP_WILLENTERBACKGROUND: lifecycle.background(); break;
    case SDL_APP_DIDENTERFOREGROUND: lifecycle.foreground(); break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_MINIMIZED) lifecycle.background();
      if (event.window.event == SDL_WINDOWEVENT_RESTORED) lifecycle.foreground();
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT) input->touchBegan(target.toDesign(event.button.x, event.button.y));
      break;
    case SDL_MOUSEMOTION:
      // Motion counts as a touch only while the left button is down; plain hovering is dropped.
      if (event.motion.state & SDL_BUTTON_LMASK) input->touchMoved(target.toDesign(event.motion.x, event.motion.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.button == SDL_BUTTON_LEFT) input->touchEnded(target.toDesign(event.button.x, event.button.y));
      break;
    case SDL_KEYDOWN:
      // Holding a key gives one keyPressed; repeated characters still arrive as SDL_TEXTINPUT.
      if (!event.key.repeat) input->keyPressed(keyOf(event.key.keysym.sym));
      break;
    case SDL_KEYUP: input->keyReleased(keyOf(event.key.keysym.sym)); break;
    case SDL_TEXTINPUT: input->textEntered(event.text.text); break;
    default: break;
  }
  return true;
}

void runWindowLoop(WindowTarget& window, AppLifecycle& lifecycle) {
  auto* director = Director::getInstance();
  auto* input = director->getEventDispatcher();
  RenderContext& context = window.context();
  director->setRenderContext(&context);
  // Frames that draw the same as the last one are neither drawn nor shown.
  context.setSkipUnchangedFrames(true);
  FullScreenKeys fullScreen;
  int unchangedFrames = 0;
  Uint64 last = SDL_GetPerformanceCounter();
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  bool open = true;
  while (open && !director->isEnding() && !stopSignal()) {
    SDL_Event event;
    while (open && SDL_PollEvent(&event)) {
      if (needsRedraw(event)) context.invalidate();
      // Input brings back the full frame rate at once; a window event does so only through a frame
      // that gets drawn.
      if (event.type != SDL_WINDOWEVENT) unchangedFrames = 0;
      if (!fullScreen.take(event, window.window())) open = handleWindowEvent(event, window, lifecycle);
    }
    if (!open) break;
    // Text input (and an on-screen keyboard where there is one) only while an entry box has the focus.
    const bool wantText = input->getTextInputTarget() != nullptr;
    if (wantText != static_cast<bool>(SDL_IsTextInputActive())) wantText ? SDL_StartTextInput() : SDL_StopTextInput();
    if (!director->isAnimating() || lifecycle.inBackground()) {
      // The null pointer leaves the event in the queue for the poll above. The timeout lets the
      // loop notice a stop signal or a resumed Director within about 100 ms.
      SDL_WaitEventTimeout(nullptr, 100);
      // Restarting the clock keeps the paused time out of the next step.
      last = SDL_GetPerformanceCounter();
      continue;
    }
    // With an interval of 1/60 s, a stall of 2 s advances the game by 4/60 s, about 67 ms.
    const Uint64 now = SDL_GetPerformanceCounter();
    // Real time, but never a jump of more than a few frames (after a stall).
    const double dt = std::min(static_cast<double>(now - last) / frequency, 4 * director->getAnimationInterval());
    last = now;
    director->step(static_cast<float>(dt));
    if (context.frameDrawn()) {
      window.present();
      unchangedFrames = 0;
    } else {
      ++unchangedFrames;
    }
    // The 31st unchanged frame in a row is the first to wait here. The clock is not restarted, so
    // the wait counts as game time in the next step.
    if (unchangedFrames > kFramesBeforeIdle) {
      SDL_WaitEventTimeout(nullptr, kIdleStepMilliseconds);
      continue;
    }
    const double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / frequency;
    const double spare = director->getAnimationInterval() - spent;
    // SDL_Delay takes whole milliseconds: 12.7 ms to spare sleeps 12. The test also keeps a
    // negative remainder, after a slow frame, from being cast to unsigned.
    if (spare > 0.001) SDL_Delay(static_cast<Uint32>(spare * 1000));
  }
  context.setSkipUnchangedFrames(false);
  director->setRenderContext(nullptr);
  // Does nothing if the window was already minimised.
  lifecycle.background();
}

}  // namespace engine
