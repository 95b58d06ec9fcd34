// The score service over real HTTP: device keys, backups, ranks and lists,
// activation and restore.
#include "TestServer.h"

#include <gtest/gtest.h>

namespace ornaly::testing {
namespace {

std::string backupBody(const std::string& did, const std::string& name, double score, const std::string& data = "",
                       const std::string& city = "Oslo", const std::string& cont = "NO") {
  char scr[64];
  std::snprintf(scr, sizeof scr, "%.1f", score);
  return R"({"game":"orvane","did":")" + did + R"(","name":")" + name + R"(","city":")" + city + R"(","cont":")" +
         cont + R"(","data":")" + data + R"(","scr":)" + scr + "}";
}

std::string topBody(const std::string& did, const std::string& report, int cat, int count = 10) {
  return R"({"game":"orvane","report":")" + report + R"(","did":")" + did + R"(","count":)" + std::to_string(count) +
         R"(,"asc":0,"cat":)" + std::to_string(cat) + "}";
}

std::string rankBody(const std::string& did, const std::string& report) {
  return R"({"game":"orvane","devID":")" + did + R"(","asc":0,"ahead":2,"report":")" + report + R"("})";
}

TEST(ScoreApi, DeviceKeysAreFreshRandomTokens) {
  TestServer server;
  std::string a = server.registerDevice();
  std::string b = server.registerDevice();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
  const struct {
    const char* body;
    int http;
  } refused[] = {
      {R"({"game":"other"})", 400},
      {R"({"game":5})", 400},
      {R"({})", 400},
  };
  for (const auto& c : refused) {
    Reply r = server.post("/Score.svc/Rest/devid", c.body);
    EXPECT_EQ(r.http, c.http) << c.body;
    EXPECT_FALSE(r.ok()) << c.body;
    EXPECT_FALSE(r.text("error").empty()) << c.body;
  }
}

TEST(ScoreApi, BackupPostsTheScoreAndRanksFollow) {
  TestServer server;
  std::string ann = server.registerDevice(), bob = server.registerDevice(), cid = server.registerDevice();
  ASSERT_TRUE(server.post("/Score.svc/Rest/backup", backupBody(ann, "Ann", 500.0)).ok());
  ASSERT_TRUE(server.post("/Score.svc/Rest/backup", backupBody(bob, "Bob", 900.0)).ok());
  ASSERT_TRUE(server.post("/Score.svc/Rest/backup", backupBody(cid, "Cid", 700.5)).ok());

  Reply rank = server.post("/Score.svc/Rest/myrank", rankBody(ann, "all"));
  ASSERT_TRUE(rank.ok()) << rank.body;
  EXPECT_EQ(rank.text("rank"), "3");

  Reply top = server.post("/Score.svc/Rest/topscores", topBody(ann, "all", 1));
  ASSERT_TRUE(top.ok()) << top.body;
  EXPECT_EQ(top.text("rank"), "3");
  const auto& list = top.json["list"];
  ASSERT_EQ(list.Size(), 3u);
  EXPECT_STREQ(list[0]["name"].GetString(), "Bob");
  EXPECT_STREQ(list[0]["scr"].GetString(), "900");
  EXPECT_STREQ(list[1]["scr"].GetString(), "700.5");
  EXPECT_STREQ(list[2]["city"].GetString(), "Oslo");
  EXPECT_STREQ(list[2]["cont"].GetString(), "NO");
  for (const auto& row : list.GetArray()) {
    std::string pid = row["pid"].GetString();
    EXPECT_EQ(pid.size(), 13u) << "a public alias";
    EXPECT_NE(pid, ann);
    EXPECT_NE(pid, bob);
    EXPECT_NE(pid, cid);
  }

  // cat 2: the players just ahead of Ann, best first.
  Reply ahead = server.post("/Score.svc/Rest/topscores", topBody(ann, "all", 2, 2));
  ASSERT_TRUE(ahead.ok()) << ahead.body;
  ASSERT_EQ(ahead.json["list"].Size(), 2u);
  EXPECT_STREQ(ahead.json["list"][0]["name"].GetString(), "Bob");
  EXPECT_STREQ(ahead.json["list"][1]["name"].GetString(), "Cid");

  // A top list without a device key is fine; without any rank.
  Reply anonymous = server.post("/Score.svc/Rest/topscores", topBody("", "all", 1, 1));
  ASSERT_TRUE(anonymous.ok()) << anonymous.body;
  EXPECT_EQ(anonymous.text("rank"), "");
  EXPECT_EQ(anonymous.json["list"].Size(), 1u);
}

TEST(ScoreApi, DailyAndWeeklyBoardsStartEmptyInANewPeriod) {
  TestServer server;
  std::string ann = server.registerDevice();
  ASSERT_TRUE(server.post("/Score.svc/Rest/backup", backupBody(ann, "Ann", 500)).ok());
  for (const char* report : {"daily", "weekly", "all"}) {
    EXPECT_EQ(server.post("/Score.svc/Rest/myrank", rankBody(ann, report)).text("rank"), "1") << report;
  }
  // To the next UTC day: the daily board is empty, the weekly one only if the
  // week changed too.
  server.advance(86400 - server.now() % 86400 + 60);
  EXPECT_EQ(server.post("/Score.svc/Rest/myrank", rankBody(ann, "daily")).text("rank"), "");
  bool newWeek = rank::periodOf(rank::Board::weekly, server.now()) !=
                 rank::periodOf(rank::Board::weekly, server.now() - 120);
  EXPECT_EQ(server.post("/Score.svc/Rest/myrank", rankBody(ann, "weekly")).text("rank"), newWeek ? "" : "1");
  // Then day by day to the next ISO week.
  auto week = rank::periodOf(rank::Board::weekly, server.now());
  while (rank::periodOf(rank::Board::weekly, server.now()) == week) server.advance(86400);
  EXPECT_EQ(server.post("/Score.svc/Rest/myrank", rankBody(ann, "weekly")).text("rank"), "");
  EXPECT_EQ(server.post("/Score.svc/Rest/myrank", rankBody(ann, "all")).text("rank"), "1");
  Reply daily = server.post("/Score.svc/Rest/topscores", topBody(ann, "daily", 1));
  ASSERT_TRUE(daily.ok());
  EXPECT_EQ(daily.json["list"].Size(), 0u);
}

TEST(ScoreApi, BackupValidation) {
  TestServer server;
  std::string did = server.registerDevice();
  const struct {
    std::string body;
    int http;
  } cases[] = {
      {backupBody("0123456789abcdef0123456789abcdef", "Ann", 1), 403},  // unknown device
      {backupBody("not-a-key", "Ann", 1), 403},
      {backupBody(did, std::string(21, 'n'), 1), 400},  // name over 20 bytes
      {backupBody(did, "Ann", 1, "", std::string(17, 'c')), 400},
      {backupBody(did, "Ann", 1, "", "Oslo", std::string(17, 'c')), 400},
      {backupBody(did, "Ann", -1), 400},
      {backupBody(did, "Ann", 1e13), 400},  // above the score cap
      {R"({"game":"orvane","did":")" + did + R"(","name":"A","city":"B","cont":"C","data":"","scr":"5"})", 400},
      {R"({"game":"orvane","did":")" + did + R"(","name":"A","city":"B","cont":"C","data":"","scr":1e999})", 400},
      {backupBody(did, "Ann", 1, "not base64!"), 400},
      {backupBody(did, "Ann", 1, std::string(5468, 'A')), 400},  // 4101 bytes decoded
      {backupBody(did, "A\\u0001nn", 1), 400},                   // a control character
  };
  for (const auto& c : cases) {
    Reply r = server.post("/Score.svc/Rest/backup", c.body);
    EXPECT_EQ(r.http, c.http) << c.body.substr(0, 200);
    EXPECT_FALSE(r.ok());
  }
  EXPECT_TRUE(server.store().allScores("orvane").empty()) << "no refused backup was stored";
  // The largest allowed backup is accepted.
  EXPECT_TRUE(
      server.post("/Score.svc/Rest/backup", backupBody(did, std::string(20, 'n'), 1, std::string(5460, 'A'))).ok());
}

TEST(ScoreApi, BackupActivateRestoreRoundTrip) {
  TestServer server;
  std::string did = server.registerDevice();
  server.createAccount("annie", "secret1");
  std::string pid = server.login("annie", "secret1");
  const std::string data = "eyJzY29yZSI6NTAwLjAsImdhbWVjb3VudCI6MTIuMCwic291bmQiOiIxIn0=";
  ASSERT_TRUE(server.post("/Score.svc/Rest/backup", backupBody(did, "Ann", 500, data)).ok());
  // Restore before activation: nothing attached to the account yet.
  Reply none = server.post("/Score.svc/Rest/restore", R"({"game":"orvane","pid":")" + pid + R"("})");
  EXPECT_FALSE(none.ok());
  EXPECT_EQ(none.http, 404);
  // Activation without a login (the game sends an empty pid) fails clearly.
  EXPECT_FALSE(server.post("/Score.svc/Rest/activate", R"({"game":"orvane","did":")" + did + R"(","pid":""})").ok());
  ASSERT_TRUE(
      server.post("/Score.svc/Rest/activate", R"({"game":"orvane","did":")" + did + R"(","pid":")" + pid + R"("})")
          .ok());
  // An automatic backup with empty data never wipes the stored one.
  ASSERT_TRUE(server.post("/Score.svc/Rest/backup", backupBody(did, "Ann", 650)).ok());
  Reply restored = server.post("/Score.svc/Rest/restore", R"({"game":"orvane","pid":")" + pid + R"("})");
  ASSERT_TRUE(restored.ok()) << restored.body;
  EXPECT_EQ(restored.text("backup"), data);
}

TEST(ScoreApi, BackingUpANewDeviceBeforeRestoringKeepsTheOldBackupRestorable) {
  TestServer server;
  server.createAccount("annie", "secret1");
  std::string pid = server.login("annie", "secret1");
  const std::string progress = "eyJzY29yZSI6NTAwMDAuMH0=";
  std::string old = server.registerDevice();
  ASSERT_TRUE(server.post("/Score.svc/Rest/backup", backupBody(old, "Ann", 50000, progress)).ok());
  ASSERT_TRUE(
      server.post("/Score.svc/Rest/activate", R"({"game":"orvane","did":")" + old + R"(","pid":")" + pid + R"("})")
          .ok());
  // The new phone: Backup Score first, with its fresh record, then Restore.
  std::string fresh = server.registerDevice();
  server.advance(60);
  ASSERT_TRUE(server.post("/Score.svc/Rest/backup", backupBody(fresh, "Ann", 1000, "eyJzY29yZSI6MTAwMC4wfQ==")).ok());
  ASSERT_TRUE(
      server.post("/Score.svc/Rest/activate", R"({"game":"orvane","did":")" + fresh + R"(","pid":")" + pid + R"("})")
          .ok());
  Reply restored = server.post("/Score.svc/Rest/restore", R"({"game":"orvane","pid":")" + pid + R"("})");
  ASSERT_TRUE(restored.ok()) << restored.body;
  EXPECT_EQ(restored.text("backup"), progress);
}

TEST(ScoreApi, PostScoreKeepsTheDisplayFields) {
  TestServer server;
  std::string did = server.registerDevice();
  ASSERT_TRUE(server.post("/Score.svc/Rest/backup", backupBody(did, "Ann", 10, "QUJD")).ok());
  Reply r = server.post("/Score.svc/Rest/score", R"({"game":"orvane","did":")" + did + R"(","scr":2500.0,"ahead":2})");
  ASSERT_TRUE(r.ok()) << r.body;
  EXPECT_EQ(r.text("rank"), "1");
  Reply top = server.post("/Score.svc/Rest/topscores", topBody(did, "all", 1));
  ASSERT_EQ(top.json["list"].Size(), 1u);
  EXPECT_STREQ(top.json["list"][0]["name"].GetString(), "Ann");
  EXPECT_STREQ(top.json["list"][0]["scr"].GetString(), "2500");
  EXPECT_FALSE(
      server.post("/Score.svc/Rest/score", R"({"game":"orvane","did":")" + did + R"(","scr":"x","ahead":2})").ok());
}

}  // namespace
}  // namespace ornaly::testing
