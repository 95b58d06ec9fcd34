/*
 * Scrolls a container node inside a clipped rectangle, by touch or from code. One listener on a
 * node above the container follows the touch through begin, move and end, while a second on the
 * view itself blocks what is left over. Releasing a drag either starts inertia or springs the
 * content back into range, and update advances that motion frame by frame. Each movement passes
 * through applyOffset, which tells the subclass and then the delegate. The tracking, dragging,
 * animating and decelerating flags decide which step may move the content.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/runtime/Director.h"
#include "engine/scene/RenderContext.h"
#include "engine/ui/Menu.h"

namespace engine {

namespace {

// Inertia: the speed left after one 1/60 s frame, and the speed below which it stops.
constexpr float kDecelerationPerFrame = 0.95f;
// From 600 units per second at 60 frames per second, the normal rate drops below kStopSpeed after
// 59 frames, this one after 9.
constexpr float kOutOfBoundsDecelerationPerFrame = 0.7f;
constexpr float kStopSpeed = 30.0f;
// Releases slower than this (design units per second) do not fling.
constexpr float kFlingSpeed = 120.0f;
// A drag past an end moves the content by this share of the finger's motion.
constexpr float kRubberBand = 0.5f;
constexpr float kBounceTime = 0.25f;

bool isFinite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

template <class F>
void forEachMenu(Node* node, const F& visitor) {
  if (auto* menu = dynamic_cast<Menu*>(node)) visitor(*menu);
  for (const auto& child : node->getChildren()) forEachMenu(child.get(), visitor);
}

}  // namespace

Ptr<ScrollView> ScrollView::create(const Size& viewSize) {
  auto view = make<ScrollView>();
  if (!view->init(viewSize)) return nullptr;
  return view;
}

bool ScrollView::init() { return init(Size::ZERO); }

bool ScrollView::init(const Size& viewSize) {
  setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
  setIgnoreAnchorPointForPosition(true);
  setContentSize(viewSize);
  container_ = Node::create();
  container_->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
  addChild(container_, 0);
  touchCatcher_ = Node::create();
  addChild(touchCatcher_, INT_MAX);

  auto* dispatcher = Director::getInstance()->getEventDispatcher();
  scrollListener_ = EventListenerTouchOneByOne::create();
  scrollListener_->onTouchBegan = [this](Touch* t, Event* e) { return touchBegan(t, e); };
  scrollListener_->onTouchMoved = [this](Touch* t, Event* e) {
    // Runs first because it decides whether this move turns the touch into a drag.
    touchMovedTo(t);
    if (dragging_) cancelMenusInContainer(t, e);
  };
  scrollListener_->onTouchEnded = [this](Touch* t, Event*) { touchEnded(t); };
  scrollListener_->onTouchCancelled = [this](Touch*, Event*) { touchCancelled(); };
  dispatcher->addEventListenerWithSceneGraphPriority(scrollListener_, touchCatcher_.get());

  blockListener_ = EventListenerTouchOneByOne::create();
  // Only this listener is told to swallow; the scroll listener has to let a touch go on to the
  // buttons inside the view.
  blockListener_->setSwallowTouches(true);
  blockListener_->onTouchBegan = [this](Touch* t, Event*) {
    return touchEnabled_ && isEffectivelyVisible() && viewRectInWorld().containsPoint(t->getLocation());
  };
  dispatcher->addEventListenerWithSceneGraphPriority(blockListener_, this);
  return true;
}

void ScrollView::setViewSize(const Size& size) {
  setContentSize(Size(std::max(0.f, size.width), std::max(0.f, size.height)));
  offsetChanged();
}

// Changes the scroll range only: the offset stays where it is and neither offsetChanged nor the
// delegate is called.
void ScrollView::setContainerSize(const Size& size) {
  container_->setContentSize(Size(std::max(0.f, size.width), std::max(0.f, size.height)));
}

Size ScrollView::getContainerSize() const { return container_->getContentSize(); }

void ScrollView::setTouchEnabled(bool enabled) {
  touchEnabled_ = enabled;
  // The scroll listener stays on, because touchBegan still has to switch off clipped menus for
  // touches that begin outside the view.
  blockListener_->setEnabled(enabled);
  if (!enabled) touchCancelled();
}

Vec2 ScrollView::getContentOffset() const { return container_->getPosition(); }

Vec2 ScrollView::getMaxContainerOffset() const {
  const Size view = getViewSize(), content = getContainerSize();
  return {0, std::max(0.f, view.height - content.height)};
}

// A view 300 high with content 1000 high scrolls from y = -700 to 0. With content only 200 high
// both limits are 100, which pins it to the top of the view. The minimum never exceeds the
// maximum, as std::clamp requires.
Vec2 ScrollView::getMinContainerOffset() const {
  const Size view = getViewSize(), content = getContainerSize();
  return {std::min(0.f, view.width - content.width), view.height - content.height};
}

Vec2 ScrollView::clampedOffset(Vec2 offset) const {
  const Vec2 lo = getMinContainerOffset(), hi = getMaxContainerOffset();
  return {std::clamp(offset.x, lo.x, hi.x), std::clamp(offset.y, lo.y, hi.y)};
}

bool ScrollView::isOutOfBounds() const { return clampedOffset(getContentOffset()) != getContentOffset(); }

Vec2 ScrollView::lockToDirection(Vec2 v) const {
  switch (direction_) {
    case Direction::HORIZONTAL: return {v.x, 0};
    case Direction::VERTICAL: return {0, v.y};
    case Direction::BOTH: return v;
    case Direction::NONE: break;
  }
  return Vec2::ZERO;
}

void ScrollView::setContentOffset(Vec2 offset, bool animated) {
  if (!isFinite(offset)) {
    logMessage(LogLevel::Warn, "engine", "ScrollView: non-finite content offset ignored");
    return;
  }
  if (animated) {
    setContentOffsetInDuration(offset, kAnimationTime);
    // Set after the call, which resets the flag to constant speed.
    animationEaseOut_ = true;
    return;
  }
  animating_ = decelerating_ = false;
  applyOffset(offset);
}

void ScrollView::setContentOffsetInDuration(Vec2 offset, float seconds) {
  if (!isFinite(offset)) {
    logMessage(LogLevel::Warn, "engine", "ScrollView: non-finite content offset ignored");
    return;
  }
  decelerating_ = false;
  // Written as a negation so that a NaN duration also moves at once.
  if (!(seconds > 0)) {
    animating_ = false;
    applyOffset(offset);
    return;
  }
  animating_ = true;
  animationEaseOut_ = false;
  // Starting from the current offset lets a new animation take over from a running one without a
  // jump.
  animationFrom_ = getContentOffset();
  animationTo_ = offset;
  animationTime_ = seconds;
  animationElapsed_ = 0;
}

void ScrollView::applyOffset(Vec2 offset) {
  // The delegate may remove this view from the scene; keep it alive meanwhile.
  Ptr<ScrollView> keep(this);
  container_->setPosition(offset);
  offsetChanged();
  if (delegate_) delegate_->scrollViewDidScroll(this);
}

void ScrollView::startRelocation() {
  const Vec2 target = clampedOffset(getContentOffset());
  if (target == getContentOffset()) return;
  setContentOffsetInDuration(target, kBounceTime);
  animationEaseOut_ = true;
}

void ScrollView::onEnter() {
  Node::onEnter();
  scheduleUpdate();
}

void ScrollView::onExit() {
  if (tracking_) touchCancelled();
  // Switches the menus back on now instead of leaving them to the next update.
  restoreSuppressedMenus();
  Node::onExit();
}

void ScrollView::update(float dt) {
  restoreSuppressedMenus();
  if (!(dt > 0)) return;
  if (dragging_) {
    const Vec2 instant = pendingMove_ * (1.0f / dt);
    // Blends each frame's finger speed into the last value. Moving 10 units in 1/60 s is 600 units
    // per second, so the velocity goes from 0 to 420, then 546. While the finger rests it falls to
    // 30 percent per frame, so a pause before release prevents a fling.
    velocity_ = velocity_ * 0.3f + instant * 0.7f;
    pendingMove_ = Vec2::ZERO;
    return;
  }
  if (animating_) {
    animationElapsed_ += dt;
    if (animationElapsed_ >= animationTime_) {
      // Cleared before the callbacks run, so an animation they start is not cancelled here. The
      // exact target is applied, not an interpolated value.
      animating_ = false;
      applyOffset(animationTo_);
      return;
    }
    auto t = static_cast<float>(animationElapsed_ / animationTime_);
    // Fast at first, then slowing: halfway through the time, 75 percent of the distance is
    // covered.
    if (animationEaseOut_) t = 1 - (1 - t) * (1 - t);
    applyOffset(animationFrom_ + (animationTo_ - animationFrom_) * t);
    return;
  }
  if (decelerating_) {
    const bool outside = isOutOfBounds();
    const float perFrame = outside ? kOutOfBoundsDecelerationPerFrame : kDecelerationPerFrame;
    // The exponent makes the slowdown independent of the frame rate: one 1/30 s step multiplies by
    // 0.95 squared, the same as two 1/60 s steps.
    velocity_ = velocity_ * std::pow(perFrame, dt * 60.0f);
    Vec2 next = getContentOffset() + velocity_ * dt;
    if (!bounceable_) {
      const Vec2 clamped = clampedOffset(next);
      // Without bouncing, reaching an end drops the speed to zero, which also ends the inertia
      // below in the same frame.
      if (clamped != next) velocity_ = Vec2::ZERO;
      next = clamped;
    }
    applyOffset(next);
    if (velocity_.length() < kStopSpeed) {
      decelerating_ = false;
      velocity_ = Vec2::ZERO;
      startRelocation();
    }
  }
}

Rect ScrollView::viewRectInWorld() const {
  const Size& size = getContentSize();
  return getNodeToWorldTransform().applyRect(Rect(0, 0, size.width, size.height));
}

bool ScrollView::touchBegan(Touch* touch, Event*) {
  if (!isEffectivelyVisible()) return false;
  if (!viewRectInWorld().containsPoint(touch->getLocation())) {
    suppressMenusForThisTouch();
    return false;
  }
  // While one touch is tracked, a second one is refused, so two fingers cannot both move the
  // content.
  if (!touchEnabled_ || tracking_) return false;
  // A touch that stops moving content only stops it: it is no tap, for the
  // cells or for the buttons in them.
  stoppedMotion_ = isMoving();
  if (stoppedMotion_) suppressMenusForThisTouch();
  tracking_ = true;
  dragging_ = touchMoved_ = false;
  // A touch stops the content where it is; a bounce already under way is redone on release.
  animating_ = decelerating_ = false;
  velocity_ = pendingMove_ = Vec2::ZERO;
  if (!stoppedMotion_) touchPressed(touch->getLocation());
  return true;
}

void ScrollView::touchMovedTo(Touch* touch) {
  if (!tracking_) return;
  if (!dragging_) {
    const Vec2 travelled = lockToDirection(touch->getLocation() - touch->getStartLocation());
    // Only travel along the scroll direction counts: in a vertical view a move of (40, 10)
    // measures 10 and can still be a tap, while (0, 16) starts a scroll.
    if (direction_ == Direction::NONE || travelled.length() <= kScrollThreshold) return;
    dragging_ = touchMoved_ = true;
    touchReleased();
  }
  // The finger's motion in the view's own units (the view may sit in a scaled dialog).
  Vec2 delta = lockToDirection(convertToNodeSpace(touch->getLocation()) -
                               convertToNodeSpace(touch->getPreviousLocation()));
  // Added before the rubber band shortens the motion, so the release speed follows the finger and
  // not the slowed content.
  pendingMove_ += delta;
  const Vec2 current = getContentOffset();
  if (bounceable_) {
    // Past an end the content follows the finger at half speed.
    const Vec2 clamped = clampedOffset(current + delta);
    // Each axis is tested alone, so being past an end sideways does not slow vertical motion. At a
    // maximum y of 0, a drag of 10 moves the content by 5.
    if (clamped.x != current.x + delta.x) delta.x *= kRubberBand;
    if (clamped.y != current.y + delta.y) delta.y *= kRubberBand;
    applyOffset(current + delta);
  } else {
    applyOffset(clampedOffset(current + delta));
  }
}

void ScrollView::touchEnded(Touch* touch) {
  if (!tracking_) return;
  tracking_ = false;
  if (!dragging_) {
    touchReleased();
    // A tap also has to end inside the view, and a touch that stopped moving content is not
    // reported as one.
    if (!stoppedMotion_ && viewRectInWorld().containsPoint(touch->getLocation())) tapped(touch->getLocation());
    return;
  }
  dragging_ = false;
  // After a fling, update springs the content back once it has slowed down; a slower release does
  // so at once.
  if (velocity_.length() >= kFlingSpeed) {
    decelerating_ = true;
  } else {
    velocity_ = Vec2::ZERO;
    startRelocation();
  }
}

void ScrollView::touchCancelled() {
  if (!tracking_) return;
  tracking_ = false;
  // A drag already called touchReleased when it began, so it is not called twice.
  if (!dragging_) touchReleased();
  dragging_ = false;
  velocity_ = Vec2::ZERO;
  startRelocation();
}

void ScrollView::cancelMenusInContainer(Touch* touch, Event* event) {
  forEachMenu(container_.get(), [&](Menu& menu) { menu.onTouchCancelled(touch, event); });
}

void ScrollView::suppressMenusForThisTouch() {
  forEachMenu(container_.get(), [&](Menu& menu) {
    // Menus that are already off are not recorded, so restoring does not switch on one that other
    // code had disabled, and a second call in the same frame adds no duplicates.
    if (!menu.isEnabled()) return;
    menu.setEnabled(false);
    suppressed_.emplace_back(&menu);
  });
}

void ScrollView::restoreSuppressedMenus() {
  for (auto& menu : suppressed_) menu->setEnabled(true);
  suppressed_.clear();
}

void ScrollView::visit(RenderContext& context, const AffineTransform& parentWorld, const DrawState& parentState) {
  if (!isVisible()) return;
  const Size& size = getContentSize();
  // Needed only for the clip rectangle; Node::visit is still given the parent's transform. The
  // early return above comes before pushClip, so pushes and pops stay paired.
  const AffineTransform world = parentWorld * getNodeToParentTransform();
  context.pushClip(world.applyRect(Rect(0, 0, size.width, size.height)));
  Node::visit(context, parentWorld, parentState);
  context.popClip();
}

void ScrollView::describe(JsonWriter& out) const {
  const Vec2 offset = getContentOffset();
  out.Key("offset");
  out.StartArray();
  // Rounded to hundredths: -123.456 is written as -123.46.
  out.Double(std::round(static_cast<double>(offset.x) * 100.0) / 100.0);
  out.Double(std::round(static_cast<double>(offset.y) * 100.0) / 100.0);
  out.EndArray();
}

}  // namespace engine
