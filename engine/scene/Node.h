#pragma once
// The scene-graph node. Position, anchor point, content size, scale,
// rotation (degrees, clockwise), visibility, opacity and colour describe where
// and how it draws; children are owned by their parent and drawn in z-order
// (ties keep the order in which they were added). Actions and timers run only
// while the node is part of the running scene (between onEnter and onExit).
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Json.h"
#include "engine/core/Ref.h"

namespace engine {

class Action;
class NodeRuntime;
class RenderContext;

// Displayed colour and opacity handed down the tree while drawing: a node's
// own opacity and colour are multiplied by its parent's displayed values.
struct DrawState {
  uint8_t opacity = 255;
  Color3B color = Color3B::WHITE;
};

class Node : public Ref {
 public:
  static Ptr<Node> create();
  Node();
  ~Node() override;
  // Called by create(); subclasses override to build themselves (false = failed).
  virtual bool init() { return true; }

  // --- geometry -----------------------------------------------------------
  virtual void setPosition(const Vec2& position);
  void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
  const Vec2& getPosition() const { return position_; }
  void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
  void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
  float getPositionX() const { return position_.x; }
  float getPositionY() const { return position_.y; }

  // (0,0) bottom-left … (1,1) top-right of the content; position places this point.
  virtual void setAnchorPoint(const Vec2& anchor);
  const Vec2& getAnchorPoint() const { return anchor_; }
  Vec2 getAnchorPointInPoints() const { return {anchor_.x * size_.width, anchor_.y * size_.height}; }
  // When set, position places the node's bottom-left corner; rotation and
  // scale still turn about the anchor point (layers and scenes).
  void setIgnoreAnchorPointForPosition(bool ignore) { ignoreAnchor_ = ignore; }
  bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }

  virtual void setContentSize(const Size& size);
  const Size& getContentSize() const { return size_; }

  void setScale(float scale) { setScale(scale, scale); }
  void setScale(float scaleX, float scaleY) {
    scaleX_ = scaleX;
    scaleY_ = scaleY;
  }
  void setScaleX(float s) { scaleX_ = s; }
  void setScaleY(float s) { scaleY_ = s; }
  // The x scale (meaningful when both are equal).
  float getScale() const { return scaleX_; }
  float getScaleX() const { return scaleX_; }
  float getScaleY() const { return scaleY_; }

  void setRotation(float degreesClockwise) { rotation_ = degreesClockwise; }
  float getRotation() const { return rotation_; }

  // --- appearance ---------------------------------------------------------
  virtual void setVisible(bool visible) { visible_ = visible; }
  bool isVisible() const { return visible_; }
  // Visible itself and through every ancestor.
  bool isEffectivelyVisible() const;
  virtual void setOpacity(uint8_t opacity) { opacity_ = opacity; }
  uint8_t getOpacity() const { return opacity_; }
  virtual void setColor(const Color3B& color) { color_ = color; }
  const Color3B& getColor() const { return color_; }

  // --- identity -----------------------------------------------------------
  void setTag(int tag) { tag_ = tag; }
  int getTag() const { return tag_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& getName() const { return name_; }
  static constexpr int INVALID_TAG = -1;

  // --- tree ---------------------------------------------------------------
  // The parent retains the child. A child that already has a parent is
  // logged and not added.
  virtual void addChild(Node* child, int localZOrder, int tag);
  void addChild(Node* child, int localZOrder) { addChild(child, localZOrder, child ? child->tag_ : INVALID_TAG); }
  void addChild(Node* child);
  template <class T>
  void addChild(const Ptr<T>& child, int localZOrder, int tag) {
    addChild(static_cast<Node*>(child.get()), localZOrder, tag);
  }
  template <class T>
  void addChild(const Ptr<T>& child, int localZOrder) {
    addChild(static_cast<Node*>(child.get()), localZOrder);
  }
  template <class T>
  void addChild(const Ptr<T>& child) {
    addChild(static_cast<Node*>(child.get()));
  }

  // cleanup stops the child's actions and timers (the usual case).
  virtual void removeChild(Node* child, bool cleanup = true);
  void removeChildByTag(int tag, bool cleanup = true);
  void removeAllChildren() { removeAllChildrenWithCleanup(true); }
  virtual void removeAllChildrenWithCleanup(bool cleanup);
  void removeFromParent() { removeFromParentAndCleanup(true); }
  void removeFromParentAndCleanup(bool cleanup);

  Node* getParent() const { return parent_; }
  const std::vector<Ptr<Node>>& getChildren() const { return children_; }
  size_t getChildrenCount() const { return children_.size(); }
  // First child with the tag (in insertion order), or null.
  Node* getChildByTag(int tag) const;
  Node* getChildByName(const std::string& name) const;
  template <class T>
  T* getChildByTag(int tag) const {
    return dynamic_cast<T*>(getChildByTag(tag));
  }

  void setLocalZOrder(int z);
  int getLocalZOrder() const { return z_; }
  void reorderChild(Node* child, int localZOrder);
  // Children in drawing order (z, then order of addition).
  void sortAllChildren();

  // --- lifecycle ----------------------------------------------------------
  // Called when the node joins / leaves the running scene (recursively).
  virtual void onEnter();
  virtual void onExit();
  bool isRunning() const { return running_; }
  // Stops every action and timer of this node and its children.
  virtual void cleanup();
  // Pauses / resumes this node's actions and timers (not its children's).
  void pause() { paused_ = true; }
  void resume() { paused_ = false; }
  // Actions and timers step only when the node runs and is not paused.
  bool isActive() const { return running_ && !paused_; }

  // --- actions ------------------------------------------------------------
  Action* runAction(const Ptr<Action>& action);
  void stopAllActions();
  void stopAction(Action* action);
  void stopActionByTag(int tag);
  void stopAllActionsByTag(int tag);
  Action* getActionByTag(int tag) const;
  size_t getNumberOfRunningActions() const;

  // --- timers -------------------------------------------------------------
  // Per-frame virtual update(dt) once scheduleUpdate() was called.
  virtual void update(float /*dt*/) {}
  void scheduleUpdate();
  void unscheduleUpdate();
  // interval 0 = every frame; repeat counts extra firings after the first
  // (REPEAT_FOREVER by default); delay before the first firing (default = interval).
  static constexpr unsigned REPEAT_FOREVER = ~0u;
  void schedule(std::function<void(float)> callback, const std::string& key);
  void schedule(std::function<void(float)> callback, float interval, const std::string& key);
  void schedule(std::function<void(float)> callback, float interval, unsigned repeat, float delay,
                const std::string& key);
  void scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key);
  void unschedule(const std::string& key);
  bool isScheduled(const std::string& key) const;
  void unscheduleAllCallbacks();
  // Member-function forms: schedule(&MyLayer::tick, 0.5f), scheduleOnce(&Splash::next, 1.0f).
  template <class T>
  void schedule(void (T::*selector)(float), float interval = 0) {
    schedule([this, selector](float dt) { (static_cast<T*>(this)->*selector)(dt); }, interval, keyOf(selector));
  }
  template <class T>
  void schedule(void (T::*selector)(float), float interval, unsigned repeat, float delay) {
    schedule([this, selector](float dt) { (static_cast<T*>(this)->*selector)(dt); }, interval, repeat, delay,
             keyOf(selector));
  }
  template <class T>
  void scheduleOnce(void (T::*selector)(float), float delay) {
    scheduleOnce([this, selector](float dt) { (static_cast<T*>(this)->*selector)(dt); }, delay, keyOf(selector));
  }
  template <class T>
  void unschedule(void (T::*selector)(float)) {
    unschedule(keyOf(selector));
  }
  template <class T>
  bool isScheduled(void (T::*selector)(float)) const {
    return isScheduled(keyOf(selector));
  }

  // --- transforms ---------------------------------------------------------
  AffineTransform getNodeToParentTransform() const;
  AffineTransform getNodeToWorldTransform() const;
  AffineTransform getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }
  Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
  Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
  // Relative to the anchor point instead of the bottom-left corner.
  Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
  // The content rectangle in the parent's space.
  Rect getBoundingBox() const;
  // The content rectangle in world (design) space.
  Rect getWorldBoundingBox() const;

  // --- drawing ------------------------------------------------------------
  // Draws the node and its children (children with z < 0 first).
  virtual void visit(RenderContext& context, const AffineTransform& parentWorld, const DrawState& parentState);
  // Draws this node's own content; the base draws nothing.
  virtual void draw(RenderContext& /*context*/, const AffineTransform& /*world*/, const DrawState& /*state*/) {}

  // --- scene dump ---------------------------------------------------------
  // Class name without namespace ("Sprite", "gameScene").
  std::string typeName() const;
  // Writes node-specific members ("image", "text", "enabled", …) into the
  // node's open JSON object; the base writes nothing.
  virtual void describe(JsonWriter& /*out*/) const {}
  // False for nodes whose children are their own parts, already described.
  virtual bool dumpsChildren() const { return true; }

 protected:
  template <class F>
  static std::string keyOf(F selector) {
    return std::string("fn:") + std::string(reinterpret_cast<const char*>(&selector), sizeof selector);
  }
  DrawState combine(const DrawState& parentState) const;
  // The runtime that steps this node's actions, timers and listeners.
  static NodeRuntime& runtime();

 private:
  void detachChild(size_t index, bool cleanup);

  Vec2 position_;
  Vec2 anchor_;
  Size size_;
  float scaleX_ = 1, scaleY_ = 1;
  float rotation_ = 0;
  bool visible_ = true;
  bool ignoreAnchor_ = false;
  bool running_ = false;
  bool paused_ = false;
  bool childrenSorted_ = true;
  uint8_t opacity_ = 255;
  Color3B color_;
  int tag_ = INVALID_TAG;
  int z_ = 0;
  unsigned arrival_ = 0;
  std::string name_;
  Node* parent_ = nullptr;
  std::vector<Ptr<Node>> children_;
};

// Creates a T, runs its init() and returns it, or null if init() failed.
template <class T, class... Args>
Ptr<T> createNode(Args&&... args) {
  auto node = make<T>();
  if (!node->init(std::forward<Args>(args)...)) return nullptr;
  return node;
}

}  // namespace engine
