#pragma once
// A host that records every operation the game asks of it, in order, and
// answers from settings a test chooses: what tests install instead of a
// platform (setHost(std::make_unique<RecordingHost>())).
#include <functional>
#include <string>
#include <vector>

#include "game/host/Host.h"

class RecordingHost : public Host {
 public:
  struct Call {
    std::string operation;          // the Host member's name ("executeRequest", "showAds", ...)
    std::vector<std::string> args;  // its arguments as texts, in order
  };
  using Cipher = std::function<std::string(const std::string& text, const std::string& key1, const std::string& key2)>;

  // --- answers ---------------------------------------------------------------------
  Cipher encryptWith;  // unset: the empty text (a host that cannot encipher)
  Cipher decryptWith;
  std::string consent;
  std::string files;
  bool videoAd = false;
  int height = 0;
  std::string db;

  // --- what was asked ---------------------------------------------------------------
  std::vector<Call> calls;
  // The calls of one operation, in order.
  std::vector<Call> callsOf(const std::string& operation) const;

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
  bool present() override { return true; }

 private:
  void note(const char* operation, std::vector<std::string> args = {});
};
