#pragma once
// A handle to a screen that someone else owns (the node tree, a scene). It
// never dangles: each screen carries a life token that dies with it, and a
// handle whose token has died reads as null. Use it for every back-link (a
// dialog's owner, the screen that shows the credits, the machine a reel
// reports to, a form an opener wants to reach again) instead of a raw pointer
// that would have to be cleared by hand.
#include <cstddef>
#include <memory>
#include <type_traits>

class ScreenLife {
 public:
  ScreenLife() : token_(std::make_shared<char>(0)) {}
  // A copied or moved screen is a new screen with a life of its own.
  ScreenLife(const ScreenLife&) : ScreenLife() {}
  ScreenLife& operator=(const ScreenLife&) { return *this; }
  std::weak_ptr<const void> token() const { return token_; }
  // Called first thing by the screen's destructor: from here on every handle
  // to it reads as null.
  void end() { token_.reset(); }

 private:
  std::shared_ptr<const void> token_;
};

// T is a class with `const ScreenLife& life() const`.
template <class T>
class ScreenHandle {
 public:
  ScreenHandle() = default;
  ScreenHandle(std::nullptr_t) {}
  ScreenHandle(T* screen) : screen_(screen) {
    if (screen) token_ = screen->life().token();
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  ScreenHandle(const ScreenHandle<U>& other) : ScreenHandle(other.get()) {}

  // The screen, or null once it is gone (or when none was given).
  T* get() const { return token_.expired() ? nullptr : screen_; }
  operator T*() const { return get(); }
  T* operator->() const { return get(); }
  void reset() { *this = ScreenHandle(); }

 private:
  T* screen_ = nullptr;
  std::weak_ptr<const void> token_;
};
