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
#include <utility>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"
#include "engine/scene/Input.h"

namespace engine {

class EventDispatcher {
 public:
  // The listener lives while its node does (or until removed).
  void addEventListenerWithSceneGraphPriority(const Ptr<EventListener>& listener, Node* node);
  void removeEventListener(EventListener* listener);
  void removeEventListenersForTarget(const Node* node);
  size_t listenerCount() const { return listeners_.size(); }

  // The tree whose listeners hear input: the Director's running scene.
  void setScene(Node* scene) { scene_ = scene; }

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
  void setTextInputTarget(TextInputTarget* target);
  TextInputTarget* getTextInputTarget() const { return textTarget_; }
  // Told each time the focused text target changes (the new one, or null when
  // none has the focus any more), so that a platform with a text entry of its
  // own can follow the focus. One observer; an empty function removes it.
  using TextInputObserver = std::function<void(TextInputTarget*)>;
  void setTextInputObserver(TextInputObserver observer) { textObserver_ = std::move(observer); }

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
  TextInputObserver textObserver_;
  Node* scene_ = nullptr;
};

}  // namespace engine
