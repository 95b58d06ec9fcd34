#pragma once
// What a node hears: the touch (one at a time, in design units with the
// origin at the bottom-left), the Back and Return keys, the listeners a node
// registers through its runtime, and the target that edits typed text. The
// runtime's EventDispatcher delivers them.
#include <functional>
#include <string>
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

// What a platform's own text entry (an on-screen keyboard, a page's text
// field) needs to know of the field that has the focus to fit it: the kind of
// text, the keyboard's capitals and return key, the length limit and where
// the field is.
struct TextInputField {
  enum class Kind { Text, Password, Email, Number, Decimal, Phone, Url };
  enum class Capitals { None, Words, Sentences, Characters };
  enum class ReturnKey { Default, Done, Send, Search, Go, Next };
  Kind kind = Kind::Text;
  Capitals capitals = Capitals::None;
  ReturnKey returnKey = ReturnKey::Default;
  bool multiline = false;
  int maxLength = 0;  // characters; 0 = no limit
  Rect rect;          // on screen, in design units (origin at the bottom-left, y up)
};

// Whatever edits text (an entry box) while it has the focus.
class TextInputTarget {
 public:
  virtual ~TextInputTarget() = default;
  virtual TextInputField inputField() const = 0;
  // The text as edited so far, which a platform's own text entry mirrors.
  virtual std::string inputText() const = 0;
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
