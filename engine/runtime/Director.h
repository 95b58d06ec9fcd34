#pragma once
// Runs the game: the stack of scenes, the frame (step), and the runtime that
// nodes reach through NodeRuntime (the scheduler, the action manager and the
// input dispatcher). One frame, step(dt), does in order:
// the frame hooks, the scheduler (actions, updates, timers) unless paused, a
// pending scene change, and drawing when a render context is attached.
// Scene changes asked for during a frame take effect at that point of the
// same frame: the leaving scene gets onExit (and cleanup unless it stays on
// the stack), the new one onEnter.
#include <functional>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Scene.h"

namespace engine {

class RenderContext;

class Director {
 public:
  static Director* getInstance();

  void runWithScene(Scene* scene);
  void pushScene(Scene* scene);
  // Pops the running scene; popping the last one ends the game.
  void popScene();
  void popToRootScene();
  void replaceScene(Scene* scene);
  template <class T>
  void runWithScene(const Ptr<T>& scene) {
    runWithScene(static_cast<Scene*>(scene.get()));
  }
  template <class T>
  void pushScene(const Ptr<T>& scene) {
    pushScene(static_cast<Scene*>(scene.get()));
  }
  template <class T>
  void replaceScene(const Ptr<T>& scene) {
    replaceScene(static_cast<Scene*>(scene.get()));
  }
  Scene* getRunningScene() const { return running_.get(); }
  size_t getSceneCount() const { return stack_.size(); }

  // The design area: 800 × 1280, origin (0, 0) (exact fit).
  Size getVisibleSize() const { return runtime_.design; }
  Vec2 getVisibleOrigin() const { return Vec2::ZERO; }
  Size getWinSize() const { return runtime_.design; }
  void setDesignResolutionSize(float width, float height) { runtime_.design = Size(width, height); }

  // Seconds per frame the window aims for (headless runs always use 1/60).
  void setAnimationInterval(double seconds) { interval_ = seconds > 0 ? seconds : interval_; }
  double getAnimationInterval() const { return interval_; }
  // Pause stops actions and timers but keeps drawing.
  void pause() { paused_ = true; }
  void resume() { paused_ = false; }
  bool isPaused() const { return paused_; }
  // Stopping the animation stops frames altogether (the app in the background).
  void stopAnimation() { animating_ = false; }
  void startAnimation() { animating_ = true; }
  bool isAnimating() const { return animating_; }
  // Asks the main loop to finish after this frame.
  void end() { ending_ = true; }
  bool isEnding() const { return ending_; }

  // Runs once at the start of every frame, on the game thread, in the order
  // added. Returns an id for removeFrameHook.
  int addFrameHook(std::function<void()> hook);
  void removeFrameHook(int id);

  void step(float dt);
  unsigned getTotalFrames() const { return frames_; }

  void setRenderContext(RenderContext* context) { context_ = context; }
  RenderContext* getRenderContext() const { return context_; }
  void setClearColor(Color3B color) { clear_ = color; }
  // Draws the running scene into the render context (step does this too).
  void drawScene();

  Scheduler* getScheduler() { return &runtime_.scheduler; }
  ActionManager* getActionManager() { return &runtime_.actions; }
  EventDispatcher* getEventDispatcher() { return &runtime_.input; }

  // Drops every scene, action, timer and hook and clears the flags (shutdown and tests).
  void reset();

 private:
  Director();
  void setNextScene();
  void dropFromStack();

  Runtime runtime_;
  std::vector<Ptr<Scene>> stack_;
  Ptr<Scene> running_;
  Ptr<Scene> next_;
  bool cleanupLeaving_ = false;
  double interval_ = 1.0 / 60;
  bool paused_ = false;
  bool animating_ = true;
  bool ending_ = false;
  unsigned frames_ = 0;
  RenderContext* context_ = nullptr;
  Color3B clear_ = Color3B::BLACK;
  struct Hook {
    int id;
    std::function<void()> run;
  };
  std::vector<Hook> hooks_;
  int nextHookId_ = 0;
};

}  // namespace engine
