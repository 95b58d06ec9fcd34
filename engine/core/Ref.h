#pragma once
// Intrusive reference counting. A Ref starts with a count of 1 owned by its
// creator; Ptr<T> is the RAII handle that retains on copy and releases on
// destruction. Parents own their children through Ptr; nothing is deleted by
// hand.
#include <cassert>
#include <cstdint>
#include <string>
#include <utility>

namespace engine {

class Ref {
 public:
  Ref() = default;
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  virtual ~Ref() = default;

  void retain() { ++count_; }
  void release() {
    assert(count_ > 0);
    if (--count_ == 0) delete this;
  }
  uint32_t referenceCount() const { return count_; }

 private:
  uint32_t count_ = 1;
};

template <class T>
class Ptr {
 public:
  Ptr() = default;
  Ptr(std::nullptr_t) {}
  // Takes over the creator's reference (use with `new`): Ptr<T>::adopt(new T).
  static Ptr adopt(T* raw) {
    Ptr p;
    p.raw_ = raw;
    return p;
  }
  // Shares an object that someone else already owns.
  explicit Ptr(T* raw) : raw_(raw) {
    if (raw_) raw_->retain();
  }
  Ptr(const Ptr& other) : Ptr(other.raw_) {}
  Ptr(Ptr&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ptr(const Ptr<U>& other) : Ptr(static_cast<T*>(other.get())) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ptr(Ptr<U>&& other) noexcept : raw_(other.detach()) {}
  ~Ptr() { reset(); }

  Ptr& operator=(Ptr other) noexcept {
    std::swap(raw_, other.raw_);
    return *this;
  }

  void reset() {
    if (raw_) std::exchange(raw_, nullptr)->release();
  }
  // Gives up ownership without releasing.
  T* detach() { return std::exchange(raw_, nullptr); }

  T* get() const { return raw_; }
  T* operator->() const { return raw_; }
  T& operator*() const { return *raw_; }
  explicit operator bool() const { return raw_ != nullptr; }
  friend bool operator==(const Ptr& a, const Ptr& b) { return a.raw_ == b.raw_; }
  friend bool operator==(const Ptr& a, std::nullptr_t) { return a.raw_ == nullptr; }

 private:
  T* raw_ = nullptr;
};

template <class T, class... Args>
Ptr<T> make(Args&&... args) {
  return Ptr<T>::adopt(new T(std::forward<Args>(args)...));
}

// A text carried as a notification object or stored in a Ref container.
class TextRef : public Ref {
 public:
  explicit TextRef(std::string text) : text_(std::move(text)) {}
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace engine
