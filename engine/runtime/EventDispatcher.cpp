/*
 * Routes touches, keys and text, working out the listener order afresh from the scene tree for
 * each press or key. touchBegan gathers the claiming listeners in claimed_; moves, the end and a
 * cancellation then go to that list without consulting the tree order again. The scene and the
 * text target are plain pointers, so they must be cleared or replaced here before the objects are
 * destroyed.
 */
#include "engine/runtime/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "engine/scene/Node.h"

namespace engine {

namespace {

// Numbers every visible node of the tree in drawing order.
void numberInDrawOrder(Node* node, std::unordered_map<const Node*, size_t>& order) {
  // Returning before the children leaves the whole subtree of a hidden node without numbers, and
  // listenersTopDown skips nodes that have none.
  if (!node->isVisible()) return;
  node->sortAllChildren();
  const auto& children = node->getChildren();
  size_t i = 0;
  // Children with a negative z are numbered before their parent, the others after it. A root P
  // with leaf children A at -1, B at 0 and C at 2 gives A 0, P 1, B 2, C 3, so a touch tries C, B,
  // P, A.
  for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) numberInDrawOrder(children[i].get(), order);
  order.emplace(node, order.size());
  for (; i < children.size(); ++i) numberInDrawOrder(children[i].get(), order);
}

}  // namespace

void EventDispatcher::addEventListenerWithSceneGraphPriority(const Ptr<EventListener>& listener, Node* node) {
  // A listener is in the list at most once; registering it again, even for another node, does
  // nothing until it has been removed.
  if (!listener || !node || listener->registered_) return;
  listener->target_ = node;
  listener->registered_ = true;
  listeners_.push_back(listener);
}

void EventDispatcher::removeEventListener(EventListener* listener) {
  std::erase_if(listeners_, [&](const Ptr<EventListener>& l) {
    if (l.get() != listener) return false;
    // Deliveries walk copied lists, so this flag is what stops them from calling a listener
    // removed midway. It also allows a new registration.
    l->registered_ = false;
    return true;
  });
}

void EventDispatcher::removeEventListenersForTarget(const Node* node) {
  std::erase_if(listeners_, [&](const Ptr<EventListener>& l) {
    if (l->target_ != node) return false;
    l->registered_ = false;
    l->target_ = nullptr;
    return true;
  });
}

template <class L>
std::vector<Ptr<L>> EventDispatcher::listenersTopDown() const {
  std::vector<Ptr<L>> result;
  if (!scene_) return result;
  std::unordered_map<const Node*, size_t> order;
  numberInDrawOrder(scene_, order);
  std::vector<std::pair<size_t, Ptr<L>>> ranked;
  for (const auto& l : listeners_) {
    auto* typed = dynamic_cast<L*>(l.get());
    if (!typed || !typed->isEnabled() || !typed->target_ || !typed->target_->isRunning()) continue;
    auto it = order.find(typed->target_);
    if (it == order.end()) continue;
    ranked.emplace_back(it->second, Ptr<L>(typed));
  }
  // Descending numbers put the node drawn last first; the stable sort keeps several listeners of
  // one node in the order they were registered.
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (auto& [rank, l] : ranked) result.push_back(std::move(l));
  return result;
}

void EventDispatcher::touchBegan(Vec2 location) {
  // A second press first cancels the current one, so its claimants get a closing call before
  // touch_ is overwritten.
  if (touchActive_) touchCancelled();
  touch_.id_ = nextTouchId_++;
  touch_.location_ = touch_.previous_ = touch_.start_ = location;
  touchActive_ = true;
  claimed_.clear();
  if (textTarget_) textTarget_->touchBeganWhileFocused(location);
  Event event;
  for (auto& listener : listenersTopDown<EventListenerTouchOneByOne>()) {
    if (!listener->isRegistered() || !listener->onTouchBegan) continue;
    if (!listener->onTouchBegan(&touch_, &event)) continue;
    claimed_.push_back(listener);
    // Several listeners can claim one touch: if the top one claims without swallowing and the next
    // one claims and swallows, both are kept and the search ends there.
    if (listener->isSwallowTouches() || event.isStopped()) break;
  }
}

void EventDispatcher::deliverToClaimed(const std::function<void(EventListenerTouchOneByOne&, Touch*, Event*)>& call) {
  // A copy, because a callback may begin or cancel a touch and so change claimed_ during the loop.
  auto claimed = claimed_;
  Event event;
  for (auto& listener : claimed) {
    // A listener whose node was removed or left the scene hears no more.
    if (!listener->isRegistered() || !listener->getTarget() || !listener->getTarget()->isRunning()) continue;
    call(*listener, &touch_, &event);
    if (event.isStopped()) break;
  }
}

void EventDispatcher::touchMoved(Vec2 location) {
  if (!touchActive_) return;
  // After a press at x = 100 and a move to 110, previous_ is 100 and location_ 110; start_ stays
  // at 100 for the whole touch.
  touch_.previous_ = touch_.location_;
  touch_.location_ = location;
  deliverToClaimed([](EventListenerTouchOneByOne& l, Touch* t, Event* e) {
    if (l.onTouchMoved) l.onTouchMoved(t, e);
  });
}

void EventDispatcher::touchEnded(Vec2 location) {
  if (!touchActive_) return;
  touch_.previous_ = touch_.location_;
  touch_.location_ = location;
  // Cleared before delivery, so a touchCancelled called from an end callback returns at once and
  // no claimant hears two endings.
  touchActive_ = false;
  deliverToClaimed([](EventListenerTouchOneByOne& l, Touch* t, Event* e) {
    if (l.onTouchEnded) l.onTouchEnded(t, e);
  });
  claimed_.clear();
}

void EventDispatcher::touchCancelled() {
  if (!touchActive_) return;
  touchActive_ = false;
  deliverToClaimed([](EventListenerTouchOneByOne& l, Touch* t, Event* e) {
    if (l.onTouchCancelled) l.onTouchCancelled(t, e);
  });
  claimed_.clear();
}

void EventDispatcher::keyPressed(KeyCode key) {
  Event event;
  for (auto& listener : listenersTopDown<EventListenerKeyboard>()) {
    if (!listener->isRegistered() || !listener->onKeyPressed) continue;
    listener->onKeyPressed(key, &event);
    if (event.isStopped()) break;
  }
}

void EventDispatcher::keyReleased(KeyCode key) {
  if (textTarget_) {
    // A key matches at most one of these tests, so textTarget_ is not used again after
    // returnPressed, which may drop the focus.
    if (key == KeyCode::Return) textTarget_->returnPressed();
    if (key == KeyCode::Backspace) textTarget_->deleteBackward();
  }
  Event event;
  for (auto& listener : listenersTopDown<EventListenerKeyboard>()) {
    if (!listener->isRegistered() || !listener->onKeyReleased) continue;
    listener->onKeyReleased(key, &event);
    if (event.isStopped()) break;
  }
}

void EventDispatcher::setTextInputTarget(TextInputTarget* target) {
  if (target == textTarget_) return;
  textTarget_ = target;
  // A copy: the observer may replace itself.
  if (auto observer = textObserver_) observer(target);
}

void EventDispatcher::textEntered(std::string_view utf8) {
  if (textTarget_) textTarget_->insertText(utf8);
}

}  // namespace engine
