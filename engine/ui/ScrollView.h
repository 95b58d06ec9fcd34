#pragma once
// A window onto a larger container that the player drags. The view is the
// node's own content size; it is placed by its bottom-left corner and draws
// only inside its rectangle (a scissor in both renderers). The container is
// a child whose position is the content offset: (0, 0) puts the container's
// bottom-left corner at the view's bottom-left corner, so offsets are usually
// negative. The offset stays between getMinContainerOffset() (the container's
// top at the view's top) and getMaxContainerOffset() (its bottom at the
// view's bottom) while the player drags, except for a bounce past the ends;
// setContentOffset from code is taken exactly as given.
//
// A touch that begins inside the view and moves more than
// kScrollThreshold design units becomes a scroll: from then on it moves the
// container, and menus inside the container that were tracking the same
// touch are cancelled, so a drag that starts on a button never presses it.
// A touch that stays within the threshold is a tap and reaches whatever is
// under it, unless it began while the content was still moving: then it
// only stops the content. Released with speed, the container keeps moving and slows down;
// past an end it springs back.
#include <vector>

#include "engine/runtime/EventDispatcher.h"
#include "engine/scene/Node.h"
#include "engine/ui/Menu.h"

namespace engine {

class ScrollView;

class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  // After every change of the content offset (drag, inertia, bounce, code).
  virtual void scrollViewDidScroll(ScrollView* /*view*/) {}
  // Kept for screens that implement it; this view does not zoom.
  virtual void scrollViewDidZoom(ScrollView* /*view*/) {}
};

class ScrollView : public Node {
 public:
  enum class Direction { NONE, HORIZONTAL, VERTICAL, BOTH };

  static constexpr float kScrollThreshold = 15.0f;
  // Seconds an animated setContentOffset takes.
  static constexpr float kAnimationTime = 0.15f;

  static Ptr<ScrollView> create(const Size& viewSize);
  bool init() override;
  bool init(const Size& viewSize);

  void setViewSize(const Size& size);
  Size getViewSize() const { return getContentSize(); }
  // The scrolled content's size (the container's content size).
  virtual void setContainerSize(const Size& size);
  Size getContainerSize() const;
  Node* getContainer() const { return container_.get(); }

  virtual void setDirection(Direction direction) { direction_ = direction; }
  Direction getDirection() const { return direction_; }
  void setBounceable(bool bounceable) { bounceable_ = bounceable; }
  bool isBounceable() const { return bounceable_; }
  // Touches off: the view neither scrolls nor blocks touches (code still scrolls it).
  void setTouchEnabled(bool enabled);
  bool isTouchEnabled() const { return touchEnabled_; }
  void setDelegate(ScrollViewDelegate* delegate) { delegate_ = delegate; }
  ScrollViewDelegate* getDelegate() const { return delegate_; }

  // Moves the container at once, or over kAnimationTime with an ease-out.
  // Stops any running animation or inertia. Non-finite offsets are ignored.
  void setContentOffset(Vec2 offset, bool animated = false);
  // Moves the container in a straight line at constant speed, reaching
  // `offset` exactly after `seconds` (at once when seconds <= 0).
  void setContentOffsetInDuration(Vec2 offset, float seconds);
  Vec2 getContentOffset() const;
  Vec2 getMinContainerOffset() const;
  Vec2 getMaxContainerOffset() const;
  // True while the container moves by an animation, inertia or a bounce.
  bool isMoving() const { return animating_ || decelerating_; }
  bool isDragging() const { return dragging_; }
  bool isTouchMoved() const { return touchMoved_; }

  void onEnter() override;
  void onExit() override;
  void update(float dt) override;
  void visit(RenderContext& context, const AffineTransform& parentWorld, const DrawState& parentState) override;
  void describe(JsonWriter& out) const override;

 protected:
  // Called after every offset change, before the delegate.
  virtual void offsetChanged() {}
  // A touch ended as a tap (it never became a scroll); `location` in world space.
  virtual void tapped(Vec2 /*location*/) {}
  // A touch began inside the view (before it is known whether it is a tap).
  virtual void touchPressed(Vec2 /*location*/) {}
  // The touch that touchPressed reported is over (a scroll, an end or a cancel).
  virtual void touchReleased() {}
  // The view's rectangle in world space.
  Rect viewRectInWorld() const;

 private:
  bool touchBegan(Touch* touch, Event* event);
  void touchMovedTo(Touch* touch);
  void touchEnded(Touch* touch);
  void touchCancelled();
  void cancelMenusInContainer(Touch* touch, Event* event);
  // Parts of the content outside the view are hidden, so their buttons must
  // not take a touch that begins there: the menus inside are switched off
  // until the next frame, when the touch has gone to what is really there.
  void suppressMenusForThisTouch();
  void restoreSuppressedMenus();
  void applyOffset(Vec2 offset);
  Vec2 clampedOffset(Vec2 offset) const;
  Vec2 lockToDirection(Vec2 v) const;
  bool isOutOfBounds() const;
  void startRelocation();

  Ptr<Node> container_;
  // A node drawn above the container that owns the scroll listener, so the
  // view hears a touch before the buttons inside it do.
  Ptr<Node> touchCatcher_;
  // Claims touches inside the view that nothing inside took, so they do not
  // reach the nodes below the view.
  Ptr<EventListenerTouchOneByOne> scrollListener_, blockListener_;
  std::vector<Ptr<Menu>> suppressed_;
  ScrollViewDelegate* delegate_ = nullptr;
  Direction direction_ = Direction::VERTICAL;
  bool bounceable_ = true;
  bool touchEnabled_ = true;

  bool tracking_ = false, dragging_ = false, touchMoved_ = false, stoppedMotion_ = false;
  Vec2 pendingMove_;
  Vec2 velocity_;  // design units per second, while dragging and decelerating
  bool decelerating_ = false;
  bool animating_ = false;
  Vec2 animationFrom_, animationTo_;
  // Summed in double so that N frames of dt reach N·dt without drift.
  double animationTime_ = 0, animationElapsed_ = 0;
  bool animationEaseOut_ = false;
};

}  // namespace engine
