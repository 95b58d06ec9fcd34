#pragma once
// Input dispatch. One touch at a time (the mouse on the desktop), in design
// units with the origin at the bottom-left. A touch goes to the listeners of
// the running scene from the top-most node (drawn last) down; a listener whose
// onTouchBegan returns true claims the touch and receives its moves and its
// end; a claiming listener that swallows stops the touch from reaching the
// nodes below. Listeners of hidden nodes or of nodes outside the running scene
// are skipped. Key releases go to every keyboard listener, top-most first,
// until one stops propagation. Typed text goes to the focused text target.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

enum class KeyCode { Back, Return, Backspace, Other };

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

class EventDispatcher {
 public:
  // The listener lives while its node does (or until removed).
  void addEventListenerWithSceneGraphPriority(const Ptr<EventListener>& listener, Node* node);
  void removeEventListener(EventListener* listener);
  void removeEventListenersForTarget(const Node* node);
  size_t listenerCount() const { return listeners_.size(); }

  // Entry points for the backend and the script driver (design units, y up).
  void touchBegan(Vec2 location);
  void touchMoved(Vec2 location);
  void touchEnded(Vec2 location);
  void touchCancelled();
  void keyPressed(KeyCode key);
  void keyReleased(KeyCode key);
  void textEntered(std::string_view utf8);

  // The focused text target (null = none); the backend turns the platform's
  // text input on while one is set.
  void setTextInputTarget(TextInputTarget* target) { textTarget_ = target; }
  TextInputTarget* getTextInputTarget() const { return textTarget_; }

 private:
  template <class L>
  std::vector<Ptr<L>> listenersTopDown() const;
  void deliverToClaimed(const std::function<void(EventListenerTouchOneByOne&, Touch*, Event*)>& call);

  std::vector<Ptr<EventListener>> listeners_;
  std::vector<Ptr<EventListenerTouchOneByOne>> claimed_;
  Touch touch_;
  bool touchActive_ = false;
  int nextTouchId_ = 0;
  TextInputTarget* textTarget_ = nullptr;
};

}  // namespace engine
