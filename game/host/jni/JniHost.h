#pragma once
// The host operations over JNI: each calls the static method of the Java host
// class com/kv/oy/FSAds with the name and signature the host declares, on the
// calling thread; a missing VM, class or method, or a host that throws, is
// logged under the "JavaInvoke" tag and gives the operation's default.
#include "game/host/Host.h"

class JniHost : public Host {
 public:
  void executeRequest(const std::string& command, const std::string& path, const std::string& body) override;
  std::string encrypt(const std::string& text, const std::string& key1, const std::string& key2) override;
  std::string decrypt(const std::string& text, const std::string& key1, const std::string& key2) override;
  std::string queryConsent() override;
  void showConsent() override;
  void showPrivacy() override;
  std::string fileDir() override;
  void showAds(int flag) override;
  void showInterstitial() override;
  void showVideoAd(int flag) override;
  bool isVideoAdAvailable() override;
  void showExitAd() override;
  void startStopBannerAds(bool on) override;
  void showCrossAd(int tile, int market) override;
  void showAppRating(const std::string& title, const std::string& packageId, int market) override;
  void showAppDownload(const std::string& packageId, int market) override;
  void showAppSharing(const std::string& title, const std::string& packageId, int market) override;
  void showRatingPage(const std::string& title, const std::string& packageId, int market) override;
  void showGames(int flag) override;
  void showFB() override;
  void updateDownloadCount(const std::string& first, const std::string& second, int count) override;
  void updateTopScore(const std::string& game, const std::string& deviceKey, const std::string& scoreText,
                      int kind) override;
  void showLeaderBoard(const std::string& scoreText, int kind) override;
  void addChallengeScore(int score, int games) override;
  void showLogin() override;
  void showBonusGames(const std::string& creditsText, bool sound) override;
  void bingoCommand(int command, const std::string& text) override;
  void setBonusNotification(int on) override;
  void scheduleNotification(int seconds) override;
  void scheduleNotification2(int first, int second) override;
  void setScreenOrientation(int orientation) override;
  int screenHeight() override;
  std::string dbData() override;
  bool requestNetworkStatus() override;
  bool present() override;
  // Asks the Java host to deliver the callbacks it queued ("drainCallbacks").
  void pumpCallbacks() override;
};
