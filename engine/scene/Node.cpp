/*
 * Keeps a tree of nodes, places and draws them, and passes actions, timers and listeners on to the
 * current NodeRuntime. A parent owns its children through Ptr, while the child's parent_ is a
 * plain pointer that each removal path and the destructor must clear. onEnter() and onExit() carry
 * the running state down the tree, and visit() carries the world transform and the combined colour
 * and opacity. Adding a child or changing its z only marks the order as stale; the sort waits for
 * the next sortAllChildren().
 */
#include "engine/scene/Node.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "engine/core/Log.h"
#include "engine/scene/NodeRuntime.h"

namespace engine {

namespace {
// One counter for all nodes; among siblings a larger value means added or moved in z later, which
// settles ties.
unsigned nextArrival = 0;
constexpr float kPi = 3.14159265358979323846f;
}  // namespace

Ptr<Node> Node::create() { return createNode<Node>(); }

Node::Node() : arrival_(++nextArrival) {}

// Others may still hold a child, so its parent pointer is cleared before it can dangle. The
// runtime must also forget this node's timers and listeners.
Node::~Node() {
  // Children outlive nothing: they lose their parent link first.
  for (auto& child : children_) child->parent_ = nullptr;
  runtime().unscheduleAllForTarget(this);
  runtime().removeEventListenersForTarget(this);
}

NodeRuntime& Node::runtime() { return NodeRuntime::current(); }

void Node::setPosition(const Vec2& position) { position_ = position; }
void Node::setAnchorPoint(const Vec2& anchor) { anchor_ = anchor; }
void Node::setContentSize(const Size& size) { size_ = size; }

bool Node::isEffectivelyVisible() const {
  for (const Node* n = this; n; n = n->parent_)
    if (!n->visible_) return false;
  return true;
}

// --- tree -------------------------------------------------------------------

void Node::addChild(Node* child) { addChild(child, child ? child->z_ : 0, child ? child->tag_ : INVALID_TAG); }

void Node::addChild(Node* child, int localZOrder, int tag) {
  if (!child) {
    logMessage(LogLevel::Warn, "engine", "addChild: null child ignored");
    return;
  }
  if (child->parent_) {
    logf(LogLevel::Error, "engine", "addChild: %s already has a parent", child->typeName().c_str());
    return;
  }
  assert(child != this);
  children_.emplace_back(child);
  child->parent_ = this;
  child->tag_ = tag;
  child->z_ = localZOrder;
  // A fresh number puts a re-added child after its siblings of equal z.
  child->arrival_ = ++nextArrival;
  childrenSorted_ = false;
  // Comes last: onEnter() may run code that looks at the parent, tag or order.
  if (running_) child->onEnter();
}

void Node::detachChild(size_t index, bool cleanup) {
  // This reference keeps the child alive after the list lets go of it. onExit() and cleanup() run
  // while parent_ is still set.
  Ptr<Node> child = children_[index];
  if (child->running_) child->onExit();
  if (cleanup) child->cleanup();
  child->parent_ = nullptr;
  // The child may have changed the list in onExit; find it again.
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it != children_.end()) children_.erase(it);
}

void Node::removeChild(Node* child, bool cleanup) {
  for (size_t i = 0; i < children_.size(); ++i) {
    if (children_[i].get() == child) {
      detachChild(i, cleanup);
      return;
    }
  }
}

void Node::removeChildByTag(int tag, bool cleanup) {
  if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
  std::vector<Ptr<Node>> old;
  // Emptying the list first means callbacks can add or remove children without disturbing this
  // loop; ones added meanwhile stay.
  old.swap(children_);
  for (auto& child : old) {
    if (child->running_) child->onExit();
    if (cleanup) child->cleanup();
    child->parent_ = nullptr;
  }
}

void Node::removeFromParentAndCleanup(bool cleanup) {
  if (parent_) parent_->removeChild(this, cleanup);
}

Node* Node::getChildByTag(int tag) const {
  for (const auto& child : children_)
    if (child->tag_ == tag) return child.get();
  return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
  for (const auto& child : children_)
    if (child->name_ == name) return child.get();
  return nullptr;
}

void Node::setLocalZOrder(int z) {
  if (z_ == z) return;
  z_ = z;
  if (parent_) {
    // Moving to a new z places the node last among those already there; setting the same z again
    // leaves its place alone.
    arrival_ = ++nextArrival;
    parent_->childrenSorted_ = false;
  }
}

void Node::reorderChild(Node* child, int localZOrder) {
  if (child && child->parent_ == this) child->setLocalZOrder(localZOrder);
}

void Node::sortAllChildren() {
  if (childrenSorted_) return;
  std::stable_sort(children_.begin(), children_.end(), [](const Ptr<Node>& a, const Ptr<Node>& b) {
    return a->z_ != b->z_ ? a->z_ < b->z_ : a->arrival_ < b->arrival_;
  });
  childrenSorted_ = true;
}

// --- lifecycle --------------------------------------------------------------

void Node::onEnter() {
  running_ = true;
  // Copy: a child's onEnter may add or remove siblings.
  auto children = children_;
  // The copy can be out of date: skip children a sibling removed, and those addChild() already
  // entered because running_ is set.
  for (auto& child : children)
    if (child->parent_ == this && !child->running_) child->onEnter();
}

void Node::onExit() {
  // Cleared first, so a child added during the callbacks isn't entered.
  running_ = false;
  auto children = children_;
  for (auto& child : children)
    if (child->running_) child->onExit();
}

// Separate from onExit(): a child removed without cleanup keeps its actions and timers, which
// don't step while isActive() is false.
void Node::cleanup() {
  stopAllActions();
  unscheduleAllCallbacks();
  auto children = children_;
  for (auto& child : children) child->cleanup();
}

// --- actions ----------------------------------------------------------------

Action* Node::runAction(const Ptr<Action>& action) { return runtime().runAction(this, action); }
void Node::stopAllActions() { runtime().stopAllActions(this); }
void Node::stopAction(Action* action) { runtime().stopAction(this, action); }
void Node::stopActionByTag(int tag) { runtime().stopActionByTag(this, tag, false); }
void Node::stopAllActionsByTag(int tag) { runtime().stopActionByTag(this, tag, true); }
Action* Node::getActionByTag(int tag) const { return runtime().getActionByTag(this, tag); }
size_t Node::getNumberOfRunningActions() const { return runtime().getNumberOfRunningActions(this); }

// --- timers -----------------------------------------------------------------

void Node::scheduleUpdate() { runtime().scheduleUpdate(this); }
void Node::unscheduleUpdate() { runtime().unscheduleUpdate(this); }

void Node::schedule(std::function<void(float)> callback, const std::string& key) {
  schedule(std::move(callback), 0, REPEAT_FOREVER, 0, key);
}
void Node::schedule(std::function<void(float)> callback, float interval, const std::string& key) {
  schedule(std::move(callback), interval, REPEAT_FOREVER, 0, key);
}
void Node::schedule(std::function<void(float)> callback, float interval, unsigned repeat, float delay,
                    const std::string& key) {
  runtime().schedule(std::move(callback), this, interval, repeat, delay, key);
}
void Node::scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key) {
  // With repeat 0 nothing fires after the first time, so only the delay matters.
  schedule(std::move(callback), 0, 0, delay, key);
}
void Node::unschedule(const std::string& key) { runtime().unschedule(key, this); }
bool Node::isScheduled(const std::string& key) const { return runtime().isScheduled(key, this); }
void Node::unscheduleAllCallbacks() { runtime().unscheduleAllForTarget(this); }

// --- transforms -------------------------------------------------------------

AffineTransform Node::getNodeToParentTransform() const {
  const Vec2 anchor = getAnchorPointInPoints();
  float x = position_.x, y = position_.y;
  // Moves the pivot so that an unscaled, unrotated node has its corner at position: size 100x50,
  // anchor (0.5, 0.5) and position (10, 20) give a pivot of (60, 45), and subtracting the anchor
  // below returns to (10, 20).
  if (ignoreAnchor_) {
    x += anchor.x;
    y += anchor.y;
  }
  // Clockwise rotation in a y-up space.
  const float radians = -rotation_ * kPi / 180.f;
  const float cs = std::cos(radians), sn = std::sin(radians);
  const float a = cs * scaleX_, b = sn * scaleX_, c = -sn * scaleY_, d = cs * scaleY_;
  // Translate(x, y) · Rotate · Scale · Translate(-anchor).
  return {a, b, c, d, x - (a * anchor.x + c * anchor.y), y - (b * anchor.x + d * anchor.y)};
}

AffineTransform Node::getNodeToWorldTransform() const {
  AffineTransform t = getNodeToParentTransform();
  // Each ancestor goes on the left, so a point passes through the nearest parent first.
  for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform() * t;
  return t;
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const { return getWorldToNodeTransform().apply(worldPoint); }
Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const { return getNodeToWorldTransform().apply(nodePoint); }
Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
  return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Rect Node::getBoundingBox() const {
  // Only this node's content size counts; children reaching beyond it are left out.
  return getNodeToParentTransform().applyRect(Rect(0, 0, size_.width, size_.height));
}

Rect Node::getWorldBoundingBox() const {
  return getNodeToWorldTransform().applyRect(Rect(0, 0, size_.width, size_.height));
}

// --- drawing ----------------------------------------------------------------

DrawState Node::combine(const DrawState& parentState) const {
  DrawState s;
  // Adding 127 rounds to nearest: 128 under 128 gives 64, and 255 leaves the other value as it is.
  s.opacity = static_cast<uint8_t>((opacity_ * parentState.opacity + 127) / 255);
  s.color = Color3B(static_cast<uint8_t>((color_.r * parentState.color.r + 127) / 255),
                    static_cast<uint8_t>((color_.g * parentState.color.g + 127) / 255),
                    static_cast<uint8_t>((color_.b * parentState.color.b + 127) / 255));
  return s;
}

void Node::visit(RenderContext& context, const AffineTransform& parentWorld, const DrawState& parentState) {
  // Hides the whole subtree, whatever the children's own flags say.
  if (!visible_) return;
  const AffineTransform world = parentWorld * getNodeToParentTransform();
  const DrawState state = combine(parentState);
  sortAllChildren();
  size_t i = 0;
  // Hold the children: drawing never changes the tree, but keep it safe.
  for (; i < children_.size() && children_[i]->z_ < 0; ++i) children_[i]->visit(context, world, state);
  draw(context, world, state);
  // i carries on from the first loop; because the list is sorted by z, the rest are 0 or above.
  for (; i < children_.size(); ++i) children_[i]->visit(context, world, state);
}

std::string Node::typeName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  // The demangler allocates with malloc, hence std::free. If it fails, the mangled name is used.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : mangled;
  // Keeps what follows the last "::", so engine::LayerColor gives LayerColor.
  if (auto colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
  return name;
}

}  // namespace engine
