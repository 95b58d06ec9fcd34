#pragma once
// What a node asks of the runtime that steps it: its timers, its actions, the
// input listeners that live and die with it, and the size of the design area.
// The Director owns the one runtime and installs it here when it is made; the
// scene graph knows only this interface, so nothing under engine/scene
// includes the layers that step it.
#include <functional>
#include <string>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"

namespace engine {

class Action;
class EventListener;
class Node;

class NodeRuntime {
 public:
  using Callback = std::function<void(float)>;

  // The installed runtime. Asked before any is installed, it has the runtime
  // layer make its default one (makeDefaultNodeRuntime), as nodes may be
  // made and measured before the game starts.
  static NodeRuntime& current();
  static void install(NodeRuntime* runtime);

  // The area scenes and layers fill.
  virtual Size visibleSize() const = 0;

  // Timers: a node's run only while it is active (see Scheduler).
  virtual void schedule(Callback callback, Node* target, float interval, unsigned repeat, float delay,
                        const std::string& key) = 0;
  virtual void unschedule(const std::string& key, const Node* target) = 0;
  virtual bool isScheduled(const std::string& key, const Node* target) const = 0;
  virtual void unscheduleAllForTarget(const Node* target) = 0;
  virtual void scheduleUpdate(Node* target) = 0;
  virtual void unscheduleUpdate(const Node* target) = 0;

  // Actions: started on the node, stepped while it is active (see ActionManager).
  virtual Action* runAction(Node* target, const Ptr<Action>& action) = 0;
  virtual void stopAllActions(const Node* target) = 0;
  virtual void stopAction(const Node* target, Action* action) = 0;
  // tagged: the first one only, or every one with the tag.
  virtual void stopActionByTag(const Node* target, int tag, bool all) = 0;
  virtual Action* getActionByTag(const Node* target, int tag) const = 0;
  virtual size_t getNumberOfRunningActions(const Node* target) const = 0;

  // Input listeners (see EventDispatcher).
  virtual void addEventListener(const Ptr<EventListener>& listener, Node* node) = 0;
  virtual void removeEventListener(EventListener* listener) = 0;
  virtual void removeEventListenersForTarget(const Node* node) = 0;

 protected:
  ~NodeRuntime() = default;
};

// Defined by the runtime layer: makes the Director, which installs its runtime.
void makeDefaultNodeRuntime();

}  // namespace engine
