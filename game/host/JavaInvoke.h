#pragma once
// The game's calls into its host, the Java class com/kv/oy/FSAds. Every
// function finds the host method by name and signature on the calling thread,
// calls it and returns the host's answer; when the VM, the class or the method
// is missing, or the host throws, it logs why under the "JavaInvoke" tag and
// returns its default (nothing, the empty text, false, 0).
#include <string>

struct JNIEnv_;
namespace engine {
struct JniMethodInfo;
}

class javaInvoke {
 public:
  // The request transport: the host sends (path, body) to the game server and
  // answers later through the "httpresponse" notification.
  static void executeHTTPRequest(const std::string& command, const std::string& path, const std::string& body);
  static std::string getHTTPRequestData(const std::string& path, const std::string& body);
  static std::string parseHTTPData(const std::string& response);
  static void replaceAll(std::string& text, const std::string& from, const std::string& to);

  static std::string Encrypt(const std::string& text, const std::string& key1, const std::string& key2);
  static std::string Decrypt(const std::string& text, const std::string& key1, const std::string& key2);
  static std::string QueryConsent();
  static void ShowConsent();
  static void showPrivacy();
  static std::string getFileDir();
  static void showAds(int flag);
  static void showAd();
  // Sends the game identifier and the device key before the score text.
  static void updateTopScore(const std::string& scoreText, int kind);
  static void showLeaderBoard(const std::string& scoreText, int kind);
  static void addChallengeScore(int score, int games);
  static void showAppRating(const std::string& title, const std::string& packageId, int market);
  static void showAppDownload(const std::string& packageId, int market);
  static void updateNotification(int on);

  static void showAppSharing(const std::string& title, const std::string& packageId, int market);
  static void showRatingPage(const std::string& title, const std::string& packageId, int market);
  static void showBonusGames(double credits, int sound);
  static void showFB();
  static void showCrossAd(int tile, int market);
  static void showLogin();
  static void startStopBannerAds(int flag);
  static void scheduleNotification(int seconds);
  static void scheduledNotification1(int first, int second);
  static void upadteDownloadCount(const std::string& first, const std::string& second, int count);
  static void showGames(int flag);
  static std::string getDBData();
  static void setScreenOrientation(int orientation);
  static bool getNetworkStatus();
  static bool isVideoAdAvailable();
  static void showVideoAd(int flag);
  static void showExitAd();
  static void bingoCommand(int command, const std::string& text);
  static int getHeight();
  static bool getClassID();

  // For callers that make a JNI call themselves (include
  // engine/platform/JavaBridge.h for the record): fills the record and returns
  // true, or false at the first missing piece. The caller deletes the class
  // reference.
  static bool getStaticMethodInfo(engine::JniMethodInfo& info, const char* name, const char* signature);
  static JNIEnv_* getJNIEnv();
};
