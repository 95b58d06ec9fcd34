// Leaderboard lists answered from the rank index and the row cache: a row
// read once must never outlive a change of that player's fields, and the
// scores shown are the board's.
#include "TestServer.h"

#include <gtest/gtest.h>

namespace ornaly::testing {
namespace {

// Name and city go into the JSON unescaped, so pass plain text only. The score gets ".0" appended:
// 500 is sent as 500.0.
std::string backupBody(const std::string& did, const std::string& name, int score, const std::string& city) {
  return R"({"game":"orvane","did":")" + did + R"(","name":")" + name + R"(","city":")" + city +
         R"(","cont":"NO","data":"","scr":)" + std::to_string(score) + ".0}";
}

// Carries no name or city, which is why a post can show that the stored fields survive a new
// score.
std::string postBody(const std::string& did, int score) {
  return R"({"game":"orvane","did":")" + did + R"(","scr":)" + std::to_string(score) + R"(.0,"ahead":2})";
}

// In this test cat 1 asks for the top of the board and cat 2 for the players ahead of did.
std::string listBody(const std::string& did, const std::string& report, int cat) {
  return R"({"game":"orvane","report":")" + report + R"(","did":")" + did + R"(","count":10,"asc":0,"cat":)" +
         std::to_string(cat) + "}";
}

// "name/city/scr" of each row, in order.
std::vector<std::string> rows(const Reply& reply) {
  // An answer without a list gives no rows, just as an empty list does.
  std::vector<std::string> out;
  if (reply.has("list") && reply.json["list"].IsArray())
    for (const auto& row : reply.json["list"].GetArray())
      out.push_back(std::string(row["name"].GetString()) + "/" + row["city"].GetString() + "/" +
                    row["scr"].GetString());
  return out;
}

TEST(ListRows, ListsFollowEveryChangeOfARowAlreadyShown) {
  TestServer server;
  const std::string ann = server.registerDevice();
  const std::string bob = server.registerDevice();
  ASSERT_TRUE(server.post("/Score.svc/Rest/backup", backupBody(ann, "Ann", 500, "Oslo")).ok());
  ASSERT_TRUE(server.post("/Score.svc/Rest/backup", backupBody(bob, "Bob", 400, "Rome")).ok());
  // This read comes before the changes on purpose: it has both rows shown once, so a stale copy
  // would surface in the steps below.
  EXPECT_EQ(rows(server.post("/Score.svc/Rest/topscores", listBody(ann, "all", 1))),
            (std::vector<std::string>{"Ann/Oslo/500", "Bob/Rome/400"}));

  struct Step {
    const char* what;
    std::string path, body;
    std::vector<std::string> all, ahead;  // the all-time top, and who is ahead of Ann
  };
  // The steps build on each other and must keep their order. Bob becomes Rob with 400, Rob's 900
  // then passes Ann's 500, and Ann's 950 takes the lead back, which empties the list of those
  // ahead of her.
  const Step steps[] = {
      {"a new name and city",
       "/Score.svc/Rest/backup",
       backupBody(bob, "Rob", 400, "Pisa"),
       {"Ann/Oslo/500", "Rob/Pisa/400"},
       {}},
      {"a posted score keeps the fields",
       "/Score.svc/Rest/score",
       postBody(bob, 900),
       {"Rob/Pisa/900", "Ann/Oslo/500"},
       {"Rob/Pisa/900"}},
      {"both at once",
       "/Score.svc/Rest/backup",
       backupBody(ann, "Ann", 950, "Bergen"),
       {"Ann/Bergen/950", "Rob/Pisa/900"},
       {}},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(server.post(step.path, step.body).ok()) << step.what;
    EXPECT_EQ(rows(server.post("/Score.svc/Rest/topscores", listBody(ann, "all", 1))), step.all) << step.what;
    // The scores were all posted during this test, so the daily board must match the all-time one.
    EXPECT_EQ(rows(server.post("/Score.svc/Rest/topscores", listBody(ann, "daily", 1))), step.all) << step.what;
    EXPECT_EQ(rows(server.post("/Score.svc/Rest/topscores", listBody(ann, "weekly", 2))), step.ahead) << step.what;
  }
}

}  // namespace
}  // namespace ornaly::testing
