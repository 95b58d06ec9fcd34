/*
 * Changes scenes in two phases: the stack calls edit stack_ and put the wanted scene in next_, and
 * setNextScene makes the switch inside step, after the scheduler has finished. cleanupLeaving_
 * carries from the request to the switch whether the leaving scene gets a cleanup. running_ holds
 * its own reference, so a scene dropped from the stack lives on until it has left. step tests
 * neither animating_ nor ending_; heeding them is up to its caller.
 */
#include "engine/runtime/Director.h"

#include "engine/core/Log.h"
#include "engine/platform/Audio.h"
#include "engine/scene/RenderContext.h"

namespace engine {

Director* Director::getInstance() {
  // Never destroyed: nodes released during static destruction still reach it.
  static Director* instance = new Director;
  return instance;
}

void makeDefaultNodeRuntime() { Director::getInstance(); }

Director::Director() {
  NodeRuntime::install(&runtime_);
  // Capturing this needs no later unregistering, as the Director is never destroyed.
  Audio::getInstance()->setFrameCounter([this] { return frames_; });
}

void Director::runWithScene(Scene* scene) {
  if (!scene) return;
  if (running_ || !stack_.empty()) {
    replaceScene(scene);
    return;
  }
  pushScene(scene);
  startAnimation();
}

void Director::pushScene(Scene* scene) {
  if (!scene) return;
  cleanupLeaving_ = false;
  stack_.emplace_back(scene);
  next_ = Ptr<Scene>(scene);
}

void Director::popScene() {
  if (stack_.empty()) return;
  dropFromStack();
  if (stack_.empty()) {
    end();
    return;
  }
  cleanupLeaving_ = true;
  next_ = stack_.back();
}

void Director::popToRootScene() {
  if (stack_.size() <= 1) return;
  while (stack_.size() > 1) dropFromStack();
  cleanupLeaving_ = true;
  next_ = stack_.back();
}

void Director::dropFromStack() {
  Ptr<Scene> dropped = std::move(stack_.back());
  stack_.pop_back();
  // The running scene is cleaned up when it leaves; any other never runs again.
  if (dropped != running_) dropped->cleanup();
}

void Director::replaceScene(Scene* scene) {
  if (!scene) return;
  if (stack_.empty()) {
    runWithScene(scene);
    return;
  }
  dropFromStack();
  cleanupLeaving_ = true;
  stack_.emplace_back(scene);
  next_ = Ptr<Scene>(scene);
}

void Director::setNextScene() {
  Ptr<Scene> leaving = running_;
  // next_ is emptied before any callback runs, so a change requested from onExit or onEnter stays
  // pending until the next frame.
  Ptr<Scene> entering = std::move(next_);
  next_.reset();
  // Pushing a scene and popping it within one frame ends here: next_ is the running scene again,
  // which gets neither onExit nor onEnter.
  if (leaving == entering) return;
  if (leaving) {
    leaving->onExit();
    if (cleanupLeaving_) leaving->cleanup();
  }
  // A press must not carry over, or its moves could still go to listeners claimed under the old
  // scene.
  runtime_.input.touchCancelled();
  running_ = entering;
  runtime_.input.setScene(running_.get());
  if (running_) running_->onEnter();
}

int Director::addFrameHook(std::function<void()> hook) {
  hooks_.push_back(Hook{++nextHookId_, std::move(hook)});
  return nextHookId_;
}

void Director::removeFrameHook(int id) {
  std::erase_if(hooks_, [id](const Hook& h) { return h.id == id; });
}

void Director::step(float dt) {
  // Hooks may remove themselves; run a copy.
  auto hooks = hooks_;
  for (auto& hook : hooks) hook.run();
  if (!paused_) runtime_.scheduler.update(dt);
  // Outside the pause test, so scenes can change while the game is paused.
  if (next_) setNextScene();
  drawScene();
  ++frames_;
}

void Director::drawScene() {
  if (!context_) return;
  context_->beginFrame(clear_);
  if (running_) running_->visit(*context_, AffineTransform::IDENTITY, DrawState{});
  context_->endFrame();
}

void Director::reset() {
  // Comes before onExit because the dispatcher delivers the cancellation only to listeners whose
  // node is still running.
  runtime_.input.touchCancelled();
  runtime_.input.setTextInputTarget(nullptr);
  if (running_) {
    running_->onExit();
    running_->cleanup();
  }
  for (auto& scene : stack_) scene->cleanup();
  running_.reset();
  runtime_.input.setScene(nullptr);
  next_.reset();
  stack_.clear();
  hooks_.clear();
  paused_ = false;
  animating_ = true;
  ending_ = false;
  frames_ = 0;
}

}  // namespace engine
