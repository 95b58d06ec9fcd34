/*
 * Keeps one process-wide VM pointer and hands out environments and classes from it. currentEnv
 * attaches a native thread on demand and marks it, so the thread-local destructor detaches it at
 * thread exit. findClass shares global references between threads under a mutex.
 */
#include "engine/platform/JavaBridge.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace engine::JavaBridge {
namespace {

std::atomic<JavaVM*> theVM{nullptr};

std::mutex& cacheMutex() {
  static std::mutex m;
  return m;
}
std::map<std::string, jclass>& classCache() {
  static std::map<std::string, jclass> cache;
  return cache;
}

// Detaches a thread that this bridge attached when the thread ends, so the VM
// does not keep a Java thread object for every finished native thread.
struct AttachedThread {
  JavaVM* vm = nullptr;
  ~AttachedThread() {
    // If another VM, or none, has been set since, the recorded one may be gone and is not touched.
    if (vm && vm == theVM.load()) vm->DetachCurrentThread();
  }
};
thread_local AttachedThread attachedThread;

}  // namespace

void setJavaVM(JavaVM* vm) { theVM.store(vm); }

JavaVM* getJavaVM() { return theVM.load(); }

EnvResult currentEnv(jint version) {
  JavaVM* vm = theVM.load();
  if (!vm) return {nullptr, EnvStatus::NoVM};
  void* env = nullptr;
  switch (vm->GetEnv(&env, version)) {
    case JNI_OK: return {static_cast<JNIEnv*>(env), EnvStatus::Ready};
    case JNI_EDETACHED:
      if (vm->AttachCurrentThread(&env, nullptr) != JNI_OK || !env) return {nullptr, EnvStatus::AttachFailed};
      // Recorded only for attachments made here; a thread attached elsewhere takes the JNI_OK path
      // and is left for its owner to detach.
      attachedThread.vm = vm;
      return {static_cast<JNIEnv*>(env), EnvStatus::Attached};
    case JNI_EVERSION: return {nullptr, EnvStatus::VersionUnsupported};
    default: return {nullptr, EnvStatus::Failed};
  }
}

jclass findClass(JNIEnv* env, const char* path) {
  std::lock_guard lock(cacheMutex());
  auto& cache = classCache();
  // Each caller gets its own local reference, so deleting it leaves the cached global one valid.
  if (auto it = cache.find(path); it != cache.end()) return static_cast<jclass>(env->NewLocalRef(it->second));
  jclass local = env->FindClass(path);
  if (!local || env->ExceptionCheck()) {
    // The pending exception must go before further JNI calls. The failure is not cached, so a
    // later call tries again.
    env->ExceptionClear();
    if (local) env->DeleteLocalRef(local);
    return nullptr;
  }
  cache.emplace(path, static_cast<jclass>(env->NewGlobalRef(local)));
  return local;
}

void clearClassCache(JNIEnv* env) {
  std::lock_guard lock(cacheMutex());
  for (auto& [path, global] : classCache()) env->DeleteGlobalRef(global);
  classCache().clear();
}

}  // namespace engine::JavaBridge
