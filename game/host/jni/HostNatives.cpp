// The exported callbacks Java_com_kv_oy_FSAds_*: each converts its Java
// arguments to texts on the calling thread and hands the effect to the game
// thread.
#include "game/host/jni/HostNatives.h"

#include <jni.h>

#include <atomic>
#include <iterator>

#include "engine/core/Log.h"
#include "engine/platform/JavaBridge.h"
#include "game/host/GameThread.h"
#include "game/host/HostCallbacks.h"
#include "game/host/HostRecord.h"
#include "game/host/jni/HostCall.h"
#include "game/host/jni/JniHost.h"
#include "game/host/jni/JniText.h"

using hostbridge::runOnGameThread;
using hostbridge::toText;

extern "C" {

// The captures are converted while the lambda is being built, still on the Java thread. env is
// valid only on that thread and the jstring references end when this function returns, so neither
// may be used inside the lambda.
JNIEXPORT void JNICALL Java_com_kv_oy_FSAds_ApiHTTPResponse(JNIEnv* env, jclass, jstring command, jstring data) {
  runOnGameThread(
      [command = toText(env, command), data = toText(env, data)] { hostcallbacks::httpResponse(command, data); });
}

JNIEXPORT void JNICALL Java_com_kv_oy_FSAds_ApiRankUpdate(JNIEnv* env, jclass, jstring rank) {
  runOnGameThread([rank = toText(env, rank)] { hostcallbacks::rankUpdate(rank); });
}

JNIEXPORT void JNICALL Java_com_kv_oy_FSAds_ApiLoginResult(JNIEnv* env, jclass, jstring uid, jstring pwd, jstring pid,
                                                           jboolean ok) {
  // The jboolean is turned into a C++ bool here too, so the queued work holds no JNI types.
  runOnGameThread([uid = toText(env, uid), pwd = toText(env, pwd), pid = toText(env, pid), ok = ok == JNI_TRUE] {
    hostcallbacks::loginResult(uid, pwd, pid, ok);
  });
}

// The Java text is dropped; only the event itself reaches the game.
JNIEXPORT void JNICALL Java_com_kv_oy_FSAds_ApiStartChallenge(JNIEnv*, jclass, jstring) {
  runOnGameThread([] { hostcallbacks::startChallenge(); });
}

JNIEXPORT void JNICALL Java_com_kv_oy_FSAds_ApiNetworkConnect(JNIEnv*, jclass, jboolean connected) {
  runOnGameThread([connected = connected == JNI_TRUE] { hostcallbacks::networkConnect(connected); });
}

// The game offers nothing to the host's own backup.
JNIEXPORT jstring JNICALL Java_com_kv_oy_FSAds_ApiOnBackup(JNIEnv* env, jclass) { return env->NewStringUTF(""); }

// These four do nothing, but they must exist: kNatives binds them, and a Java call to a declared
// native method without a binding throws UnsatisfiedLinkError.
JNIEXPORT void JNICALL Java_com_kv_oy_FSAds_ApiScoreRestore(JNIEnv*, jclass, jstring) {}
JNIEXPORT void JNICALL Java_com_kv_oy_FSAds_ApiScoreUpdate(JNIEnv*, jclass, jstring) {}
JNIEXPORT void JNICALL Java_com_kv_oy_FSAds_ApiCoinUpdate(JNIEnv*, jclass, jstring) {}
JNIEXPORT void JNICALL Java_com_kv_oy_FSAds_ApiMiniGameDisabled(JNIEnv*, jclass, jboolean) {}

}  // extern "C"

// On a device the host application loads the game's library: keep its VM,
// bind the callbacks here, where FindClass still sees the application's
// classes (the bridge keeps the class for every later thread), and connect
// the per-frame pump and the player record as the desktop launcher does.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
  void* env = nullptr;
  // GetEnv is enough, because the thread that loads the library is already attached. Returning
  // JNI_ERR makes the VM refuse the library.
  if (vm->GetEnv(&env, JNI_VERSION_1_4) != JNI_OK || !env) return JNI_ERR;
  // The VM is stored before the host is installed, since JniHost gets its environment through the
  // bridge.
  engine::JavaBridge::setJavaVM(vm);
  // The count is not checked: the library still loads when the class lacks some callbacks or
  // cannot be found.
  hostbridge::registerHostNatives(static_cast<JNIEnv*>(env));
  setHost(std::make_unique<JniHost>());
  hostbridge::installFramePump();
  useGameDataForHost();
  return JNI_VERSION_1_4;
}

namespace hostbridge {
namespace {

// The desktop JDK declares these JNINativeMethod fields as char*, Android as const char*; the cast
// suits both, and RegisterNatives only reads the text.
char* name(const char* text) { return const_cast<char*>(text); }

// Each signature must agree with the Java declaration and with the parameters of the C function.
// The VM compares only the first two, so a wrong function pointer would go unnoticed until the
// call. For example, ApiLoginResult takes three strings and a boolean, hence three String entries
// followed by Z. A new callback needs both an exported function above and an entry here.
const JNINativeMethod kNatives[] = {
    {name("ApiHTTPResponse"), name("(Ljava/lang/String;Ljava/lang/String;)V"),
     reinterpret_cast<void*>(&Java_com_kv_oy_FSAds_ApiHTTPResponse)},
    {name("ApiRankUpdate"), name("(Ljava/lang/String;)V"),
     reinterpret_cast<void*>(&Java_com_kv_oy_FSAds_ApiRankUpdate)},
    {name("ApiLoginResult"), name("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Z)V"),
     reinterpret_cast<void*>(&Java_com_kv_oy_FSAds_ApiLoginResult)},
    {name("ApiStartChallenge"), name("(Ljava/lang/String;)V"),
     reinterpret_cast<void*>(&Java_com_kv_oy_FSAds_ApiStartChallenge)},
    {name("ApiNetworkConnect"), name("(Z)V"), reinterpret_cast<void*>(&Java_com_kv_oy_FSAds_ApiNetworkConnect)},
    {name("ApiOnBackup"), name("()Ljava/lang/String;"), reinterpret_cast<void*>(&Java_com_kv_oy_FSAds_ApiOnBackup)},
    {name("ApiScoreRestore"), name("(Ljava/lang/String;)V"),
     reinterpret_cast<void*>(&Java_com_kv_oy_FSAds_ApiScoreRestore)},
    {name("ApiScoreUpdate"), name("(Ljava/lang/String;)V"),
     reinterpret_cast<void*>(&Java_com_kv_oy_FSAds_ApiScoreUpdate)},
    {name("ApiCoinUpdate"), name("(Ljava/lang/String;)V"),
     reinterpret_cast<void*>(&Java_com_kv_oy_FSAds_ApiCoinUpdate)},
    {name("ApiMiniGameDisabled"), name("(Z)V"), reinterpret_cast<void*>(&Java_com_kv_oy_FSAds_ApiMiniGameDisabled)},
};

}  // namespace

// A missing class gives 0, the same as a class that declares none of the callbacks. With ten
// entries and a class that lacks two of them, the result is 8 and two lines are logged.
int registerHostNatives(JNIEnv_* env) {
  jclass host = engine::JavaBridge::findClass(env, kHostClass);
  if (!host) {
    engine::logf(engine::LogLevel::Debug, kLogTag, "Failed to find class of %s", kHostClass);
    return 0;
  }
  int bound = 0;
  for (const JNINativeMethod& native : kNatives) {
    // One at a time: RegisterNatives stops at the first method the class lacks.
    if (env->RegisterNatives(host, &native, 1) == JNI_OK && !env->ExceptionCheck()) {
      ++bound;
    } else {
      // A failed binding leaves NoSuchMethodError pending, and the next RegisterNatives call may
      // not run with an exception pending.
      env->ExceptionClear();
      engine::logf(engine::LogLevel::Debug, kLogTag, "host class declares no native %s%s", native.name,
                   native.signature);
    }
  }
  env->DeleteLocalRef(host);
  return bound;
}

// Accepts a null env and returns false for it. True means that configure was found, both texts
// were converted and the call returned without throwing.
bool handOverSettings(JNIEnv_* env, const std::string& server, const std::string& credential) {
  jclass host = env ? engine::JavaBridge::findClass(env, kHostClass) : nullptr;
  if (!host) return false;
  jmethodID configure = env->GetStaticMethodID(host, "configure", "(Ljava/lang/String;Ljava/lang/String;)V");
  bool handed = false;
  if (!configure) {
    // The failed lookup left NoSuchMethodError pending; it is cleared because an older host
    // without configure is an accepted case.
    env->ExceptionClear();
    engine::logf(engine::LogLevel::Debug, kLogTag, "host class takes no settings (no %s.configure)", kHostClass);
  } else {
    JavaStrings strings(env);
    jstring jServer = strings.make(server);
    jstring jCredential = strings.make(credential);
    // Both strings are made before this one check. They are deleted at the end of this block,
    // after the call has used them.
    if (!strings.failed()) {
      env->CallStaticVoidMethod(host, configure, jServer, jCredential);
      handed = !clearHostException(env, "configure");
    }
  }
  // Reached with or without configure, so the class reference is released on both paths.
  env->DeleteLocalRef(host);
  return handed;
}

}  // namespace hostbridge
