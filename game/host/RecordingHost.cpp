/*
 * Stands in for a platform by writing down each request and answering at once from public fields.
 * An operation first passes its name and its arguments, turned to text, to note, which appends
 * them to calls; those with a result then return the matching field or run the chosen cipher.
 * Answers should therefore be set before the game code runs, and calls read afterwards. Nothing
 * here empties calls, so a host used for several steps keeps the earlier entries.
 */
#include "game/host/RecordingHost.h"

namespace {

std::string text(int value) { return std::to_string(value); }
// The overload follows the argument's type: text(true) is "1" through this one, while an int 2
// stays "2". A string literal would also land here, as a pointer converts to bool, so string
// arguments go to note without text().
std::string text(bool value) { return value ? "1" : "0"; }

}  // namespace

// The operation has to be spelled like the Host member, since callsOf compares that text exactly.
void RecordingHost::note(const char* operation, std::vector<std::string> args) {
  calls.push_back({operation, std::move(args)});
}

// Returns copies, so the result stays valid when later calls make the vector grow. A name that was
// not recorded, or is misspelt, gives an empty list.
std::vector<RecordingHost::Call> RecordingHost::callsOf(const std::string& operation) const {
  std::vector<Call> out;
  for (const Call& call : calls)
    if (call.operation == operation) out.push_back(call);
  return out;
}

// Sends no answer. A request made through javaInvoke::executeHTTPRequest stays counted as awaited
// until the test calls hostcallbacks::httpResponse itself.
void RecordingHost::executeRequest(const std::string& command, const std::string& path, const std::string& body) {
  note("executeRequest", {command, path, body});
}

std::string RecordingHost::encrypt(const std::string& plain, const std::string& key1, const std::string& key2) {
  note("encrypt", {plain, key1, key2});
  // The request is noted before the cipher runs, so it is on record even if the cipher throws. The
  // test for an unset cipher is needed because calling an empty std::function throws.
  return encryptWith ? encryptWith(plain, key1, key2) : std::string();
}

std::string RecordingHost::decrypt(const std::string& sealed, const std::string& key1, const std::string& key2) {
  note("decrypt", {sealed, key1, key2});
  return decryptWith ? decryptWith(sealed, key1, key2) : std::string();
}

std::string RecordingHost::queryConsent() {
  note("queryConsent");
  return consent;
}

void RecordingHost::showConsent() { note("showConsent"); }
void RecordingHost::showPrivacy() { note("showPrivacy"); }

std::string RecordingHost::fileDir() {
  note("fileDir");
  return files;
}

void RecordingHost::showAds(int flag) { note("showAds", {text(flag)}); }
// Recorded under the Host name: a game call to javaInvoke::showAd is found as "showInterstitial",
// not "showAd".
void RecordingHost::showInterstitial() { note("showInterstitial"); }
void RecordingHost::showVideoAd(int flag) { note("showVideoAd", {text(flag)}); }

bool RecordingHost::isVideoAdAvailable() {
  note("isVideoAdAvailable");
  return videoAd;
}

void RecordingHost::showExitAd() { note("showExitAd"); }
void RecordingHost::startStopBannerAds(bool on) { note("startStopBannerAds", {text(on)}); }
void RecordingHost::showCrossAd(int tile, int market) { note("showCrossAd", {text(tile), text(market)}); }

void RecordingHost::showAppRating(const std::string& title, const std::string& packageId, int market) {
  note("showAppRating", {title, packageId, text(market)});
}

void RecordingHost::showAppDownload(const std::string& packageId, int market) {
  note("showAppDownload", {packageId, text(market)});
}

void RecordingHost::showAppSharing(const std::string& title, const std::string& packageId, int market) {
  note("showAppSharing", {title, packageId, text(market)});
}

void RecordingHost::showRatingPage(const std::string& title, const std::string& packageId, int market) {
  note("showRatingPage", {title, packageId, text(market)});
}

void RecordingHost::showGames(int flag) { note("showGames", {text(flag)}); }
void RecordingHost::showFB() { note("showFB"); }

void RecordingHost::updateDownloadCount(const std::string& first, const std::string& second, int count) {
  note("updateDownloadCount", {first, second, text(count)});
}

void RecordingHost::updateTopScore(const std::string& game, const std::string& deviceKey, const std::string& scoreText,
                                   int kind) {
  // With no record accessors installed, javaInvoke::updateTopScore("500", 1) is noted as "", "",
  // "500", "1": the two empty texts keep their places, so the score is still at index 2.
  note("updateTopScore", {game, deviceKey, scoreText, text(kind)});
}

void RecordingHost::showLeaderBoard(const std::string& scoreText, int kind) {
  note("showLeaderBoard", {scoreText, text(kind)});
}

void RecordingHost::addChallengeScore(int score, int games) { note("addChallengeScore", {text(score), text(games)}); }

void RecordingHost::showLogin() { note("showLogin"); }

void RecordingHost::showBonusGames(const std::string& creditsText, bool sound) {
  // javaInvoke has already converted both values: credits 1234.0 with sound 3 is noted as "1234",
  // "1".
  note("showBonusGames", {creditsText, text(sound)});
}

// The parameter is called line here because the header's name for it, text, would hide the text()
// helper used in this body.
void RecordingHost::bingoCommand(int command, const std::string& line) { note("bingoCommand", {text(command), line}); }

void RecordingHost::setBonusNotification(int on) { note("setBonusNotification", {text(on)}); }
void RecordingHost::scheduleNotification(int seconds) { note("scheduleNotification", {text(seconds)}); }

void RecordingHost::scheduleNotification2(int first, int second) {
  note("scheduleNotification2", {text(first), text(second)});
}

void RecordingHost::setScreenOrientation(int orientation) { note("setScreenOrientation", {text(orientation)}); }

int RecordingHost::screenHeight() {
  note("screenHeight");
  return height;
}

std::string RecordingHost::dbData() {
  note("dbData");
  return db;
}

bool RecordingHost::requestNetworkStatus() {
  note("requestNetworkStatus");
  // A fixed answer, with no field to change it; a test that needs a lost connection can call
  // hostcallbacks::networkConnect(false).
  return true;
}
