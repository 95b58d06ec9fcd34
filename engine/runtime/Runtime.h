/*
 * Forwards the calls of NodeRuntime to three members: timers and updates to scheduler, actions to
 * actions, listeners to input. Apart from these it holds just the design size. The scheduler steps
 * the actions from its own update, so one call with the frame time drives both.
 */
#pragma once
// The one runtime the Director owns: the action manager, the scheduler that
// steps it, the input dispatcher and the design area. It answers what nodes
// ask of it through NodeRuntime.
#include "engine/core/Geometry.h"
#include "engine/runtime/ActionManager.h"
#include "engine/runtime/EventDispatcher.h"
#include "engine/runtime/Scheduler.h"
#include "engine/scene/NodeRuntime.h"

namespace engine {

class Runtime final : public NodeRuntime {
 public:
  Runtime() : scheduler(actions) {}
  // A copy's scheduler would still refer to the action manager of the object it was copied from.
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Must stay declared before scheduler, which keeps a reference to it: members are built in this
  // order and destroyed in reverse, so the scheduler goes first.
  ActionManager actions;
  Scheduler scheduler;
  EventDispatcher input;
  Size design{800, 1280};

  Size visibleSize() const override { return design; }

  void schedule(Callback callback, Node* target, float interval, unsigned repeat, float delay,
                const std::string& key) override {
    scheduler.schedule(std::move(callback), target, interval, repeat, delay, key);
  }
  void unschedule(const std::string& key, const Node* target) override { scheduler.unschedule(key, target); }
  bool isScheduled(const std::string& key, const Node* target) const override {
    return scheduler.isScheduled(key, target);
  }
  void unscheduleAllForTarget(const Node* target) override { scheduler.unscheduleAllForTarget(target); }
  // No priority can be passed through this interface; the scheduler's default applies, so updates
  // requested here run among themselves in the order they were scheduled.
  void scheduleUpdate(Node* target) override { scheduler.scheduleUpdate(target); }
  void unscheduleUpdate(const Node* target) override { scheduler.unscheduleUpdate(target); }

  Action* runAction(Node* target, const Ptr<Action>& action) override { return actions.run(target, action); }
  void stopAllActions(const Node* target) override { actions.stopAll(target); }
  void stopAction(const Node* target, Action* action) override { actions.stop(target, action); }
  void stopActionByTag(const Node* target, int tag, bool all) override { actions.stopByTag(target, tag, all); }
  Action* getActionByTag(const Node* target, int tag) const override { return actions.getByTag(target, tag); }
  size_t getNumberOfRunningActions(const Node* target) const override { return actions.runningCount(target); }

  void addEventListener(const Ptr<EventListener>& listener, Node* node) override {
    input.addEventListenerWithSceneGraphPriority(listener, node);
  }
  void removeEventListener(EventListener* listener) override { input.removeEventListener(listener); }
  void removeEventListenersForTarget(const Node* node) override { input.removeEventListenersForTarget(node); }
};

}  // namespace engine
