/*
 * Forwards the game's host requests to static methods of the Java host class. Apart from a few
 * special cases, a method names its Java counterpart and signature and lets the call templates do
 * the lookup, the conversion and the exception handling. A failed call therefore never reaches the
 * game as an error: it shows up as an empty text, false, 0 or simply no effect. The Java names and
 * signatures are lookup keys, so a change on either side must be made on both.
 */
#include "game/host/jni/JniHost.h"

#include <atomic>

#include "engine/core/Log.h"
#include "engine/platform/JavaBridge.h"
#include "game/host/JavaInvoke.h"
#include "game/host/jni/HostCall.h"

using hostbridge::callBool;
using hostbridge::callInt;
using hostbridge::callString;
using hostbridge::callVoid;

namespace {

constexpr const char* kCipherSignature = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;";
// Two texts and an int, shared by four methods below; a change for one of them needs its own
// constant.
constexpr const char* kStoreSignature = "(Ljava/lang/String;Ljava/lang/String;I)V";

}  // namespace

// Java takes path, body and command, while this method takes command first. All three are strings,
// so a mixed-up order would still match the signature and go unnoticed.
void JniHost::executeRequest(const std::string& command, const std::string& path, const std::string& body) {
  // Written out instead of using callVoid so that the log line below appears only once the Java
  // method has been found.
  hostbridge::HostMethod method("ExecuteRequest", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
  if (!method) return;
  engine::logMessage(engine::LogLevel::Debug, hostbridge::kLogTag, "executeHTTPRequest");
  hostbridge::JavaStrings strings(method.env());
  jstring jPath = strings.make(path);
  jstring jBody = strings.make(body);
  jstring jCommand = strings.make(command);
  if (strings.failed()) return;
  method.env()->CallStaticVoidMethod(method.hostClass(), method.id(), jPath, jBody, jCommand);
  hostbridge::clearHostException(method.env(), "ExecuteRequest");
}

// The text goes first and the two keys after it, as in decrypt. The result is empty when the
// method is missing or the host threw, so callers should treat an empty text as failure.
std::string JniHost::encrypt(const std::string& text, const std::string& key1, const std::string& key2) {
  return callString("Encrypt", kCipherSignature, text, key1, key2);
}

std::string JniHost::decrypt(const std::string& text, const std::string& key1, const std::string& key2) {
  return callString("Decrypt", kCipherSignature, text, key1, key2);
}

std::string JniHost::queryConsent() { return callString("QueryConsent", "()Ljava/lang/String;"); }

void JniHost::showConsent() { callVoid("ShowConsent", "()V"); }

void JniHost::showPrivacy() { callVoid("showPrivacy", "()V"); }

std::string JniHost::fileDir() { return callString("getFileDir", "()Ljava/lang/String;"); }

void JniHost::showAds(int flag) { callVoid("showAds", "(I)V", flag); }

// Same Java name as in showAds(int); only the signature picks the overload without a parameter.
void JniHost::showInterstitial() { callVoid("showAds", "()V"); }

void JniHost::showVideoAd(int flag) { callVoid("showVideoAd", "(I)V", flag); }

// False also covers a host without the method, so it does not prove that the host was asked.
bool JniHost::isVideoAdAvailable() { return callBool("isVideoAd", "()Z"); }

// The Java name differs from the C++ one; a search for showExitAd will not find the Java side.
void JniHost::showExitAd() { callVoid("showPauseAds", "()V"); }

void JniHost::startStopBannerAds(bool on) { callVoid("startStopBannerAds", "(Z)V", on); }

void JniHost::showCrossAd(int tile, int market) { callVoid("showCrossAd", "(II)V", tile, market); }

void JniHost::showAppRating(const std::string& title, const std::string& packageId, int market) {
  callVoid("showAppRating", kStoreSignature, title, packageId, market);
}

void JniHost::showAppDownload(const std::string& packageId, int market) {
  callVoid("showAppDownload", "(Ljava/lang/String;I)V", packageId, market);
}

void JniHost::showAppSharing(const std::string& title, const std::string& packageId, int market) {
  callVoid("showAppSharing", kStoreSignature, title, packageId, market);
}

void JniHost::showRatingPage(const std::string& title, const std::string& packageId, int market) {
  callVoid("showRatingPage", kStoreSignature, title, packageId, market);
}

void JniHost::showGames(int flag) { callVoid("showGames", "(I)V", flag); }

void JniHost::showFB() { callVoid("showFB", "()V"); }

void JniHost::updateDownloadCount(const std::string& first, const std::string& second, int count) {
  callVoid("updateDownloadCount", kStoreSignature, first, second, count);
}

void JniHost::updateTopScore(const std::string& game, const std::string& deviceKey, const std::string& scoreText,
                             int kind) {
  callVoid("updateTopScore", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V", game, deviceKey, scoreText,
           kind);
}

// The Java name is spelled this way in the lookup; correcting the spelling here alone would make
// the call fail quietly.
void JniHost::showLeaderBoard(const std::string& scoreText, int kind) {
  callVoid("showLearboard", "(Ljava/lang/String;I)V", scoreText, kind);
}

void JniHost::addChallengeScore(int score, int games) { callVoid("addChallengeScore", "(II)V", score, games); }

void JniHost::showLogin() { callVoid("showLogin", "()V"); }

void JniHost::showBonusGames(const std::string& creditsText, bool sound) {
  callVoid("showBonusGames", "(Ljava/lang/String;Z)V", creditsText, sound);
}

void JniHost::bingoCommand(int command, const std::string& text) {
  callVoid("bingoCommand", "(ILjava/lang/String;)V", command, text);
}

void JniHost::setBonusNotification(int on) { callVoid("setBonusNotification", "(I)V", on); }

void JniHost::scheduleNotification(int seconds) { callVoid("scheduledNotification", "(I)V", seconds); }

// The Java name ends in 1, not 2.
void JniHost::scheduleNotification2(int first, int second) {
  callVoid("scheduledNotification1", "(II)V", first, second);
}

void JniHost::setScreenOrientation(int orientation) { callVoid("setScreenOrientation", "(I)V", orientation); }

// 0 stands for an unknown height, so callers should not divide by it unchecked.
int JniHost::screenHeight() { return callInt("getHeight", "()I"); }

std::string JniHost::dbData() { return callString("getDBData", "()Ljava/lang/String;"); }

// True says that the request was delivered without an exception, not that the network is up: the
// Java method returns nothing.
bool JniHost::requestNetworkStatus() { return callVoid("getNetworkStatus", "()V"); }

// Looks up only the class. A single method can still be missing, in which case its call falls back
// as usual.
bool JniHost::present() {
  JNIEnv* env = hostbridge::getJNIEnv();
  if (!env) return false;
  jclass found = engine::JavaBridge::findClass(env, hostbridge::kHostClass);
  if (!found) {
    engine::logf(engine::LogLevel::Debug, hostbridge::kLogTag, "Failed to find class of %s", hostbridge::kHostClass);
    return false;
  }
  env->DeleteLocalRef(found);
  return true;
}

// Asks the Java host to deliver the callbacks it queued (its static
// "drainCallbacks" "()V"); a host without one is noted once and then left alone.
void JniHost::pumpCallbacks() {
  static constexpr const char* kDrainMethod = "drainCallbacks";
  static std::atomic<bool> missing{false};
  // Having no VM is not counted as a missing method, so pumping starts by itself if a VM is set
  // later.
  if (missing.load() || !engine::JavaBridge::getJavaVM()) return;
  auto [env, status] = engine::JavaBridge::currentEnv(JNI_VERSION_1_4);
  // A method ID stays valid while its class is loaded, so it is looked up once; the class
  // reference is local and is fetched on each pass.
  static jmethodID drain = nullptr;
  jclass host = env ? engine::JavaBridge::findClass(env, hostbridge::kHostClass) : nullptr;
  if (host && !drain) {
    drain = env->GetStaticMethodID(host, kDrainMethod, "()V");
    if (!drain) env->ExceptionClear();
  }
  if (host && drain) {
    env->CallStaticVoidMethod(host, drain);
    // A callback that throws is logged and cleared without setting missing, so the next pass
    // drains again.
    hostbridge::clearHostException(env, kDrainMethod);
  } else {
    // A null environment or an unfound class ends here as well as a missing method, and the flag
    // is never reset, so pumping stops for the rest of the process.
    missing.store(true);
    engine::logf(engine::LogLevel::Debug, hostbridge::kLogTag, "host delivers callbacks itself (no %s.%s)",
                 hostbridge::kHostClass, kDrainMethod);
  }
  if (host) env->DeleteLocalRef(host);
}

// --- the JNI-only helpers of javaInvoke ---------------------------------------------

bool javaInvoke::getStaticMethodInfo(engine::JniMethodInfo& info, const char* name, const char* signature) {
  // On failure info stays untouched.
  hostbridge::HostMethod method(name, signature);
  if (!method) return false;
  info.env = method.env();
  info.methodID = method.id();
  // The class reference moves to info and survives the end of method; the caller has to delete it
  // with DeleteLocalRef.
  info.classID = method.takeClass();
  return true;
}

JNIEnv_* javaInvoke::getJNIEnv() { return hostbridge::getJNIEnv(); }
