/*
 * Holds the table that the host tests loop over, one row per way of calling the host. A test runs
 * a row's call and compares the returned text with the answer or the fallback, depending on
 * whether a host can reply, and may compare what the host recorded as well. Results of different
 * types are turned into text so that all rows share one signature. The updateTopScore row matches
 * its recorded text only after the test record access has been installed.
 */
#include "tests/host/OutgoingCases.h"

#include "game/host/HostRecord.h"
#include "game/host/JavaInvoke.h"

namespace {

// Adapts a call without a result to the table's signature by returning an empty text. For such
// rows answer and fallback are both empty, so the recorded text is what shows that the call
// arrived.
template <class F>
std::function<std::string()> none(F f) {
  // The callable is captured by value because the returned function outlives the temporary lambda
  // passed in.
  return [f] {
    f();
    return std::string();
  };
}

std::string flag(bool value) { return value ? "true" : "false"; }

}  // namespace

// Supplies the two values that updateTopScore puts in front of its own arguments: a call with
// "1500" and 1 is recorded as updateTopScore(ornaly-test,dev-123,1500,1). The login and save
// functions are left unset. Tests that check just the returned values can do without this.
void useTestRecordAccess() {
  HostRecordAccess access;
  access.gameName = [] { return std::string("ornaly-test"); };
  access.deviceKey = [] { return std::string("dev-123"); };
  setHostRecordAccess(access);
}

const std::vector<OutgoingCase>& outgoingCases() {
  using J = javaInvoke;
  // Fields follow OutgoingCase: host method, call, recorded text, answer, fallback. Several rows
  // pin down a conversion made on the way: ExecuteRequest loses the line break in its body and
  // passes the key last, 1234.6 arrives as 1235, and a banner argument of 3 becomes true while 2
  // becomes false. Encrypt's answer "70 77" is the text "pw" as hexadecimal code points. The last
  // row has no method name and no recorded text, since it looks up just the class.
  static const std::vector<OutgoingCase> cases = {
      {"ExecuteRequest", none([] { J::executeHTTPRequest("devkey", "/Score.svc/Rest/devid", "{\"game\":\n\"a b\"}"); }),
       "ExecuteRequest(/Score.svc/Rest/devid,{\"game\":\"a b\"},devkey)", "", ""},
      {"Encrypt", [] { return J::Encrypt("pw", "K1", "K2"); }, "Encrypt(pw,K1,K2)", "70 77", ""},
      {"Decrypt", [] { return J::Decrypt("x", "K1", "K2"); }, "Decrypt(x,K1,K2)", "d\xc3\xa9\xf0\x9f\x98\x80", ""},
      {"QueryConsent", [] { return J::QueryConsent(); }, "QueryConsent()", "rec-consent", ""},
      {"ShowConsent", none([] { J::ShowConsent(); }), "ShowConsent()", "", ""},
      {"showPrivacy", none([] { J::showPrivacy(); }), "showPrivacy()", "", ""},
      {"getFileDir", [] { return J::getFileDir(); }, "getFileDir()", "/recorded/dir", ""},
      {"showAds", none([] { J::showAds(1); }), "showAds(1)", "", ""},
      {"showAds", none([] { J::showAd(); }), "showAds()", "", ""},
      {"updateTopScore", none([] { J::updateTopScore("1500", 1); }), "updateTopScore(ornaly-test,dev-123,1500,1)", "",
       ""},
      {"showLearboard", none([] { J::showLeaderBoard("77", 4); }), "showLearboard(77,4)", "", ""},
      {"addChallengeScore", none([] { J::addChallengeScore(5, 9); }), "addChallengeScore(5,9)", "", ""},
      {"showAppRating", none([] { J::showAppRating("Ornaly", "com.kv.ornaly", 1); }),
       "showAppRating(Ornaly,com.kv.ornaly,1)", "", ""},
      {"showAppDownload", none([] { J::showAppDownload("com.kv.other", 1); }), "showAppDownload(com.kv.other,1)", "",
       ""},
      {"setBonusNotification", none([] { J::updateNotification(0); }), "setBonusNotification(0)", "", ""},
      {"showAppSharing", none([] { J::showAppSharing("T", "com.kv.ornaly", 2); }), "showAppSharing(T,com.kv.ornaly,2)",
       "", ""},
      {"showRatingPage", none([] { J::showRatingPage("R", "com.kv.ornaly", 3); }), "showRatingPage(R,com.kv.ornaly,3)",
       "", ""},
      {"showBonusGames", none([] { J::showBonusGames(1234.6, 3); }), "showBonusGames(1235,true)", "", ""},
      {"showBonusGames", none([] { J::showBonusGames(10, 2); }), "showBonusGames(10,false)", "", ""},
      {"showFB", none([] { J::showFB(); }), "showFB()", "", ""},
      {"showCrossAd", none([] { J::showCrossAd(2, 1); }), "showCrossAd(2,1)", "", ""},
      {"showLogin", none([] { J::showLogin(); }), "showLogin()", "", ""},
      {"startStopBannerAds", none([] { J::startStopBannerAds(3); }), "startStopBannerAds(true)", "", ""},
      {"startStopBannerAds", none([] { J::startStopBannerAds(2); }), "startStopBannerAds(false)", "", ""},
      {"scheduledNotification", none([] { J::scheduleNotification(60); }), "scheduledNotification(60)", "", ""},
      {"scheduledNotification1", none([] { J::scheduledNotification1(1, 2); }), "scheduledNotification1(1,2)", "", ""},
      {"updateDownloadCount", none([] { J::upadteDownloadCount("a", "b", 3); }), "updateDownloadCount(a,b,3)", "", ""},
      {"showGames", none([] { J::showGames(1); }), "showGames(1)", "", ""},
      {"getDBData", [] { return J::getDBData(); }, "getDBData()", "", ""},
      {"setScreenOrientation", none([] { J::setScreenOrientation(1); }), "setScreenOrientation(1)", "", ""},
      {"getNetworkStatus", [] { return flag(J::getNetworkStatus()); }, "getNetworkStatus()", "true", "false"},
      {"isVideoAd", [] { return flag(J::isVideoAdAvailable()); }, "isVideoAd()", "true", "false"},
      {"showVideoAd", none([] { J::showVideoAd(2); }), "showVideoAd(2)", "", ""},
      {"showPauseAds", none([] { J::showExitAd(); }), "showPauseAds()", "", ""},
      {"bingoCommand", none([] { J::bingoCommand(4, "b"); }), "bingoCommand(4,b)", "", ""},
      {"getHeight", [] { return std::to_string(J::getHeight()); }, "getHeight()", "777", "0"},
      {nullptr, [] { return flag(J::getClassID()); }, "", "true", "false"},
  };
  // The table is built on the first call and lives until the process ends, so callers may keep the
  // reference.
  return cases;
}
