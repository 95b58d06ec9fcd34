#pragma once
// The concrete actions. Each has a static create(...) returning Ptr<...>.
//   MoveTo/MoveBy, ScaleTo/ScaleBy, RotateTo/RotateBy, FadeIn/FadeOut/FadeTo,
//   TintTo, Blink, DelayTime, ActionFloat, CallFunc/CallFuncN, Show/Hide,
//   RemoveSelf, Sequence, Spawn, Repeat, RepeatForever, EaseIn/EaseOut/
//   EaseInOut/EaseBackOut, Animate (image frames on a Sprite).
// Sequence::create and Spawn::create take any number of actions; null ones
// (a trailing nullptr, as in the usual idiom) are skipped.
#include <functional>
#include <string>
#include <vector>

#include "engine/action/Action.h"
#include "engine/core/Geometry.h"

namespace engine {

class Texture2D;
using FiniteActionPtr = Ptr<FiniteTimeAction>;

class MoveTo : public ActionInterval {
 public:
  static Ptr<MoveTo> create(float duration, const Vec2& position);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  MoveTo(float duration, Vec2 end) : ActionInterval(duration), end_(end) {}

 protected:
  Vec2 start_, end_;
};

class MoveBy : public ActionInterval {
 public:
  static Ptr<MoveBy> create(float duration, const Vec2& delta);
  Ptr<MoveBy> reverse() const { return create(duration_, delta_ * -1.f); }
  void startWithTarget(Node* target) override;
  void update(float t) override;
  MoveBy(float duration, Vec2 delta) : ActionInterval(duration), delta_(delta) {}

 private:
  Vec2 start_, delta_;
};

class ScaleTo : public ActionInterval {
 public:
  static Ptr<ScaleTo> create(float duration, float scale) { return create(duration, scale, scale); }
  static Ptr<ScaleTo> create(float duration, float scaleX, float scaleY);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  ScaleTo(float duration, float sx, float sy) : ActionInterval(duration), endX_(sx), endY_(sy) {}

 protected:
  float startX_ = 1, startY_ = 1, endX_, endY_;
};

// Multiplies the scale the node has when the action starts.
class ScaleBy : public ScaleTo {
 public:
  static Ptr<ScaleBy> create(float duration, float scale) { return create(duration, scale, scale); }
  static Ptr<ScaleBy> create(float duration, float scaleX, float scaleY);
  void startWithTarget(Node* target) override;
  ScaleBy(float duration, float sx, float sy) : ScaleTo(duration, sx, sy), byX_(sx), byY_(sy) {}

 private:
  float byX_, byY_;
};

// Turns the shorter way to the angle (degrees, clockwise).
class RotateTo : public ActionInterval {
 public:
  static Ptr<RotateTo> create(float duration, float angle);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  RotateTo(float duration, float angle) : ActionInterval(duration), end_(angle) {}

 private:
  float start_ = 0, end_, diff_ = 0;
};

class RotateBy : public ActionInterval {
 public:
  static Ptr<RotateBy> create(float duration, float deltaAngle);
  Ptr<RotateBy> reverse() const { return create(duration_, -delta_); }
  void startWithTarget(Node* target) override;
  void update(float t) override;
  RotateBy(float duration, float delta) : ActionInterval(duration), delta_(delta) {}

 private:
  float start_ = 0, delta_;
};

class FadeTo : public ActionInterval {
 public:
  static Ptr<FadeTo> create(float duration, uint8_t opacity);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  FadeTo(float duration, uint8_t opacity) : ActionInterval(duration), end_(opacity) {}

 private:
  uint8_t start_ = 255, end_;
};

struct FadeIn {
  static Ptr<FadeTo> create(float duration) { return FadeTo::create(duration, 255); }
};
struct FadeOut {
  static Ptr<FadeTo> create(float duration) { return FadeTo::create(duration, 0); }
};

class TintTo : public ActionInterval {
 public:
  static Ptr<TintTo> create(float duration, uint8_t r, uint8_t g, uint8_t b) {
    return create(duration, Color3B(r, g, b));
  }
  static Ptr<TintTo> create(float duration, const Color3B& color);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  TintTo(float duration, Color3B color) : ActionInterval(duration), end_(color) {}

 private:
  Color3B start_, end_;
};

// Toggles visibility `times` times over the duration; restores it when done.
class Blink : public ActionInterval {
 public:
  static Ptr<Blink> create(float duration, int times);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  void stop() override;
  Blink(float duration, int times) : ActionInterval(duration), times_(times < 1 ? 1 : times) {}

 private:
  int times_;
  bool originalVisible_ = true;
};

class DelayTime : public ActionInterval {
 public:
  static Ptr<DelayTime> create(float duration);
  explicit DelayTime(float duration) : ActionInterval(duration) {}
};

// Calls back with a value moving linearly from `from` to `to` (for animating
// anything that is not a node property, such as a scroll offset).
class ActionFloat : public ActionInterval {
 public:
  using Callback = std::function<void(float value)>;
  static Ptr<ActionFloat> create(float duration, float from, float to, Callback callback);
  void update(float t) override;
  ActionFloat(float duration, float from, float to, Callback cb)
      : ActionInterval(duration), from_(from), to_(to), callback_(std::move(cb)) {}

 private:
  float from_, to_;
  Callback callback_;
};

class CallFunc : public ActionInstant {
 public:
  static Ptr<CallFunc> create(std::function<void()> function);
  void update(float t) override;
  explicit CallFunc(std::function<void()> f) : function_(std::move(f)) {}

 private:
  std::function<void()> function_;
};

// As CallFunc, handing over the node the action runs on.
class CallFuncN : public ActionInstant {
 public:
  static Ptr<CallFuncN> create(std::function<void(Node*)> function);
  void update(float t) override;
  explicit CallFuncN(std::function<void(Node*)> f) : function_(std::move(f)) {}

 private:
  std::function<void(Node*)> function_;
};

class Show : public ActionInstant {
 public:
  static Ptr<Show> create();
  void update(float t) override;
};

class Hide : public ActionInstant {
 public:
  static Ptr<Hide> create();
  void update(float t) override;
};

// Removes the node from its parent (with cleanup by default).
class RemoveSelf : public ActionInstant {
 public:
  static Ptr<RemoveSelf> create(bool cleanup = true);
  void update(float t) override;
  explicit RemoveSelf(bool cleanup) : cleanup_(cleanup) {}

 private:
  bool cleanup_;
};

// Shows image frames one after another on a Sprite, `delayPerFrame` seconds
// each; with restoreOriginalFrame the sprite gets its own image back at the end.
class Animate : public ActionInterval {
 public:
  static Ptr<Animate> create(const std::vector<std::string>& frameFiles, float delayPerFrame,
                             bool restoreOriginalFrame = false);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  void stop() override;
  Animate(std::vector<Ptr<Texture2D>> frames, float delayPerFrame, bool restore);

 private:
  std::vector<Ptr<Texture2D>> frames_;
  bool restore_;
  Ptr<Texture2D> original_;
  int shown_ = -1;
};

class Sequence : public ActionInterval {
 public:
  static Ptr<Sequence> create(std::vector<FiniteActionPtr> actions);
  template <class... A>
  static Ptr<Sequence> create(A&&... actions) {
    return create(std::vector<FiniteActionPtr>{FiniteActionPtr(std::forward<A>(actions))...});
  }
  void startWithTarget(Node* target) override;
  void update(float t) override;
  void setRoot(Action* root) override;
  explicit Sequence(std::vector<FiniteActionPtr> actions);

 private:
  struct Part {
    FiniteActionPtr action;
    double start;
    bool started = false;
    bool finished = false;
  };
  std::vector<Part> parts_;
};

class Spawn : public ActionInterval {
 public:
  static Ptr<Spawn> create(std::vector<FiniteActionPtr> actions);
  template <class... A>
  static Ptr<Spawn> create(A&&... actions) {
    return create(std::vector<FiniteActionPtr>{FiniteActionPtr(std::forward<A>(actions))...});
  }
  void startWithTarget(Node* target) override;
  void update(float t) override;
  void setRoot(Action* root) override;
  explicit Spawn(std::vector<FiniteActionPtr> actions);

 private:
  std::vector<FiniteActionPtr> actions_;
  std::vector<bool> finished_;
};

class Repeat : public ActionInterval {
 public:
  static Ptr<Repeat> create(const FiniteActionPtr& action, unsigned times);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  void setRoot(Action* root) override;
  Repeat(FiniteActionPtr action, unsigned times);

 private:
  FiniteActionPtr inner_;
  unsigned times_;
  unsigned completed_ = 0;
};

// Restarts its action each time it ends, carrying over the spare time.
class RepeatForever : public Action {
 public:
  static Ptr<RepeatForever> create(const Ptr<ActionInterval>& action);
  void startWithTarget(Node* target) override;
  void step(float dt) override;
  bool isDone() const override { return false; }
  void setRoot(Action* root) override;
  explicit RepeatForever(Ptr<ActionInterval> action) : inner_(std::move(action)) {}

 private:
  Ptr<ActionInterval> inner_;
};

// Re-times another action: update(t) passes rate(t) on.
class ActionEase : public ActionInterval {
 public:
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;
  void setRoot(Action* root) override;

 protected:
  explicit ActionEase(Ptr<ActionInterval> inner);
  virtual float ease(float t) const = 0;
  Ptr<ActionInterval> inner_;
};

// The re-timing curves of the eases that take a rate (the power of t).
float easeInCurve(float t, float rate);
float easeOutCurve(float t, float rate);
float easeInOutCurve(float t, float rate);

template <float (*Curve)(float t, float rate)>
class RateEase : public ActionEase {
 public:
  static Ptr<RateEase> create(const Ptr<ActionInterval>& action, float rate) { return make<RateEase>(action, rate); }
  RateEase(Ptr<ActionInterval> inner, float rate) : ActionEase(std::move(inner)), rate_(rate) {}

 private:
  float ease(float t) const override { return Curve(t, rate_); }
  float rate_;
};

using EaseIn = RateEase<easeInCurve>;
using EaseOut = RateEase<easeOutCurve>;
using EaseInOut = RateEase<easeInOutCurve>;

// Overshoots the end a little and settles back.
class EaseBackOut : public ActionEase {
 public:
  static Ptr<EaseBackOut> create(const Ptr<ActionInterval>& action);
  explicit EaseBackOut(Ptr<ActionInterval> inner) : ActionEase(std::move(inner)) {}

 private:
  float ease(float t) const override;
};

}  // namespace engine
