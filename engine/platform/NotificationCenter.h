#pragma once
// Named events delivered synchronously to every observer of the name, in the
// order they were added. Observers are keyed by an opaque target pointer; a
// target removed during a delivery (its own or another's) receives nothing
// further from it. Each observer object must removeAllObservers(this) when it
// is destroyed.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

class NotificationCenter {
 public:
  using Callback = std::function<void(Ref* object)>;

  static NotificationCenter& instance();

  void addObserver(const void* target, Callback callback, std::string name);
  void removeObserver(const void* target, std::string_view name);
  void removeAllObservers(const void* target);
  // The object is retained for the duration of the delivery.
  void post(std::string_view name, Ref* object = nullptr);
  // Convenience for the common case of a text object.
  void postText(std::string_view name, std::string text);

  size_t observerCount(std::string_view name) const;

 private:
  struct Observer {
    const void* target;
    std::string name;
    Callback callback;
    bool removed = false;
  };
  std::vector<std::shared_ptr<Observer>> observers_;
};

}  // namespace engine
