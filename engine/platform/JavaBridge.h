#pragma once
// Holder of the process's Java VM. Whoever creates or is loaded by the VM hands
// it over with setJavaVM; everything that calls into Java obtains the calling
// thread's environment and classes here. The bridge knows no Java class of its
// own.
#include <jni.h>

namespace engine::JavaBridge {

enum class EnvStatus {
  Ready,     // the thread was already attached
  Attached,  // the thread was attached now and stays attached
  NoVM,      // no VM has been handed over
  AttachFailed,
  VersionUnsupported,
  Failed,  // any other GetEnv error
};

struct EnvResult {
  JNIEnv* env = nullptr;
  EnvStatus status = EnvStatus::NoVM;
};

void setJavaVM(JavaVM* vm);
JavaVM* getJavaVM();

// The calling thread's environment at the given JNI version. A thread attached
// here is detached again when it ends.
EnvResult currentEnv(jint version);

// A new local reference to the class (the caller deletes it), or null with any
// pending exception cleared. Classes are found once and then kept as global
// references, so threads attached from native code (whose class loader cannot
// see application classes on every platform) find them too.
jclass findClass(JNIEnv* env, const char* path);

// Forgets every cached class; called before the VM goes away.
void clearClassCache(JNIEnv* env);

}  // namespace engine::JavaBridge

namespace engine {

// A static method found for a caller that makes the call itself: the
// environment, a local class reference the caller deletes, and the method.
struct JniMethodInfo {
  JNIEnv* env = nullptr;
  jclass classID = nullptr;
  jmethodID methodID = nullptr;
};

}  // namespace engine
