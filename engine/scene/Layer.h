#pragma once
// A full-area node for building a screen or dialog: its position is its
// bottom-left corner, it scales and turns about its centre, and it can take
// touches and keys through the virtual handlers below. The running screen's
// layer also describes itself to the scene dump through inspect().
#include "engine/scene/Input.h"
#include "engine/scene/Node.h"

namespace engine {

class Layer : public Node {
 public:
  static Ptr<Layer> create();
  bool init() override;

  // Touches: onTouchBegan returns true to claim the touch.
  void setTouchEnabled(bool enabled);
  bool isTouchEnabled() const { return touchListener_ != nullptr; }
  void setSwallowsTouches(bool swallow);
  virtual bool onTouchBegan(Touch*, Event*) { return false; }
  virtual void onTouchMoved(Touch*, Event*) {}
  virtual void onTouchEnded(Touch*, Event*) {}
  virtual void onTouchCancelled(Touch*, Event*) {}

  // Keys: the Back key (Escape on the desktop) arrives as KeyCode::Back.
  void setKeyboardEnabled(bool enabled);
  void setKeypadEnabled(bool enabled) { setKeyboardEnabled(enabled); }
  bool isKeyboardEnabled() const { return keyListener_ != nullptr; }
  virtual void onKeyPressed(KeyCode, Event*) {}
  virtual void onKeyReleased(KeyCode, Event*) {}

  // Writes members of the dump's "state" object (the object is already open):
  // out.Key("screen"); out.String("gameScene"); … The base writes nothing.
  virtual void inspect(JsonWriter& /*out*/) const {}

 private:
  Ptr<EventListenerTouchOneByOne> touchListener_;
  Ptr<EventListenerKeyboard> keyListener_;
  bool swallow_ = false;
};

// A layer filled with one colour (dims the screen behind a dialog, placeholders).
class LayerColor : public Layer {
 public:
  static Ptr<LayerColor> create(const Color4B& color);
  static Ptr<LayerColor> create(const Color4B& color, float width, float height);
  bool init() override { return Layer::init(); }
  bool init(const Color4B& color, float width, float height);
  void draw(RenderContext& context, const AffineTransform& world, const DrawState& state) override;
};

}  // namespace engine
