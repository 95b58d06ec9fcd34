#pragma once
// What a node hears: the touch (one at a time, in design units with the
// origin at the bottom-left), the Back and Return keys, the listeners a node
// registers through its runtime, and the target that edits typed text. The
// runtime's EventDispatcher delivers them.
#include <functional>
#include <string_view>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"

namespace engine {

class Node;

class Touch {
 public:
  // Current, previous and first location in design units (y up).
  Vec2 getLocation() const { return location_; }
  Vec2 getPreviousLocation() const { return previous_; }
  Vec2 getStartLocation() const { return start_; }
  Vec2 getDelta() const { return location_ - previous_; }
  int getID() const { return id_; }

 private:
  friend class EventDispatcher;
  Vec2 location_, previous_, start_;
  int id_ = 0;
};

class Event {
 public:
  void stopPropagation() { stopped_ = true; }
  bool isStopped() const { return stopped_; }

 private:
  bool stopped_ = false;
};

enum class KeyCode { Back, Return, Backspace, Space, Other };

class EventListener : public Ref {
 public:
  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isEnabled() const { return enabled_; }
  Node* getTarget() const { return target_; }
  bool isRegistered() const { return registered_; }

 private:
  friend class EventDispatcher;
  Node* target_ = nullptr;
  bool enabled_ = true;
  bool registered_ = false;
};

class EventListenerTouchOneByOne : public EventListener {
 public:
  static Ptr<EventListenerTouchOneByOne> create() { return make<EventListenerTouchOneByOne>(); }
  std::function<bool(Touch*, Event*)> onTouchBegan;
  std::function<void(Touch*, Event*)> onTouchMoved;
  std::function<void(Touch*, Event*)> onTouchEnded;
  std::function<void(Touch*, Event*)> onTouchCancelled;
  void setSwallowTouches(bool swallow) { swallow_ = swallow; }
  bool isSwallowTouches() const { return swallow_; }

 private:
  bool swallow_ = false;
};

class EventListenerKeyboard : public EventListener {
 public:
  static Ptr<EventListenerKeyboard> create() { return make<EventListenerKeyboard>(); }
  std::function<void(KeyCode, Event*)> onKeyPressed;
  std::function<void(KeyCode, Event*)> onKeyReleased;
};

// Whatever edits text (an entry box) while it has the focus.
class TextInputTarget {
 public:
  virtual ~TextInputTarget() = default;
  virtual void insertText(std::string_view utf8) = 0;
  virtual void deleteBackward() = 0;
  // Return / Done pressed while focused.
  virtual void returnPressed() = 0;
  // Every touch that begins while this target has the focus, before any
  // listener hears it, so that a touch elsewhere can end the editing even
  // when a button above swallows it.
  virtual void touchBeganWhileFocused(Vec2 /*location*/) {}
};

}  // namespace engine
