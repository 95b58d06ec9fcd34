// Host callbacks delivered by name (the headless driver's `host NAME ARGS…`)
// against the real player record.
#include <gtest/gtest.h>

#include "engine/platform/DataFolder.h"
#include "engine/platform/NotificationCenter.h"
#include "game/host/HostCallbacks.h"
#include "game/host/HostRecord.h"
#include "game/state/gameData.h"
#include "tests/host/HostTestSupport.h"

namespace {

// Gives each test a private data folder, connects the host callbacks to the game's record, and
// logs posted notifications as text in the order they arrive.
class HostCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::setDataFolder(privateFolder());
    useGameDataForHost();
    for (const char* name : {"httpresponse", "rankupdate", "userloggedin", "networkconnection", "challengestart"})
      engine::NotificationCenter::instance().addObserver(
          this,
          [this, name = std::string(name)](engine::Ref* object) {
            // A notification without a text payload is logged by its bare name, such as
            // challengestart. One with a payload becomes name=text, such as rankupdate=3.
            auto* text = dynamic_cast<engine::TextRef*>(object);
            events.push_back(text ? name + "=" + text->text() : name);
          },
          name);
  }
  void TearDown() override {
    // The observers hold a pointer to this fixture, and the notification center outlives it, so
    // they must go before the fixture does.
    engine::NotificationCenter::instance().removeAllObservers(this);
    setHostRecordAccess({});
  }
  bool deliver(std::string_view name, std::vector<std::string> args) {
    // Cleared first, so a message found afterwards belongs to this call.
    error.clear();
    return hostcallbacks::deliverByName(name, args, &error);
  }
  std::vector<std::string> events;
  std::string error;
};

TEST_F(HostCommand, LoginResultWritesTheRecordAndSavesItBeforePosting) {
  gameData* record = gameData::getData();
  std::string seenUid;
  // Copies uid at the moment of the post, so the test sees what a listener finds then and not just
  // what the record holds after the call returned.
  engine::NotificationCenter::instance().addObserver(
      this, [&](engine::Ref*) { seenUid = record->uid; }, "userloggedin");
  LogCapture log;
  ASSERT_TRUE(deliver("ApiLoginResult", {"player7", "Secret-pw-55", "pid-9", "1"}));
  EXPECT_EQ(seenUid, "player7");
  EXPECT_EQ(record->pid, "pid-9");
  // A second record object loaded from the data folder shows what was saved, independent of the
  // one in memory.
  auto reloaded = engine::make<gameData>();
  reloaded->load();
  EXPECT_EQ(reloaded->uid, "player7");
  EXPECT_EQ(reloaded->pwd, "Secret-pw-55");
  EXPECT_EQ(reloaded->pid, "pid-9");
  // The password may reach the record but no log line.
  for (const auto& line : log.lines()) EXPECT_EQ(line.find("Secret-pw-55"), std::string::npos) << line;

  // A last argument of "false" reports a failed login: listeners still hear userloggedin=0, but
  // the uid from the earlier success stays.
  ASSERT_TRUE(deliver("Java_com_kv_oy_FSAds_ApiLoginResult", {"other", "x", "y", "false"}));
  EXPECT_EQ(record->uid, "player7");
  EXPECT_EQ(events, (std::vector<std::string>{"userloggedin=1", "userloggedin=0"}));
}

TEST_F(HostCommand, EveryCallbackByName) {
  // Arguments after the command word are joined with one space, so the two pieces arrive as one
  // body, {"status": "success"}, whose quotes are escaped in the event.
  EXPECT_TRUE(deliver("ApiHTTPResponse", {"devkey", "{\"status\":", "\"success\"}"}));
  EXPECT_TRUE(deliver("ApiHTTPResponse", {"devkey"}));  // empty body: posted as no connection
  EXPECT_TRUE(deliver("ApiRankUpdate", {"3"}));
  EXPECT_TRUE(deliver("ApiNetworkConnect", {"0"}));
  EXPECT_TRUE(deliver("ApiStartChallenge", {}));
  // These names are accepted and return true, yet none of them adds to the events compared below.
  for (const char* ignored :
       {"ApiOnBackup", "ApiScoreRestore", "ApiScoreUpdate", "ApiCoinUpdate", "ApiMiniGameDisabled"})
    EXPECT_TRUE(deliver(ignored, {"1"})) << ignored;
  EXPECT_EQ(events, (std::vector<std::string>{R"(httpresponse={"data":"{\"status\": \"success\"}","command":"devkey"})",
                                              R"(httpresponse={"data":"","command":"devkey"})", "rankupdate=3",
                                              "networkconnection=0", "challengestart"}));
}

TEST_F(HostCommand, NamesWithOrWithoutPrefixAndInAnyCase) {
  for (const char* name :
       {"ApiRankUpdate", "Java_com_kv_oy_FSAds_ApiRankUpdate", "apirankupdate", "rankupdate", "RankUpdate"})
    EXPECT_TRUE(deliver(name, {"4"})) << name;
  EXPECT_TRUE(deliver("httpresponse", {"devkey", "{}"}));
  // Five spellings of the rank callback and one httpresponse make six events.
  EXPECT_EQ(events.size(), 6u);
  // A name must match in full; the beginning of one is not enough.
  EXPECT_FALSE(deliver("rank", {"4"}));
}

TEST_F(HostCommand, BadCommandsSayWhyAndChangeNothing) {
  EXPECT_FALSE(deliver("ApiNoSuch", {}));
  EXPECT_NE(error.find("unknown host callback"), std::string::npos);
  EXPECT_FALSE(deliver("ApiLoginResult", {"u", "p"}));
  EXPECT_NE(error.find("needs 4"), std::string::npos);
  EXPECT_FALSE(deliver("ApiNetworkConnect", {"maybe"}));
  EXPECT_NE(error.find("maybe"), std::string::npos);
  EXPECT_FALSE(deliver("ApiRankUpdate", {}));
  // None of the four refused commands posted a notification.
  EXPECT_TRUE(events.empty());
}

}  // namespace
