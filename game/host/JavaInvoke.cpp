// The game's calls into its host, each forwarded to the installed host (Host.h).
#include "game/host/JavaInvoke.h"

#include <cstdio>

#include "game/host/Host.h"
#include "game/host/HostCallbacks.h"
#include "game/host/HostRecord.h"

namespace {

// Calling an empty std::function throws, so an accessor that was not installed reads as the empty
// text instead.
std::string read(const std::function<std::string()>& getter) { return getter ? getter() : std::string(); }

// Only bit 0 counts: 3 is true, 2 is false. Testing for non-zero instead would change the result
// for even flags.
bool lowBit(int flag) { return (flag & 1) != 0; }

}  // namespace

void javaInvoke::executeHTTPRequest(const std::string& command, const std::string& path, const std::string& body) {
  std::string cleaned = body;
  // replaceAll edits the text it is given, so the const body is copied first. Only "\n" is named
  // here, not "\r".
  replaceAll(cleaned, "\n", "");
  // Counted before the hand-over, because a host may answer before executeRequest returns. In the
  // other order such an answer would find the count at 0 and leave it there, and the late
  // increment would then leave it at 1 with nothing outstanding.
  hostcallbacks::requestSent();
  host().executeRequest(command, path, cleaned);
}

std::string javaInvoke::Encrypt(const std::string& text, const std::string& key1, const std::string& key2) {
  return host().encrypt(text, key1, key2);
}

std::string javaInvoke::Decrypt(const std::string& text, const std::string& key1, const std::string& key2) {
  return host().decrypt(text, key1, key2);
}

std::string javaInvoke::QueryConsent() { return host().queryConsent(); }
void javaInvoke::ShowConsent() { host().showConsent(); }
void javaInvoke::showPrivacy() { host().showPrivacy(); }
std::string javaInvoke::getFileDir() { return host().fileDir(); }
void javaInvoke::showAds(int flag) { host().showAds(flag); }
void javaInvoke::showAd() { host().showInterstitial(); }

// Reads both accessors at each call, so a device key that changes during the run is sent in its
// current form.
void javaInvoke::updateTopScore(const std::string& scoreText, int kind) {
  const auto& record = hostRecordAccess();
  host().updateTopScore(read(record.gameName), read(record.deviceKey), scoreText, kind);
}

void javaInvoke::showLeaderBoard(const std::string& scoreText, int kind) { host().showLeaderBoard(scoreText, kind); }
void javaInvoke::addChallengeScore(int score, int games) { host().addChallengeScore(score, games); }

void javaInvoke::showAppRating(const std::string& title, const std::string& packageId, int market) {
  host().showAppRating(title, packageId, market);
}

void javaInvoke::showAppDownload(const std::string& packageId, int market) {
  host().showAppDownload(packageId, market);
}

// The host knows this as setBonusNotification and gets the int unchanged, not reduced to its low
// bit as the banner and bonus game flags are.
void javaInvoke::updateNotification(int on) { host().setBonusNotification(on); }

void javaInvoke::showAppSharing(const std::string& title, const std::string& packageId, int market) {
  host().showAppSharing(title, packageId, market);
}

void javaInvoke::showRatingPage(const std::string& title, const std::string& packageId, int market) {
  host().showRatingPage(title, packageId, market);
}

void javaInvoke::showBonusGames(double credits, int sound) {
  char text[64];
  // Sends the credits as digits with no fraction or exponent: 1234567.0 becomes "1234567", where
  // "%g" would give "1.23457e+06". The size argument keeps the text within the buffer.
  std::snprintf(text, sizeof text, "%.0f", credits);
  host().showBonusGames(text, lowBit(sound));
}

void javaInvoke::showFB() { host().showFB(); }
void javaInvoke::showCrossAd(int tile, int market) { host().showCrossAd(tile, market); }
void javaInvoke::showLogin() { host().showLogin(); }
// Passes on the low bit alone, so a flag of 2 reaches the host as false.
void javaInvoke::startStopBannerAds(int flag) { host().startStopBannerAds(lowBit(flag)); }
void javaInvoke::scheduleNotification(int seconds) { host().scheduleNotification(seconds); }
// Both numbers go to scheduleNotification2 in the same order; the single-value
// scheduleNotification is a separate host operation.
void javaInvoke::scheduledNotification1(int first, int second) { host().scheduleNotification2(first, second); }

void javaInvoke::upadteDownloadCount(const std::string& first, const std::string& second, int count) {
  host().updateDownloadCount(first, second, count);
}

void javaInvoke::showGames(int flag) { host().showGames(flag); }
std::string javaInvoke::getDBData() { return host().dbData(); }
void javaInvoke::setScreenOrientation(int orientation) { host().setScreenOrientation(orientation); }
bool javaInvoke::getNetworkStatus() { return host().requestNetworkStatus(); }
bool javaInvoke::isVideoAdAvailable() { return host().isVideoAdAvailable(); }
void javaInvoke::showVideoAd(int flag) { host().showVideoAd(flag); }
void javaInvoke::showExitAd() { host().showExitAd(); }
void javaInvoke::bingoCommand(int command, const std::string& text) { host().bingoCommand(command, text); }
int javaInvoke::getHeight() { return host().screenHeight(); }
// Despite its name this yields no identifier, only the host's yes or no from present().
bool javaInvoke::getClassID() { return host().present(); }
