#pragma once
// The game's one way out to its platform: a table of host operations.
//
// Screens call javaInvoke's functions (JavaInvoke.h); each one forwards to
// the Host installed with setHost(). Until one is installed the base Host
// below answers every operation with its default (nothing, the empty text,
// false, 0), as on a device whose host is broken. Implementations:
//   JniHost (game/host/jni/)  the Java host class com/kv/oy/FSAds through JNI
//                             (desktop launcher, Android);
//   RecordingHost             records every call and plays scripted answers
//                             (tests);
//   a browser host            the page's own (game/host/web/).
//
// What an implementation must provide:
// - Override the operations its platform offers; every other one keeps the
//   default below. No operation may block: executeRequest only starts the
//   exchange.
// - Answers come back through the callbacks in HostCallbacks.h
//   (hostcallbacks::httpResponse(command, data) for a request, with the empty
//   data text when the server could not be reached; rankUpdate, loginResult,
//   startChallenge, networkConnect), always on the game thread: a platform
//   whose answers arrive on another thread hands them over with
//   hostbridge::runOnGameThread (GameThread.h).
// - executeRequest(command, path, body) sends body by HTTP POST to the
//   configured server (hostSettings().server + path) with the request
//   credential (header "KelvoraAuth: Basic <credential>", Content-Type
//   application/json), then calls httpResponse(command, responseBody) once.
// - encrypt/decrypt seal and open account texts with the two key texts given
//   (the cipher the server opens: X25519, HKDF-SHA256, ChaCha20-Poly1305);
//   the empty text when it cannot.
// - pumpCallbacks() runs once per frame on the game thread before the frame
//   (installFramePump); a host that queues its answers delivers them there.
// - The settings (server, credential, key texts) come from hostSettings()
//   (HostSettings.h), parsed once by the game; a host does not read
//   "ornaly.conf" itself.
#include <memory>
#include <string>

class Host {
 public:
  virtual ~Host() = default;

  // --- the server and the account cipher -------------------------------------
  virtual void executeRequest(const std::string& /*command*/, const std::string& /*path*/,
                              const std::string& /*body*/) {}
  virtual std::string encrypt(const std::string& /*text*/, const std::string& /*key1*/, const std::string& /*key2*/) {
    return {};
  }
  virtual std::string decrypt(const std::string& /*text*/, const std::string& /*key1*/, const std::string& /*key2*/) {
    return {};
  }

  // --- consent, privacy, files -------------------------------------------------
  // The consent value ("0" refuses personalised ads; the start-up compares with it).
  virtual std::string queryConsent() { return {}; }
  virtual void showConsent() {}
  virtual void showPrivacy() {}
  // A folder added first to the asset search paths.
  virtual std::string fileDir() { return {}; }

  // --- ads, store pages, sharing ------------------------------------------------
  virtual void showAds(int /*flag*/) {}
  virtual void showInterstitial() {}
  virtual void showVideoAd(int /*flag*/) {}
  virtual bool isVideoAdAvailable() { return false; }
  virtual void showExitAd() {}
  virtual void startStopBannerAds(bool /*on*/) {}
  virtual void showCrossAd(int /*tile*/, int /*market*/) {}
  virtual void showAppRating(const std::string& /*title*/, const std::string& /*packageId*/, int /*market*/) {}
  virtual void showAppDownload(const std::string& /*packageId*/, int /*market*/) {}
  virtual void showAppSharing(const std::string& /*title*/, const std::string& /*packageId*/, int /*market*/) {}
  virtual void showRatingPage(const std::string& /*title*/, const std::string& /*packageId*/, int /*market*/) {}
  virtual void showGames(int /*flag*/) {}
  virtual void showFB() {}
  virtual void updateDownloadCount(const std::string& /*first*/, const std::string& /*second*/, int /*count*/) {}

  // --- the platform's game service ----------------------------------------------
  virtual void updateTopScore(const std::string& /*game*/, const std::string& /*deviceKey*/,
                              const std::string& /*scoreText*/, int /*kind*/) {}
  virtual void showLeaderBoard(const std::string& /*scoreText*/, int /*kind*/) {}
  virtual void addChallengeScore(int /*score*/, int /*games*/) {}
  virtual void showLogin() {}
  virtual void showBonusGames(const std::string& /*creditsText*/, bool /*sound*/) {}
  virtual void bingoCommand(int /*command*/, const std::string& /*text*/) {}

  // --- notifications and the device ------------------------------------------------
  virtual void setBonusNotification(int /*on*/) {}
  virtual void scheduleNotification(int /*seconds*/) {}
  virtual void scheduleNotification2(int /*first*/, int /*second*/) {}
  virtual void setScreenOrientation(int /*orientation*/) {}
  virtual int screenHeight() { return 0; }
  virtual std::string dbData() { return {}; }
  // True when the host was asked (its answer comes as networkConnect).
  virtual bool requestNetworkStatus() { return false; }
  // True when the host is there to be called at all.
  virtual bool present() { return false; }

  // --- the frame ----------------------------------------------------------------
  virtual void pumpCallbacks() {}
};

// The host in force (the do-nothing base until setHost).
Host& host();
// Installs a host for the run (null puts the do-nothing base back) and
// returns the one it replaces.
std::unique_ptr<Host> setHost(std::unique_ptr<Host> next);
