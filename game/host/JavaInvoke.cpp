#include "game/host/JavaInvoke.h"

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/platform/JavaBridge.h"
#include "game/host/HostCall.h"
#include "game/host/HostRecord.h"

using hostbridge::callBool;
using hostbridge::callInt;
using hostbridge::callString;
using hostbridge::callVoid;

namespace {

constexpr const char* kCipherSignature = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;";
constexpr const char* kStoreSignature = "(Ljava/lang/String;Ljava/lang/String;I)V";

std::string read(const std::function<std::string()>& getter) { return getter ? getter() : std::string(); }

bool lowBit(int flag) { return (flag & 1) != 0; }

}  // namespace

void javaInvoke::executeHTTPRequest(const std::string& command, const std::string& path, const std::string& body) {
  std::string cleaned = body;
  replaceAll(cleaned, "\n", "");
  hostbridge::HostMethod method("ExecuteRequest", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
  if (!method) return;
  engine::logMessage(engine::LogLevel::Debug, hostbridge::kLogTag, "executeHTTPRequest");
  hostbridge::JavaStrings strings(method.env());
  jstring jPath = strings.make(path);
  jstring jBody = strings.make(cleaned);
  jstring jCommand = strings.make(command);
  if (strings.failed()) return;
  method.env()->CallStaticVoidMethod(method.hostClass(), method.id(), jPath, jBody, jCommand);
  hostbridge::clearHostException(method.env(), "ExecuteRequest");
}

std::string javaInvoke::Encrypt(const std::string& text, const std::string& key1, const std::string& key2) {
  return callString("Encrypt", kCipherSignature, text, key1, key2);
}

std::string javaInvoke::Decrypt(const std::string& text, const std::string& key1, const std::string& key2) {
  return callString("Decrypt", kCipherSignature, text, key1, key2);
}

std::string javaInvoke::QueryConsent() { return callString("QueryConsent", "()Ljava/lang/String;"); }

void javaInvoke::ShowConsent() { callVoid("ShowConsent", "()V"); }

void javaInvoke::showPrivacy() { callVoid("showPrivacy", "()V"); }

std::string javaInvoke::getFileDir() { return callString("getFileDir", "()Ljava/lang/String;"); }

void javaInvoke::showAds(int flag) { callVoid("showAds", "(I)V", flag); }

void javaInvoke::showAd() { callVoid("showAds", "()V"); }

void javaInvoke::updateTopScore(const std::string& scoreText, int kind) {
  const auto& record = hostRecordAccess();
  callVoid("updateTopScore", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V", read(record.gameName),
           read(record.deviceKey), scoreText, kind);
}

void javaInvoke::showLeaderBoard(const std::string& scoreText, int kind) {
  callVoid("showLearboard", "(Ljava/lang/String;I)V", scoreText, kind);
}

void javaInvoke::addChallengeScore(int score, int games) { callVoid("addChallengeScore", "(II)V", score, games); }

void javaInvoke::showAppRating(const std::string& title, const std::string& packageId, int market) {
  callVoid("showAppRating", kStoreSignature, title, packageId, market);
}

void javaInvoke::showAppDownload(const std::string& packageId, int market) {
  callVoid("showAppDownload", "(Ljava/lang/String;I)V", packageId, market);
}

void javaInvoke::updateNotification(int on) { callVoid("setBonusNotification", "(I)V", on); }

void javaInvoke::showAppSharing(const std::string& title, const std::string& packageId, int market) {
  callVoid("showAppSharing", kStoreSignature, title, packageId, market);
}

void javaInvoke::showRatingPage(const std::string& title, const std::string& packageId, int market) {
  callVoid("showRatingPage", kStoreSignature, title, packageId, market);
}

void javaInvoke::showBonusGames(double credits, int sound) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0f", credits);
  callVoid("showBonusGames", "(Ljava/lang/String;Z)V", std::string(text), lowBit(sound));
}

void javaInvoke::showFB() { callVoid("showFB", "()V"); }

void javaInvoke::showCrossAd(int tile, int market) { callVoid("showCrossAd", "(II)V", tile, market); }

void javaInvoke::showLogin() { callVoid("showLogin", "()V"); }

void javaInvoke::startStopBannerAds(int flag) { callVoid("startStopBannerAds", "(Z)V", lowBit(flag)); }

void javaInvoke::scheduleNotification(int seconds) { callVoid("scheduledNotification", "(I)V", seconds); }

void javaInvoke::scheduledNotification1(int first, int second) {
  callVoid("scheduledNotification1", "(II)V", first, second);
}

void javaInvoke::upadteDownloadCount(const std::string& first, const std::string& second, int count) {
  callVoid("updateDownloadCount", kStoreSignature, first, second, count);
}

void javaInvoke::showGames(int flag) { callVoid("showGames", "(I)V", flag); }

std::string javaInvoke::getDBData() { return callString("getDBData", "()Ljava/lang/String;"); }

void javaInvoke::setScreenOrientation(int orientation) { callVoid("setScreenOrientation", "(I)V", orientation); }

bool javaInvoke::getNetworkStatus() { return callVoid("getNetworkStatus", "()V"); }

bool javaInvoke::isVideoAdAvailable() { return callBool("isVideoAd", "()Z"); }

void javaInvoke::showVideoAd(int flag) { callVoid("showVideoAd", "(I)V", flag); }

void javaInvoke::showExitAd() { callVoid("showPauseAds", "()V"); }

void javaInvoke::bingoCommand(int command, const std::string& text) {
  callVoid("bingoCommand", "(ILjava/lang/String;)V", command, text);
}

int javaInvoke::getHeight() { return callInt("getHeight", "()I"); }

bool javaInvoke::getClassID() {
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

bool javaInvoke::getStaticMethodInfo(engine::JniMethodInfo& info, const char* name, const char* signature) {
  hostbridge::HostMethod method(name, signature);
  if (!method) return false;
  info.env = method.env();
  info.methodID = method.id();
  info.classID = method.takeClass();
  return true;
}

JNIEnv_* javaInvoke::getJNIEnv() { return hostbridge::getJNIEnv(); }
