#pragma once
// The host operations in a browser page. Requests go out with the page's
// fetch in the game's wire form (POST to the configured server + path, the
// "KelvoraAuth: Basic <credential>" and "Content-Type: application/json"
// headers, the body unchanged); each answer (the response body, or the empty
// text when the server could not be reached) waits in a queue that
// pumpCallbacks empties once per frame, as the Java host's queue is. The
// account cipher is SealedText over libsodium. Consent is kept in the data
// folder ("host-consent", as the Java host keeps it); ads, store pages,
// ratings, sharing, notifications and the platform's game service are
// stand-ins that log each call to the browser's console.
#include <deque>
#include <functional>
#include <string>

#include "game/host/Host.h"

class WebHost : public Host {
 public:
  WebHost();
  ~WebHost() override;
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
  int screenHeight() override { return 1280; }
  bool requestNetworkStatus() override;
  bool present() override { return true; }
  void pumpCallbacks() override;

  // Called by the page when an exchange ends (data empty on failure).
  void answered(int id, const std::string& data);
  void reachable(bool connected);

 private:
  std::deque<std::function<void()>> queue_;
  std::deque<std::pair<int, std::string>> pending_;  // request id → command word
  int nextId_ = 0;
};
