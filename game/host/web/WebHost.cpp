/*
 * Carries out the game's host operations inside a browser page. Requests and network probes start
 * a JavaScript fetch and return at once; the page later calls the exported C functions at the end,
 * which find the host through the global "installed" and have it queue a callback. The game hears
 * the result only when pumpCallbacks runs, never from inside the call that asked, so pumpCallbacks
 * has to be called regularly. Consent is a one-line file in the data folder, and the operations
 * without a browser counterpart print a line to the console.
 */
#include "game/host/web/WebHost.h"

#include <emscripten.h>

#include <unistd.h>
#include <cstdio>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/platform/DataFolder.h"
#include "game/host/HostCallbacks.h"
#include "game/host/HostSettings.h"
#include "game/host/SealedText.h"

namespace {

constexpr const char* kTag = "WebHost";

// The most recently constructed host. While it is null, the page's answers are dropped.
WebHost* installed = nullptr;

// POSTs body to url with the game's headers; the page calls
// ornaly_host_answered(id, text) with the response body, or with "" when the
// exchange failed. The credential goes in a header value: the caller checks it.
EM_JS(void, startFetch, (int id, const char* url, const char* credential, const char* body), {
  var done = function(text) {
    // lengthBytesUTF8 leaves out the terminating zero that stringToUTF8 writes, hence the extra
    // byte.
    var length = lengthBytesUTF8(text) + 1;
    var buffer = _malloc(length);
    stringToUTF8(text, buffer, length);
    _ornaly_host_answered(id, buffer);
    // Freeing at once is possible because the native side copies the text before it returns.
    _free(buffer);
  };
  fetch(UTF8ToString(url), {
    method : "POST",
    headers : {"KelvoraAuth" : "Basic " + UTF8ToString(credential), "Content-Type" : "application/json"},
    body : UTF8ToString(body),
    cache : "no-store",
    credentials : "omit",
  })
      .then(function(response) { return response.text(); })
      .then(
          done, function(error) {
            // Reached when the fetch or the reading of the body rejects. An HTTP error status does
            // not reject, so its body is delivered through done like any other.
            console.warn("ornaly host: request failed: " + error);
            done("");
          });
});

// Any answer from the server"s origin means it is reachable.
EM_JS(void, startProbe, (const char* url), {
  fetch(UTF8ToString(url), {method : "HEAD", mode : "no-cors", cache : "no-store", credentials : "omit"})
      .then(
          function() { _ornaly_host_reachable(1); }, function() { _ornaly_host_reachable(0); });
});

EM_JS(void, consoleLine, (const char* text), { console.log("ornaly host: " + UTF8ToString(text)); });

void standIn(const std::string& call) { consoleLine(call.c_str()); }

// Inner quotes are not escaped; the marks only make empty texts and edge spaces visible in the
// log.
std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// "/" then no space or control character: what a request line can carry.
bool isSafePath(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  // Read as unsigned so that UTF-8 bytes from 0x80 up pass; as negative chars they would compare
  // below 0x20 and be refused.
  for (unsigned char c : path)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

// Spaces are allowed here, unlike in a path, but line breaks are not, since they would end the
// header. An empty value passes.
bool isSafeHeaderValue(const std::string& value) {
  for (unsigned char c : value)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

bool isHttpUrl(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

std::string consentFile() { return engine::dataFolder() + "/host-consent"; }

}  // namespace

// The page's answers reach the host in force through this.
WebHost::WebHost() { installed = this; }
// An older host destroyed after a newer one was constructed must leave the newer one installed.
WebHost::~WebHost() {
  if (installed == this) installed = nullptr;
}

void WebHost::executeRequest(const std::string& command, const std::string& path, const std::string& body) {
  const HostSettings& settings = hostSettings();
  std::string server = settings.server;
  while (!server.empty() && server.back() == '/') server.pop_back();
  // The checks run in this order and the first one that fails names the reason; null means the
  // request may go out.
  const char* refusal = !isHttpUrl(server)                        ? "no usable server URL"
                        : !isSafePath(path)                       ? "bad path"
                        : !isSafeHeaderValue(settings.credential) ? "bad credential setting"
                                                                  : nullptr;
  if (refusal) {
    engine::logf(engine::LogLevel::Warn, kTag, "request %s refused: %s", command.c_str(), refusal);
    // A refused request is still answered, with the same empty text as a failed exchange, so the
    // caller handles one kind of failure. The command is captured by value because the reference
    // will be gone when the callback runs.
    queue_.push_back([command] { hostcallbacks::httpResponse(command, ""); });
    return;
  }
  // Ids start at 1 and tell apart requests that share a command word and are out at the same time.
  const int id = ++nextId_;
  pending_.emplace_back(id, command);
  // The temporary strings live until this call ends, which is long enough because startFetch
  // converts them to JavaScript strings before it returns.
  startFetch(id, (server + path).c_str(), settings.credential.c_str(), body.c_str());
}

// Turns the page's id back into the command word that the game's response handler expects. The
// entry is removed with its first answer, so a repeated or unknown id does nothing.
void WebHost::answered(int id, const std::string& data) {
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    if (it->first != id) continue;
    // Copied before the erase, which destroys the entry it comes from.
    std::string command = it->second;
    pending_.erase(it);
    queue_.push_back([command, data] { hostcallbacks::httpResponse(command, data); });
    return;
  }
}

bool WebHost::requestNetworkStatus() {
  if (!isHttpUrl(hostSettings().server)) {
    // With no usable server there is nothing to probe, so "not connected" is queued directly. The
    // result is still true, because an answer will follow through the queue as it does after a
    // probe.
    queue_.push_back([] { hostcallbacks::networkConnect(false); });
    return true;
  }
  startProbe(hostSettings().server.c_str());
  return true;
}

void WebHost::reachable(bool connected) {
  queue_.push_back([connected] { hostcallbacks::networkConnect(connected); });
}

void WebHost::pumpCallbacks() {
  // Only what arrived before this frame; answers arriving meanwhile wait.
  for (size_t n = queue_.size(); n > 0 && !queue_.empty(); --n) {
    // Taken off the queue before it runs, so a callback that queues more work or pumps again
    // cannot run the same entry twice. The emptiness test in the loop covers such a nested pump.
    auto callback = std::move(queue_.front());
    queue_.pop_front();
    callback();
  }
}

std::string WebHost::encrypt(const std::string& text, const std::string& key1, const std::string& key2) {
  return sealedtext::encrypt(text, key1, key2);
}

std::string WebHost::decrypt(const std::string& text, const std::string& key1, const std::string& key2) {
  return sealedtext::decrypt(text, key1, key2);
}

// "0" until the player answers, then "1" (personalised) or "2" (not).
std::string WebHost::queryConsent() {
  // A missing file leaves the text empty, which falls through to "0" below.
  std::ifstream in(consentFile());
  std::string stored;
  std::getline(in, stored);
  return stored == "1" || stored == "2" ? stored : "0";
}

// Each call stands for one answer by the player and flips the stored choice: "0" becomes "1", "1"
// becomes "2", and "2" becomes "1" again.
void WebHost::showConsent() {
  const std::string next = queryConsent() == "1" ? "2" : "1";
  // Written and synced like the stores' files, so it reaches IndexedDB.
  FILE* file = std::fopen(consentFile().c_str(), "w");
  // The steps stop at the first failure, and their order matters: fflush hands the buffered text
  // to the descriptor before fsync can sync it.
  const bool stored = file && std::fputs((next + "\n").c_str(), file) >= 0 && std::fflush(file) == 0 &&
                      fsync(fileno(file)) == 0;
  if (file) std::fclose(file);
  if (!stored) {
    engine::logMessage(engine::LogLevel::Warn, kTag, "consent not stored");
    return;
  }
  standIn("ShowConsent " + next);
}

std::string WebHost::fileDir() { return engine::dataFolder(); }

void WebHost::showPrivacy() { standIn("showPrivacy"); }
void WebHost::showAds(int flag) { standIn("showAds " + std::to_string(flag)); }
// The console word is not always the method's name: this one prints "showAds" without a number,
// and showExitAd prints "showPauseAds".
void WebHost::showInterstitial() { standIn("showAds"); }
void WebHost::showVideoAd(int flag) { standIn("showVideoAd " + std::to_string(flag)); }
void WebHost::showExitAd() { standIn("showPauseAds"); }
void WebHost::startStopBannerAds(bool on) { standIn(std::string("startStopBannerAds ") + (on ? "true" : "false")); }
void WebHost::showCrossAd(int tile, int market) {
  standIn("showCrossAd " + std::to_string(tile) + " " + std::to_string(market));
}
void WebHost::showAppRating(const std::string& title, const std::string& packageId, int market) {
  standIn("showAppRating " + quoted(title) + " " + quoted(packageId) + " " + std::to_string(market));
}
void WebHost::showAppDownload(const std::string& packageId, int market) {
  standIn("showAppDownload " + quoted(packageId) + " " + std::to_string(market));
}
void WebHost::showAppSharing(const std::string& title, const std::string& packageId, int market) {
  standIn("showAppSharing " + quoted(title) + " " + quoted(packageId) + " " + std::to_string(market));
}
void WebHost::showRatingPage(const std::string& title, const std::string& packageId, int market) {
  standIn("showRatingPage " + quoted(title) + " " + quoted(packageId) + " " + std::to_string(market));
}
void WebHost::showGames(int flag) { standIn("showGames " + std::to_string(flag)); }
void WebHost::showFB() { standIn("showFB"); }
void WebHost::updateDownloadCount(const std::string& first, const std::string& second, int count) {
  standIn("updateDownloadCount " + quoted(first) + " " + quoted(second) + " " + std::to_string(count));
}
// The device key is an identifier that acts as a credential: never logged.
void WebHost::updateTopScore(const std::string& game, const std::string&, const std::string& scoreText, int kind) {
  standIn("updateTopScore " + quoted(game) + " " + quoted(scoreText) + " " + std::to_string(kind));
}
void WebHost::showLeaderBoard(const std::string& scoreText, int kind) {
  standIn("showLearboard " + quoted(scoreText) + " " + std::to_string(kind));
}
void WebHost::addChallengeScore(int score, int games) {
  standIn("addChallengeScore " + std::to_string(score) + " " + std::to_string(games));
}
void WebHost::showLogin() { standIn("showLogin"); }
void WebHost::showBonusGames(const std::string& creditsText, bool sound) {
  standIn("showBonusGames " + quoted(creditsText) + (sound ? " true" : " false"));
}
void WebHost::bingoCommand(int command, const std::string& text) {
  standIn("bingoCommand " + std::to_string(command) + " " + quoted(text));
}
void WebHost::setBonusNotification(int on) { standIn("setBonusNotification " + std::to_string(on)); }
void WebHost::scheduleNotification(int seconds) { standIn("scheduledNotification " + std::to_string(seconds)); }
void WebHost::scheduleNotification2(int first, int second) {
  standIn("scheduledNotification1 " + std::to_string(first) + " " + std::to_string(second));
}
void WebHost::setScreenOrientation(int orientation) { standIn("setScreenOrientation " + std::to_string(orientation)); }

// The page's answers.
extern "C" {
// Exported under its plain C name, which is how the script above reaches it. The text is copied
// into a std::string here, before the page frees its buffer; null counts as empty.
EMSCRIPTEN_KEEPALIVE void ornaly_host_answered(int id, const char* data) {
  if (installed) installed->answered(id, data ? data : "");
}
EMSCRIPTEN_KEEPALIVE void ornaly_host_reachable(int connected) {
  if (installed) installed->reachable(connected != 0);
}
}
