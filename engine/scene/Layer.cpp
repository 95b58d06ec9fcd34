/*
 * Connects a screen-sized node to touch and key input, and draws a plain coloured variant of it.
 * Enabling input builds a listener whose callbacks forward to the virtual handlers, so subclasses
 * override those and leave the listeners alone. LayerColor keeps its fill in the node's own colour
 * and opacity, which draw() receives already combined with the parents' values.
 */
#include "engine/scene/Layer.h"

#include "engine/scene/NodeRuntime.h"
#include "engine/scene/RenderContext.h"

namespace engine {

Ptr<Layer> Layer::create() { return createNode<Layer>(); }

bool Layer::init() {
  setIgnoreAnchorPointForPosition(true);
  setAnchorPoint(Vec2::ANCHOR_MIDDLE);
  setContentSize(NodeRuntime::current().visibleSize());
  return true;
}

// The listener pointer is the on/off state, so enabling twice registers once.
void Layer::setTouchEnabled(bool enabled) {
  if (!enabled) {
    if (touchListener_) runtime().removeEventListener(touchListener_.get());
    touchListener_.reset();
    return;
  }
  if (touchListener_) return;
  touchListener_ = EventListenerTouchOneByOne::create();
  touchListener_->setSwallowTouches(swallow_);
  touchListener_->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
  touchListener_->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
  touchListener_->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
  touchListener_->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
  // Registered with this node as target, so ~Node() can remove it; the lambdas above hold a plain
  // this pointer.
  runtime().addEventListener(touchListener_, this);
}

void Layer::setSwallowsTouches(bool swallow) {
  // Kept in the field too, so the choice survives turning touches off and on.
  swallow_ = swallow;
  if (touchListener_) touchListener_->setSwallowTouches(swallow);
}

void Layer::setKeyboardEnabled(bool enabled) {
  if (!enabled) {
    if (keyListener_) runtime().removeEventListener(keyListener_.get());
    keyListener_.reset();
    return;
  }
  if (keyListener_) return;
  keyListener_ = EventListenerKeyboard::create();
  keyListener_->onKeyPressed = [this](KeyCode k, Event* e) { onKeyPressed(k, e); };
  keyListener_->onKeyReleased = [this](KeyCode k, Event* e) { onKeyReleased(k, e); };
  runtime().addEventListener(keyListener_, this);
}

Ptr<LayerColor> LayerColor::create(const Color4B& color) {
  const Size size = NodeRuntime::current().visibleSize();
  return create(color, size.width, size.height);
}

Ptr<LayerColor> LayerColor::create(const Color4B& color, float width, float height) {
  auto layer = make<LayerColor>();
  if (!layer->init(color, width, height)) return nullptr;
  return layer;
}

bool LayerColor::init(const Color4B& color, float width, float height) {
  if (!Layer::init()) return false;
  setColor(Color3B(color.r, color.g, color.b));
  setOpacity(color.a);
  // Replaces the visible size that Layer::init() has just set, so it must come after it.
  setContentSize(Size(width, height));
  return true;
}

void LayerColor::draw(RenderContext& context, const AffineTransform& world, const DrawState& state) {
  const Size& size = getContentSize();
  context.fillRect(Rect(0, 0, size.width, size.height), world, Color4B(state.color, state.opacity));
}

}  // namespace engine
