#pragma once
// The one way the game calls a static method of the host class: find the
// environment, the class and the method (each failure logged under the
// "JavaInvoke" tag), convert the arguments, call, clear any Java exception the
// host threw, release every local reference, and fall back to a default.
#include <jni.h>

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "game/host/jni/JniText.h"

namespace hostbridge {

inline constexpr const char* kHostClass = "com/kv/oy/FSAds";
inline constexpr const char* kLogTag = "JavaInvoke";

// The calling thread's environment, with the failure lines logged.
JNIEnv* getJNIEnv();

class HostMethod {
 public:
  HostMethod(const char* name, const char* signature);
  ~HostMethod();
  HostMethod(const HostMethod&) = delete;
  HostMethod& operator=(const HostMethod&) = delete;

  explicit operator bool() const { return method_ != nullptr; }
  JNIEnv* env() const { return env_; }
  jclass hostClass() const { return class_; }
  jmethodID id() const { return method_; }
  // Hands the class reference to the caller, who then deletes it.
  jclass takeClass();

 private:
  JNIEnv* env_ = nullptr;
  jclass class_ = nullptr;
  jmethodID method_ = nullptr;
};

// True when the host threw; the exception is logged by name and cleared.
bool clearHostException(JNIEnv* env, const char* method);

// Java strings made for one call, deleted together when it ends.
class JavaStrings {
 public:
  explicit JavaStrings(JNIEnv* env) : env_(env) {}
  ~JavaStrings();
  JavaStrings(const JavaStrings&) = delete;
  JavaStrings& operator=(const JavaStrings&) = delete;

  jstring make(std::string_view text);
  bool failed() const { return failed_; }

 private:
  JNIEnv* env_;
  std::vector<jstring> made_;
  bool failed_ = false;
};

inline jint toJni(JavaStrings&, int value) { return value; }
inline jboolean toJni(JavaStrings&, bool value) { return value ? JNI_TRUE : JNI_FALSE; }
inline jstring toJni(JavaStrings& strings, std::string_view text) { return strings.make(text); }
inline jstring toJni(JavaStrings& strings, const std::string& text) { return strings.make(text); }

// Runs invoke(env, class, method, jniArgs...) once the method is found and
// every argument converted (left to right); otherwise, or when the host threw,
// returns fallback.
template <class Result, class Invoke, class... Args>
Result callHost(const char* name, const char* signature, Result fallback, Invoke invoke, const Args&... args) {
  HostMethod method(name, signature);
  if (!method) return fallback;
  JavaStrings strings(method.env());
  std::tuple jniArgs{toJni(strings, args)...};
  if (strings.failed()) return fallback;
  Result result = std::apply([&](auto... a) { return invoke(method.env(), method.hostClass(), method.id(), a...); },
                             jniArgs);
  if (clearHostException(method.env(), name)) return fallback;
  return result;
}

template <class... Args>
bool callVoid(const char* name, const char* signature, const Args&... args) {
  return callHost(
      name, signature, false,
      [](JNIEnv* env, jclass c, jmethodID m, auto... a) {
        env->CallStaticVoidMethod(c, m, a...);
        return true;
      },
      args...);
}

template <class... Args>
std::string callString(const char* name, const char* signature, const Args&... args) {
  return callHost(
      name, signature, std::string(),
      [](JNIEnv* env, jclass c, jmethodID m, auto... a) {
        auto result = static_cast<jstring>(env->CallStaticObjectMethod(c, m, a...));
        if (env->ExceptionCheck()) return std::string();
        return takeText(env, result);
      },
      args...);
}

template <class... Args>
bool callBool(const char* name, const char* signature, const Args&... args) {
  return callHost(
      name, signature, false,
      [](JNIEnv* env, jclass c, jmethodID m, auto... a) {
        return env->CallStaticBooleanMethod(c, m, a...) == JNI_TRUE;
      },
      args...);
}

template <class... Args>
int callInt(const char* name, const char* signature, const Args&... args) {
  return callHost(
      name, signature, 0,
      [](JNIEnv* env, jclass c, jmethodID m, auto... a) {
        return static_cast<int>(env->CallStaticIntMethod(c, m, a...));
      },
      args...);
}

}  // namespace hostbridge
