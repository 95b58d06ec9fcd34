#pragma once
// Timed changes of a node. An action is started on one node by
// Node::runAction and stepped once a frame with the frame's dt until it is
// done; durations are seconds. Composite actions (Sequence, Spawn, Repeat,
// the eases) drive their parts through update(t) with t the part's progress
// 0…1. One action object runs on one node at a time.
#include <string>

#include "engine/core/Ref.h"

namespace engine {

class Node;

class Action : public Ref {
 public:
  static constexpr int INVALID_TAG = -1;

  virtual void startWithTarget(Node* target) { target_ = target; }
  // Called when the action finishes on its own (not when it is stopped from outside).
  virtual void stop() {}
  virtual void step(float dt) = 0;
  virtual bool isDone() const = 0;
  // Applies progress t (0 … 1; an ease may overshoot).
  virtual void update(float /*t*/) {}

  Node* getTarget() const { return target_; }
  void setTag(int tag) { tag_ = tag; }
  int getTag() const { return tag_; }

  // Set when the action has been stopped or has finished; the manager drops it.
  bool isRemoved() const { return removed_; }
  void markRemoved() { removed_ = true; }
  // The action run on the node that this one is part of (itself when run
  // directly); composites hand it to their parts.
  virtual void setRoot(Action* root) { root_ = root; }
  // True once the whole running action was stopped, for instance by a
  // CallFunc inside it: a composite then stops stepping its parts.
  bool isStopped() const { return (root_ ? root_ : this)->removed_; }

 protected:
  Node* target_ = nullptr;

 private:
  int tag_ = INVALID_TAG;
  bool removed_ = false;
  Action* root_ = nullptr;
};

// An action with a known duration (0 for instant actions).
class FiniteTimeAction : public Action {
 public:
  float getDuration() const { return duration_; }

 protected:
  explicit FiniteTimeAction(float duration) : duration_(duration < 0 ? 0 : duration) {}
  float duration_;
};

// Runs for its duration; progress is elapsed ÷ duration.
class ActionInterval : public FiniteTimeAction {
 public:
  void startWithTarget(Node* target) override;
  void step(float dt) override;
  bool isDone() const override;
  double getElapsed() const { return elapsed_; }

 protected:
  explicit ActionInterval(float duration) : FiniteTimeAction(duration) {}
  double elapsed_ = 0;
};

// Happens at once, on its first step.
class ActionInstant : public FiniteTimeAction {
 public:
  void startWithTarget(Node* target) override;
  void step(float dt) override;
  bool isDone() const override { return done_; }

 protected:
  ActionInstant() : FiniteTimeAction(0) {}

 private:
  bool done_ = false;
};

}  // namespace engine
