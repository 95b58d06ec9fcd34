#pragma once
// The desktop window's main loop: SDL events become touches (left mouse
// button, in design units), keys (Escape and Android Back → Back, Return,
// Backspace, Space), text for the focused entry box, and the application's
// background / foreground calls (minimised, restored, closed). F11 and
// Alt+Enter switch full screen. A frame that would draw what the window
// already shows is neither drawn nor presented, and after half a second of
// such frames the loop steps at a slow idle rate until input arrives or a
// frame changes again.
#include <SDL_events.h>

#include "engine/platform/Application.h"

namespace engine {

class RenderTarget;
class WindowTarget;

// Tells the application about background and foreground once each way.
class AppLifecycle {
 public:
  explicit AppLifecycle(Application& app) : app_(app) {}
  void background();
  void foreground();
  bool inBackground() const { return inBackground_; }

 private:
  Application& app_;
  bool inBackground_ = false;
};

// After this many frames in a row that drew nothing new, a loop steps at the
// idle rate (an input event still wakes it at once).
inline constexpr int kFramesBeforeIdle = 30;
inline constexpr int kIdleStepMilliseconds = 50;

// Window events after which the last frame must be drawn again.
bool needsRedraw(const SDL_Event& event);

// Delivers one event; false when the window asked to close.
bool handleWindowEvent(const SDL_Event& event, const RenderTarget& target, AppLifecycle& lifecycle);

// Runs frames at the Director's animation interval until the window closes,
// the Director ends or a stop signal arrives; then the application goes to
// the background.
void runWindowLoop(WindowTarget& window, AppLifecycle& lifecycle);

}  // namespace engine
