// The game's host calls reach whichever host is installed, with the arguments
// the game adds on the way (the game identifier and device key of a score,
// the credits' text, a flag's low bit, a body without line breaks).
#include <gtest/gtest.h>

#include <functional>

#include "game/host/Host.h"
#include "game/host/HostCallbacks.h"
#include "game/host/HostRecord.h"
#include "game/host/JavaInvoke.h"
#include "game/host/RecordingHost.h"
#include "game/state/gameData.h"

namespace {

class HostOperations : public testing::Test {
 protected:
  HostOperations() {
    auto installed = std::make_unique<RecordingHost>();
    recorder = installed.get();
    setHost(std::move(installed));
    useGameDataForHost();
    gameData::getData()->devid = "dev-9";
  }
  ~HostOperations() override { setHost(nullptr); }
  RecordingHost* recorder = nullptr;
};

TEST_F(HostOperations, EachCallArrivesWithTheArgumentsTheHostIsOwed) {
  struct Case {
    std::function<void()> call;
    const char* operation;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {[] { javaInvoke::executeHTTPRequest("coins", "/users.svc/Rest/coins", "{\"pid\":\n\"p\"}"); },
       "executeRequest",
       {"coins", "/users.svc/Rest/coins", "{\"pid\":\"p\"}"}},
      {[] { javaInvoke::updateTopScore("1500", 1); }, "updateTopScore", {"orvane", "dev-9", "1500", "1"}},
      {[] { javaInvoke::showBonusGames(1234.6, 3); }, "showBonusGames", {"1235", "1"}},
      {[] { javaInvoke::startStopBannerAds(2); }, "startStopBannerAds", {"0"}},
      {[] { javaInvoke::showAd(); }, "showInterstitial", {}},
      {[] { javaInvoke::showLeaderBoard("77", 4); }, "showLeaderBoard", {"77", "4"}},
      {[] { javaInvoke::updateNotification(1); }, "setBonusNotification", {"1"}},
      {[] { javaInvoke::showExitAd(); }, "showExitAd", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    recorder->calls.clear();
    c.call();
    ASSERT_EQ(recorder->calls.size(), 1u);
    EXPECT_EQ(recorder->calls[0].operation, c.operation);
    EXPECT_EQ(recorder->calls[0].args, c.args);
  }
}

// What a script waits on for the network to be quiet: each request counts
// until its one answer, an unasked-for answer never takes the count below 0.
TEST_F(HostOperations, RequestsCountUntilTheirAnswerArrives) {
  while (hostcallbacks::requestsAwaitingAnswer() > 0) hostcallbacks::httpResponse("other", "");
  javaInvoke::executeHTTPRequest("coins", "/users.svc/Rest/coins", "{}");
  javaInvoke::executeHTTPRequest("backup", "/Score.svc/Rest/backup", "{}");
  EXPECT_EQ(hostcallbacks::requestsAwaitingAnswer(), 2);
  hostcallbacks::httpResponse("backup", R"({"status":"success"})");
  EXPECT_EQ(hostcallbacks::requestsAwaitingAnswer(), 1);
  hostcallbacks::httpResponse("coins", "");  // no connection is an answer too
  EXPECT_EQ(hostcallbacks::requestsAwaitingAnswer(), 0);
  hostcallbacks::httpResponse("coins", "{}");
  EXPECT_EQ(hostcallbacks::requestsAwaitingAnswer(), 0);
}

TEST_F(HostOperations, AnswersComeFromTheInstalledHostAndDefaultsWithoutOne) {
  recorder->consent = "0";
  recorder->files = "/data/files/";
  recorder->encryptWith = [](const std::string& text, const std::string& a, const std::string& b) {
    return text + "|" + a + "|" + b;
  };
  EXPECT_EQ(javaInvoke::QueryConsent(), "0");
  EXPECT_EQ(javaInvoke::getFileDir(), "/data/files/");
  EXPECT_EQ(javaInvoke::Encrypt("x", "k1", "k2"), "x|k1|k2");
  EXPECT_TRUE(javaInvoke::getClassID());

  setHost(nullptr);  // a run whose host is missing
  EXPECT_EQ(javaInvoke::QueryConsent(), "");
  EXPECT_EQ(javaInvoke::Encrypt("x", "k1", "k2"), "");
  EXPECT_FALSE(javaInvoke::getClassID());
  EXPECT_FALSE(javaInvoke::isVideoAdAvailable());
  javaInvoke::executeHTTPRequest("coins", "/p", "{}");  // goes nowhere, breaks nothing
}

}  // namespace
