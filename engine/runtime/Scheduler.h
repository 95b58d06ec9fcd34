#pragma once
// Per-frame callbacks and timers, stepped once a frame by the Director with
// the frame's dt: first every action, then every scheduleUpdate() target (by
// priority, then order of scheduling), then the timers in the order they were
// scheduled. Everything is driven by dt alone, so a run with fixed frames is
// reproducible. Callbacks may schedule and unschedule anything, their own
// timer included; what is scheduled during a step first runs on the next one.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Node;
class ActionManager;

class Scheduler {
 public:
  using Callback = std::function<void(float)>;
  static constexpr unsigned REPEAT_FOREVER = ~0u;

  explicit Scheduler(ActionManager& actions);
  ~Scheduler();

  // A target of null is a global timer that always runs; a node target runs
  // only while node->isActive(). Scheduling an existing (target, key) updates
  // its interval and keeps its progress.
  void schedule(Callback callback, Node* target, float interval, unsigned repeat, float delay, const std::string& key);
  void unschedule(const std::string& key, const Node* target);
  void unscheduleAllForTarget(const Node* target);
  bool isScheduled(const std::string& key, const Node* target) const;

  void scheduleUpdate(Node* target, int priority = 0);
  void unscheduleUpdate(const Node* target);

  // Multiplies every dt (1 = real speed).
  void setTimeScale(float scale) { timeScale_ = scale; }
  float getTimeScale() const { return timeScale_; }

  void update(float dt);
  size_t timerCount() const;

 private:
  struct Timer;
  struct UpdateEntry {
    Node* target;
    int priority;
    bool removed;
  };
  static void compact(std::vector<std::shared_ptr<Timer>>& timers);

  ActionManager& actions_;
  std::vector<std::shared_ptr<Timer>> timers_;
  std::vector<UpdateEntry> updates_;
  bool updatesDirty_ = false;
  float timeScale_ = 1;
};

}  // namespace engine
