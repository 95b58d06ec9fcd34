/*
 * Implements the concrete actions. Those that change a node property gradually record its value in
 * startWithTarget and compute each state from that value and the progress t, so rounding does not
 * build up from frame to frame. Composites and eases hold other actions and drive them through
 * startWithTarget, update and stop; RepeatForever instead steps its inner action with dt. They
 * also pass setRoot down, so that a part can tell when the whole running action was stopped.
 * startWithTarget must run before update, since it sets target_ and the start values.
 */
#include "engine/action/Actions.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/TextureCache.h"

namespace engine {

namespace {
constexpr double kTimeEpsilon = 1e-6;

float lerp(float a, float b, float t) { return a + (b - a) * t; }
// The difference is taken as int, so a falling value does not wrap: 255 to 0 at t = 0.5 gives
// 127.5, rounded to 128. The clamp catches results outside the byte range when an ease overshoots.
uint8_t lerpByte(uint8_t a, uint8_t b, float t) {
  return static_cast<uint8_t>(std::clamp(std::lround(a + (b - a) * t), 0l, 255l));
}
}  // namespace

// --- property actions -------------------------------------------------------

Ptr<MoveTo> MoveTo::create(float duration, const Vec2& position) { return make<MoveTo>(duration, position); }
void MoveTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = target->getPosition();
}
void MoveTo::update(float t) { target_->setPosition(Vec2(lerp(start_.x, end_.x, t), lerp(start_.y, end_.y, t))); }

Ptr<MoveBy> MoveBy::create(float duration, const Vec2& delta) { return make<MoveBy>(duration, delta); }
void MoveBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = target->getPosition();
}
// The position is set from the recorded start, not added to the current one, so position changes
// made elsewhere during the action are overwritten.
void MoveBy::update(float t) { target_->setPosition(start_ + delta_ * t); }

Ptr<ScaleTo> ScaleTo::create(float duration, float sx, float sy) { return make<ScaleTo>(duration, sx, sy); }
void ScaleTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  startX_ = target->getScaleX();
  startY_ = target->getScaleY();
}
void ScaleTo::update(float t) { target_->setScale(lerp(startX_, endX_, t), lerp(startY_, endY_, t)); }

Ptr<ScaleBy> ScaleBy::create(float duration, float sx, float sy) { return make<ScaleBy>(duration, sx, sy); }
void ScaleBy::startWithTarget(Node* target) {
  ScaleTo::startWithTarget(target);
  // The end scale is worked out anew at each start, after the base class has read the node's
  // scale. Under Repeat, a factor of 2 from scale 1 therefore gives 2, then 4.
  endX_ = startX_ * byX_;
  endY_ = startY_ * byY_;
}

Ptr<RotateTo> RotateTo::create(float duration, float angle) { return make<RotateTo>(duration, angle); }
void RotateTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = std::fmod(target->getRotation(), 360.f);
  // From 350 to 10 the difference is -340, which the corrections below turn into 20, so the node
  // goes on through 360 instead of turning back. Exactly 180 or -180 is kept as it is.
  diff_ = std::fmod(end_ - start_, 360.f);
  if (diff_ > 180) diff_ -= 360;
  if (diff_ < -180) diff_ += 360;
}
void RotateTo::update(float t) { target_->setRotation(start_ + diff_ * t); }

Ptr<RotateBy> RotateBy::create(float duration, float delta) { return make<RotateBy>(duration, delta); }
void RotateBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = target->getRotation();
}
void RotateBy::update(float t) { target_->setRotation(start_ + delta_ * t); }

Ptr<FadeTo> FadeTo::create(float duration, uint8_t opacity) { return make<FadeTo>(duration, opacity); }
void FadeTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = target->getOpacity();
}
void FadeTo::update(float t) { target_->setOpacity(lerpByte(start_, end_, t)); }

Ptr<TintTo> TintTo::create(float duration, const Color3B& color) { return make<TintTo>(duration, color); }
void TintTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = target->getColor();
}
void TintTo::update(float t) {
  target_->setColor(
      Color3B(lerpByte(start_.r, end_.r, t), lerpByte(start_.g, end_.g, t), lerpByte(start_.b, end_.b, t)));
}

Ptr<Blink> Blink::create(float duration, int times) { return make<Blink>(duration, times); }
void Blink::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  originalVisible_ = target->isVisible();
}
void Blink::update(float t) {
  if (t >= 1) {
    target_->setVisible(originalVisible_);
    return;
  }
  // Each slice is hidden in its first half and visible in its second. With 2 times a slice is 0.5
  // long: t = 0.3 leaves 0.3, above 0.25, so the node shows; t = 0.6 leaves 0.1, so it is hidden.
  const float slice = 1.0f / static_cast<float>(times_);
  const float within = std::fmod(t, slice);
  target_->setVisible(within > slice / 2);
}
void Blink::stop() { target_->setVisible(originalVisible_); }

Ptr<DelayTime> DelayTime::create(float duration) { return make<DelayTime>(duration); }

Ptr<ActionFloat> ActionFloat::create(float duration, float from, float to, Callback callback) {
  return make<ActionFloat>(duration, from, to, std::move(callback));
}
void ActionFloat::update(float t) {
  if (callback_) callback_(lerp(from_, to_, t));
}

Ptr<Animate> Animate::create(const std::vector<std::string>& frameFiles, float delayPerFrame,
                             bool restoreOriginalFrame) {
  std::vector<Ptr<Texture2D>> frames;
  for (const auto& file : frameFiles) frames.push_back(TextureCache::getInstance()->addImage(file));
  return make<Animate>(std::move(frames), delayPerFrame, restoreOriginalFrame);
}

// The duration reads frames.size() before the vector is moved from, because the base class is
// initialised ahead of the members.
Animate::Animate(std::vector<Ptr<Texture2D>> frames, float delayPerFrame, bool restore)
    : ActionInterval(delayPerFrame * static_cast<float>(frames.size())),
      frames_(std::move(frames)),
      restore_(restore) {}

void Animate::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  auto* sprite = dynamic_cast<Sprite*>(target);
  // A target that is not a Sprite leaves this null, and update and stop then change nothing.
  original_ = sprite ? Ptr<Texture2D>(sprite->getTexture()) : nullptr;
  shown_ = -1;
}

void Animate::update(float t) {
  auto* sprite = dynamic_cast<Sprite*>(target_);
  if (!sprite || frames_.empty()) return;
  const int count = static_cast<int>(frames_.size());
  // With 4 frames, t = 0.6 gives 2.4 and so frame 2; t = 1 gives 4, which the clamp brings back to
  // the last index, 3.
  const int index = std::clamp(static_cast<int>(t * static_cast<float>(count)), 0, count - 1);
  if (index == shown_) return;
  shown_ = index;
  // A missing frame keeps the image shown before it.
  if (frames_[static_cast<size_t>(index)]) sprite->setTexture(frames_[static_cast<size_t>(index)]);
}

void Animate::stop() {
  auto* sprite = dynamic_cast<Sprite*>(target_);
  if (restore_ && sprite && original_) sprite->setTexture(original_);
}

// --- instant actions --------------------------------------------------------

Ptr<CallFunc> CallFunc::create(std::function<void()> function) { return make<CallFunc>(std::move(function)); }
void CallFunc::update(float) {
  if (function_) function_();
}

Ptr<CallFuncN> CallFuncN::create(std::function<void(Node*)> function) { return make<CallFuncN>(std::move(function)); }
void CallFuncN::update(float) {
  if (function_) function_(target_);
}

Ptr<Show> Show::create() { return make<Show>(); }
void Show::update(float) { target_->setVisible(true); }

Ptr<Hide> Hide::create() { return make<Hide>(); }
void Hide::update(float) { target_->setVisible(false); }

Ptr<RemoveSelf> RemoveSelf::create(bool cleanup) { return make<RemoveSelf>(cleanup); }
void RemoveSelf::update(float) { target_->removeFromParentAndCleanup(cleanup_); }

// --- composites -------------------------------------------------------------

namespace {
float totalDuration(const std::vector<FiniteActionPtr>& actions) {
  float sum = 0;
  for (const auto& a : actions) sum += a->getDuration();
  return sum;
}
float longestDuration(const std::vector<FiniteActionPtr>& actions) {
  float longest = 0;
  for (const auto& a : actions) longest = std::max(longest, a->getDuration());
  return longest;
}
// Nulls have to go before construction, since the duration helpers call getDuration on every
// entry.
std::vector<FiniteActionPtr> withoutNulls(std::vector<FiniteActionPtr> actions) {
  std::erase_if(actions, [](const FiniteActionPtr& a) { return !a; });
  return actions;
}
}  // namespace

Ptr<Sequence> Sequence::create(std::vector<FiniteActionPtr> actions) {
  return make<Sequence>(withoutNulls(std::move(actions)));
}

// Each part's start is the sum of the durations before it: parts of 1, 0 and 2 seconds start at 0,
// 1 and 1, for a total of 3.
Sequence::Sequence(std::vector<FiniteActionPtr> actions) : ActionInterval(totalDuration(actions)) {
  double start = 0;
  for (auto& a : actions) {
    const double d = a->getDuration();
    parts_.push_back(Part{std::move(a), start});
    start += d;
  }
}

void Sequence::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // Only the flags are reset here. Each part is started in update when its time comes, so it reads
  // the node state that the parts before it left behind.
  for (auto& p : parts_) p.started = p.finished = false;
}

void Sequence::setRoot(Action* root) {
  Action::setRoot(root);
  for (auto& p : parts_) p.action->setRoot(root);
}

void Sequence::update(float t) {
  // At the end the time is set slightly past the duration, so that small rounding differences
  // between the float total and the double starts do not leave the last part unfinished.
  const double time = t >= 1 ? duration_ + kTimeEpsilon : static_cast<double>(t) * duration_;
  for (auto& p : parts_) {
    if (p.finished) continue;
    // A part whose start lies ahead has not begun; nor have those after it.
    if (time + kTimeEpsilon < p.start || (time <= 0 && p.start > 0)) break;
    if (!p.started) {
      p.action->startWithTarget(target_);
      p.started = true;
    }
    const double d = p.action->getDuration();
    // One update can finish several parts. With three parts of 1 second, a jump from 0.5 to 2.5
    // seconds ends the first two and puts the third at 0.5. A part that was jumped over still gets
    // its start, update(1) and stop, so its end state and callbacks are not lost.
    if (time + kTimeEpsilon >= p.start + d) {
      p.action->update(1);
      p.action->stop();
      p.finished = true;
      // A part may have stopped the whole action (stopAllActions in a CallFunc).
      if (isStopped()) return;
      continue;
    }
    // d is above zero here, because a zero-length part whose start has come was finished by the
    // test above.
    p.action->update(static_cast<float>((time - p.start) / d));
    break;
  }
}

Ptr<Spawn> Spawn::create(std::vector<FiniteActionPtr> actions) { return make<Spawn>(withoutNulls(std::move(actions))); }

// finished_ takes its size from the member actions_, as the parameter has been moved from by then.
// This relies on actions_ being declared before finished_.
Spawn::Spawn(std::vector<FiniteActionPtr> actions)
    : ActionInterval(longestDuration(actions)), actions_(std::move(actions)), finished_(actions_.size(), false) {}

void Spawn::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  for (size_t i = 0; i < actions_.size(); ++i) {
    actions_[i]->startWithTarget(target);
    finished_[i] = false;
  }
}

void Spawn::setRoot(Action* root) {
  Action::setRoot(root);
  for (auto& a : actions_) a->setRoot(root);
}

void Spawn::update(float t) {
  const double time = static_cast<double>(t) * duration_;
  for (size_t i = 0; i < actions_.size(); ++i) {
    if (finished_[i]) continue;
    const double d = actions_[i]->getDuration();
    // Each action ends at its own duration and is then left alone. With actions of 1 and 3
    // seconds, t = 0.5 means 1.5 seconds: the first is finished and the second gets 0.5.
    if (t >= 1 || time + kTimeEpsilon >= d) {
      actions_[i]->update(1);
      actions_[i]->stop();
      finished_[i] = true;
      // A callback may have stopped the whole action, so the remaining ones are not touched.
      if (isStopped()) return;
    } else {
      actions_[i]->update(static_cast<float>(time / d));
    }
  }
}

Ptr<Repeat> Repeat::create(const FiniteActionPtr& action, unsigned times) { return make<Repeat>(action, times); }

Repeat::Repeat(FiniteActionPtr action, unsigned times)
    : ActionInterval(action->getDuration() * static_cast<float>(times)), inner_(std::move(action)), times_(times) {}

void Repeat::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  completed_ = 0;
  if (times_ > 0) inner_->startWithTarget(target);
}

void Repeat::setRoot(Action* root) {
  Action::setRoot(root);
  inner_->setRoot(root);
}

void Repeat::update(float t) {
  if (times_ == 0) return;
  // The whole part counts finished passes and the fraction is the progress in the current one: 3
  // times at t = 0.5 gives 1.5, so one pass is done and the second is halfway.
  const double pass = t >= 1 ? times_ : static_cast<double>(t) * times_;
  // Finish every pass that this progress has gone past, restarting the next.
  while (completed_ < times_ && pass + kTimeEpsilon >= completed_ + 1) {
    inner_->update(1);
    inner_->stop();
    ++completed_;
    if (isStopped()) return;
    // Restarting makes a MoveBy record the position just reached, so the next pass continues from
    // there. No restart follows the last pass.
    if (completed_ < times_) inner_->startWithTarget(target_);
  }
  if (completed_ < times_) inner_->update(static_cast<float>(pass - completed_));
}

Ptr<RepeatForever> RepeatForever::create(const Ptr<ActionInterval>& action) { return make<RepeatForever>(action); }

void RepeatForever::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  inner_->startWithTarget(target);
}

void RepeatForever::setRoot(Action* root) {
  Action::setRoot(root);
  inner_->setRoot(root);
}

void RepeatForever::step(float dt) {
  inner_->step(dt);
  // A zero-length action would loop without end inside one frame.
  if (inner_->getDuration() <= 0) return;
  while (!isStopped() && inner_->isDone()) {
    // Must be read before startWithTarget sets the elapsed time back to 0. A 1 second action at
    // 0.9 stepped by 0.3 leaves 0.2 for the next pass, and a long frame can go round this loop
    // several times.
    const double spare = inner_->getElapsed() - inner_->getDuration();
    inner_->stop();
    inner_->startWithTarget(target_);
    if (spare <= kTimeEpsilon) break;
    inner_->step(static_cast<float>(spare));
  }
}

ActionEase::ActionEase(Ptr<ActionInterval> inner) : ActionInterval(inner->getDuration()), inner_(std::move(inner)) {}
void ActionEase::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  inner_->startWithTarget(target);
}
// Passed on so that an inner Animate, for example, can put the original image back.
void ActionEase::stop() { inner_->stop(); }
void ActionEase::setRoot(Action* root) {
  Action::setRoot(root);
  inner_->setRoot(root);
}
// The end is passed as exactly 1, so rounding in the curve cannot keep the inner action from its
// end state. The inner action's step is not called, so its own elapsed time stays at 0.
void ActionEase::update(float t) { inner_->update(t >= 1 ? 1 : ease(t)); }

// A rate above 1 starts slowly: at rate 2, t = 0.5 gives 0.25.
float easeInCurve(float t, float rate) { return std::pow(t, rate); }

// The inverse power of easeInCurve, so a rate above 1 starts fast: at rate 2, t = 0.5 gives about
// 0.71.
float easeOutCurve(float t, float rate) { return std::pow(t, 1.0f / rate); }

// Two mirrored halves that meet at 0.5. At rate 2, t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
float easeInOutCurve(float t, float rate) {
  t *= 2;
  if (t < 1) return 0.5f * std::pow(t, rate);
  return 1.0f - 0.5f * std::pow(2 - t, rate);
}

Ptr<EaseBackOut> EaseBackOut::create(const Ptr<ActionInterval>& action) { return make<EaseBackOut>(action); }
float EaseBackOut::ease(float t) const {
  constexpr float overshoot = 1.70158f;
  t -= 1;
  return t * t * ((overshoot + 1) * t + overshoot) + 1;
}

}  // namespace engine
