/*
 * Does the JNI bookkeeping that a static call into the host class needs. HostMethod takes the
 * thread's environment from getJNIEnv, then looks up the class and the method; JavaStrings makes
 * the arguments, and clearHostException runs after the call. Local references are owned by these
 * objects and released in their destructors, so both must outlive the call that uses them.
 */
#include "game/host/jni/HostCall.h"

#include <atomic>
#include <utility>

#include "engine/core/Log.h"
#include "engine/platform/JavaBridge.h"

namespace hostbridge {
namespace {

void logLine(const char* text) { engine::logMessage(engine::LogLevel::Debug, kLogTag, text); }

}  // namespace

JNIEnv* getJNIEnv() {
  using engine::JavaBridge::EnvStatus;
  auto [env, status] = engine::JavaBridge::currentEnv(JNI_VERSION_1_4);
  switch (status) {
    case EnvStatus::Ready:
    case EnvStatus::Attached: return env;
    case EnvStatus::NoVM: {
      // A game without a VM calls the host every frame; say so once.
      static std::atomic<bool> said{false};
      if (!said.exchange(true))
        logLine("Failed to get the JavaVM: engine::JavaBridge holds no VM; host calls do nothing");
      return nullptr;
    }
    case EnvStatus::AttachFailed: logLine("Failed to get the environment using AttachCurrentThread()"); return nullptr;
    case EnvStatus::VersionUnsupported:
      logLine("JNI interface version 1.4 not supported");
      logLine("Failed to get the environment using GetEnv()");
      return nullptr;
    case EnvStatus::Failed: break;
  }
  logLine("Failed to get the environment using GetEnv()");
  return nullptr;
}

// The three lookups run in order and stop at the first failure. Only full success leaves method_
// set, so testing the object covers them all; after a failed method lookup class_ is still held
// and the destructor releases it.
HostMethod::HostMethod(const char* name, const char* signature) {
  env_ = getJNIEnv();
  if (!env_) return;
  // JNI calls with an exception pending are undefined; one left over by
  // earlier Java work on this thread is not ours to keep.
  clearHostException(env_, "a previous Java call");
  class_ = engine::JavaBridge::findClass(env_, kHostClass);
  if (!class_) {
    engine::logf(engine::LogLevel::Debug, kLogTag, "Failed to find class of %s", kHostClass);
    return;
  }
  method_ = env_->GetStaticMethodID(class_, name, signature);
  if (!method_ || env_->ExceptionCheck()) {
    env_->ExceptionClear();  // NoSuchMethodError
    method_ = nullptr;
    engine::logf(engine::LogLevel::Debug, kLogTag, "Failed to find static method id of %s", name);
  }
}

HostMethod::~HostMethod() {
  if (class_) env_->DeleteLocalRef(class_);
}

// Leaves null behind, so the destructor does not delete the reference a second time.
jclass HostMethod::takeClass() { return std::exchange(class_, nullptr); }

bool clearHostException(JNIEnv* env, const char* method) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionClear();
  engine::logf(engine::LogLevel::Warn, kLogTag, "host method %s threw; its result is ignored", method);
  return true;
}

JavaStrings::~JavaStrings() {
  // A native thread that stays attached has no return to Java that would free its local
  // references, so they are deleted here.
  for (jstring text : made_) env_->DeleteLocalRef(text);
}

jstring JavaStrings::make(std::string_view text) {
  // A failed conversion is remembered rather than reported at once; callers convert all arguments
  // and then ask failed() before calling Java.
  jstring made = newJavaString(env_, text);
  if (!made)
    failed_ = true;
  else
    made_.push_back(made);
  return made;
}

}  // namespace hostbridge
