/*
 * Keeps one flat list of shared observer records and delivers a named event by calling the
 * matching ones on the caller's stack. Removal erases a record and also sets its flag, because a
 * delivery under way holds its own copies of the pointers. No lock guards the list, so calls from
 * several threads must not overlap.
 */
#include "engine/platform/NotificationCenter.h"

#include <algorithm>

namespace engine {

NotificationCenter& NotificationCenter::instance() {
  static NotificationCenter center;
  return center;
}

void NotificationCenter::addObserver(const void* target, Callback callback, std::string name) {
  // Adding the same target and name twice makes two records, hence two calls per post;
  // removeObserver drops both.
  observers_.push_back(std::make_shared<Observer>(Observer{target, std::move(name), std::move(callback)}));
}

void NotificationCenter::removeObserver(const void* target, std::string_view name) {
  std::erase_if(observers_, [&](const std::shared_ptr<Observer>& o) {
    if (o->target != target || o->name != name) return false;
    o->removed = true;
    return true;
  });
}

void NotificationCenter::removeAllObservers(const void* target) {
  std::erase_if(observers_, [&](const std::shared_ptr<Observer>& o) {
    if (o->target != target) return false;
    o->removed = true;
    return true;
  });
}

void NotificationCenter::post(std::string_view name, Ref* object) {
  Ptr<Ref> keepAlive(object);
  // Deliver to a snapshot so observers may add or remove observers freely;
  // the removed flag stops delivery to anyone removed meanwhile.
  std::vector<std::shared_ptr<Observer>> snapshot;
  for (const auto& o : observers_)
    if (o->name == name) snapshot.push_back(o);
  // An observer added by one of these callbacks is missing from the snapshot and first hears the
  // next post.
  for (const auto& o : snapshot)
    if (!o->removed) o->callback(object);
}

void NotificationCenter::postText(std::string_view name, std::string text) {
  auto object = make<TextRef>(std::move(text));
  post(name, object.get());
}

size_t NotificationCenter::observerCount(std::string_view name) const {
  return static_cast<size_t>(
      std::count_if(observers_.begin(), observers_.end(), [&](const auto& o) { return o->name == name; }));
}

}  // namespace engine
