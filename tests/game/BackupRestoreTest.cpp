// Score backup answers and restores on the leaderboard's submit screen.
#include <gtest/gtest.h>

#include "engine/scene/Label.h"
#include "game/online/LeaderboardScene.h"
#include "game/online/base64.h"
#include "game/state/gameData.h"
#include "tests/game/OnlineFixture.h"

namespace {

// Opens the submit screen and plays the server's side by hand: a test triggers or assumes a
// request, feeds in an answer, and reads the labels, the stored record and the requests sent.
class BackupRestore : public gametest::OnlineFixture {
 protected:
  LeaderboardScene* open() {
    // UIType is static and would keep a value from an earlier screen, so it is set before each
    // scene is built.
    LeaderboardScene::UIType = 0;
    scene_ = LeaderboardScene::scene();
    run(scene_.get());
    // The cast is unchecked and relies on the leaderboard layer being the scene's first child.
    return static_cast<LeaderboardScene*>(scene_->getChildren().front().get());
  }
  // Wraps a backup text the way the server's answer carries it, as base64 inside JSON. Base64 uses
  // no quotes or backslashes, so the text needs no escaping.
  static std::string restoreAnswer(const std::string& backupText) {
    return R"({"status":"success","backup":")" +
           base64::base64_encode(reinterpret_cast<const unsigned char*>(backupText.data()),
                                 static_cast<uint32_t>(backupText.size())) +
           R"("})";
  }
  // The layer returned by open() belongs to this scene. The next open() replaces it, so fetch the
  // layer again instead of keeping the old pointer.
  engine::Ptr<engine::Scene> scene_;
};

TEST_F(BackupRestore, ARestoreAppliesOnlyAReadableBackup) {
  struct Case {
    const char* what;
    std::string data;
    bool applied;
  };
  // The refused answers fail at successive stages: the status, the member, the base64, the JSON,
  // its shape, then the types and ranges of its values. "score missing" carries a usable game
  // count of 4 that must still not be taken: a backup applies whole or not at all.
  const Case cases[] = {
      {"valid", restoreAnswer(R"({"score":2500.0,"gamecount":41.0,"sound":"0"})"), true},
      {"refused", R"({"status":"failed"})", false},
      {"no backup member", R"({"status":"success"})", false},
      {"not base64", R"({"status":"success","backup":"@@@@"})", false},
      {"not json", restoreAnswer("score=5"), false},
      {"an array", restoreAnswer("[1,2]"), false},
      {"score missing", restoreAnswer(R"({"gamecount":4.0})"), false},
      {"score a text", restoreAnswer(R"({"score":"9000","gamecount":4.0})"), false},
      {"negative games", restoreAnswer(R"({"score":900.0,"gamecount":-1.0})"), false},
      {"score too large", restoreAnswer(R"({"score":1e300,"gamecount":1.0})"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gameData* record = gameData::getData();
    // The record is shared and the first case leaves 2500 and 41 in it, so each case saves its own
    // starting values.
    record->score = 700;
    record->games = 3;
    record->sound = true;
    record->save();
    LeaderboardScene* board = open();
    answer("restore", c.data);
    ASSERT_NE(board->statusLabel, nullptr);
    // Reading the store again makes the checks below cover what was saved, not just what is in
    // memory.
    record->load();
    if (c.applied) {
      EXPECT_EQ(record->score, 2500);
      EXPECT_EQ(record->games, 41);
      EXPECT_EQ(board->statusLabel->getString(), "Score restored Successfully!");
      EXPECT_EQ(board->myScoreLabel->getString(), "My Score:     2500");
    } else {
      EXPECT_EQ(record->score, 700);
      EXPECT_EQ(record->games, 3);
      EXPECT_EQ(board->statusLabel->getString(), "Error!");
      EXPECT_EQ(board->statusLabel->getColor().r, 255);
      EXPECT_EQ(board->statusLabel->getColor().g, 0);
    }
  }
}

TEST_F(BackupRestore, AConfirmedBackupIsActivatedForTheAccount) {
  gameData* record = gameData::getData();
  record->devid = "dev-1";
  record->pid = "pid-1";
  LeaderboardScene* board = open();
  // Drops the requests made while the screen opened, so the count of activations below starts from
  // nothing.
  recorder().calls.clear();
  answer("backup", R"({"status":"success"})");
  EXPECT_EQ(board->statusLabel->getString(), "Score updated Successfully!");
  ASSERT_EQ(sent("activate").size(), 1u);
  // Compared as text, so the order of the members matters as well as their values.
  EXPECT_EQ(sent("activate")[0].body, R"({"game":"orvane","did":"dev-1","pid":"pid-1"})");
  answer("activate", R"({"status":"success"})");
  EXPECT_EQ(board->statusLabel->getString(), "Score backedup Successfully!");
  answer("activate", R"({"status":"nope"})");
  EXPECT_EQ(board->statusLabel->getString(), "Error!");
  // The record outlives this test; a leftover account would make later posts activate their
  // backups.
  record->pid.clear();
}

TEST_F(BackupRestore, APostWithoutAnAccountEndsOnItsSuccessAndActivatesNothing) {
  // An empty pid is what stands for having no account here; with one set, the same answer leads to
  // an "activate" request.
  gameData::getData()->pid.clear();
  LeaderboardScene* board = open();
  board->postScoreCallback(nullptr);
  ASSERT_EQ(sent("backup").size(), 1u);
  answer("backup", R"({"status":"success"})");
  EXPECT_TRUE(sent("activate").empty()) << "no account to take the backup over";
  EXPECT_EQ(board->statusLabel->getString(), "Score updated Successfully!");
  EXPECT_EQ(board->statusLabel->getColor().g, 160);
}

// The limits are 20 bytes for the name and 16 for the city, counted in UTF-8 bytes and not in
// letters. The emoji case has 17 plain bytes before a four-byte character: 17 + 4 = 21, so the cut
// falls back to 17. The last case fills both limits exactly and must come through whole.
TEST_F(BackupRestore, PostedTextsAreCutToTheServersByteLimitsOnACharacterBoundary) {
  struct Case {
    const char* name;
    const char* city;
    const char* postedName;  // what is stored and sent
    const char* postedCity;
  };
  const Case cases[] = {
      // 11 Cyrillic letters are 22 bytes: the eleventh goes.
      {"\u0410\u043b\u0435\u043a\u0441\u0430\u043d\u0434\u0440\u0430\u0441", "Oslo",
       "\u0410\u043b\u0435\u043a\u0441\u0430\u043d\u0434\u0440\u0430", "Oslo"},
      {"abcdefghijklmnopqrstuvwxy", "0123456789abcdefXYZ", "abcdefghijklmnopqrst", "0123456789abcdef"},
      // A four-byte emoji that would straddle byte 20 is left out whole.
      {"abcdefghijklmnopq\U0001F600", "Bergen", "abcdefghijklmnopq", "Bergen"},
      {"exactly twenty bytes", "sixteen bytes ok", "exactly twenty bytes", "sixteen bytes ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.postedName);
    recorder().calls.clear();
    LeaderboardScene* board = open();
    board->nameBox->setText(c.name);
    board->cityBox->setText(c.city);
    board->postScoreCallback(nullptr);
    // Loads the record again so that the shortened texts are checked as stored; the request body
    // is checked separately below.
    gameData::getData()->load();
    EXPECT_EQ(gameData::getData()->name, c.postedName);
    EXPECT_EQ(gameData::getData()->city, c.postedCity);
    ASSERT_EQ(sent("backup").size(), 1u);
    EXPECT_EQ(lastBody("backup")["name"].GetString(), std::string(c.postedName));
    EXPECT_EQ(lastBody("backup")["city"].GetString(), std::string(c.postedCity));
  }
}

}  // namespace
