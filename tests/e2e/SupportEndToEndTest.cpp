// The support screen end to end: feedback and the forum against a real
// ornaly-server's message store, through the headless game and its Java host.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

#include "tests/e2e/EndToEnd.h"
#include "tests/e2e/Shots.h"
#include "tests/e2e/Taps.h"

namespace {

using e2e::query;
using e2e::runGame;
using e2e::ServerProcess;
using e2e::state;
using e2e::texts;

namespace taps = e2e::taps;

// Each tap on the support screen and what it is followed by. Waits for
// answers end when the answer shows (until); the forum lists ten messages a
// page (twelve tips: ten, then two).
const std::string kFeedbackTab = std::string(taps::kFeedbackTab) + "frames 2\n";
const std::string kForumTab = std::string(taps::kForumTab) + "until \"Tip 12\" 10\n";
const std::string kPrev = std::string(taps::kForumPrev) + "until state.messages=10 10\n";
const std::string kNext = std::string(taps::kForumNext) + "until state.messages=2 10\n";
const std::string kForumPost = std::string(taps::kForumPost) + "wait 0.5\n";
const std::string kSend = std::string(taps::kFeedbackSend) + "wait 0.5\n";
const std::string kDialogPost = std::string(taps::kPostSend) + "until \"Message posted successfully\" 10\n";
const std::string kDialogClose = std::string(taps::kPostClose) + "wait 0.5\n";
// On the login form the Send opened: the feedback goes once the login is in.
const std::string kSignUpAndLogin = taps::signUpAndLogIn({"Mara", "mara", "s3cret", "mara@example.com"}) +
                                    "until \"Message posted successfully\" 10\n";

void execute(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 2000);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// Another player with twelve forum tips ("Tip 1" oldest) and one feedback.
void seedForum(const ServerProcess& server) {
  std::string sql =
      "INSERT INTO accounts(id, uid, pass_hash, email, name, alias, created) "
      "VALUES (900, 'ivo', 'x', 'ivo@example.com', 'Ivo', 'alias-ivo', 0);";
  for (int n = 1; n <= 12; ++n)
    sql +=
        "INSERT INTO messages(game, type, thid, account, name, text, posted) VALUES ('967390', 1, 0, 900, 'Ivo', "
        "'Tip " +
        std::to_string(n) + "', 0);";
  sql +=
      "INSERT INTO messages(game, type, thid, account, name, text, posted) VALUES ('967390', 2, 0, 900, 'Ivo', "
      "'Private note', 0);";
  execute(server.store(), sql);
}

bool contains(const std::vector<std::string>& all, const std::string& text) {
  return std::find(all.begin(), all.end(), text) != all.end();
}

// The forum's message texts in a dump, in list order.
std::vector<std::string> tips(const rapidjson::Value& dump) {
  std::vector<std::string> found;
  for (const std::string& text : texts(dump, "Label"))
    if (text.rfind("Tip ", 0) == 0 || text == "Private note" || text == "Hold the sevens") found.push_back(text);
  return found;
}

TEST(SupportEndToEnd, FeedbackIsStoredNeverListedAndTheForumPagesAndTakesAPost) {
  ServerProcess server;
  ASSERT_GT(server.port(), 0) << "ornaly-server did not start";
  seedForum(server);
  const std::string script = std::string("frames 10\n") + kForumTab + "dump @DATA@/page1\n" +
                             e2e::shot("forum-page-1") + kNext + "dump @DATA@/page2\n" + e2e::shot("forum-page-2") +
                             kPrev + "dump @DATA@/back\n" +
                             // Feedback without an account: the login form first, then it is sent.
                             kFeedbackTab + taps::kFeedbackBox + "type More wheels please\n" + kSend + kSignUpAndLogin +
                             "dump @DATA@/feedback\n" +
                             // A forum post, listed at once.
                             kForumTab + kForumPost + taps::kPostBox + "type Hold the sevens\n" + kDialogPost +
                             "dump @DATA@/posted\n" + e2e::shot("forum-post-dialog") + kDialogClose +
                             "dump @DATA@/closed\n" + e2e::shot("forum-after-post") + "quit\n";
  auto run = runGame(script, server.url(), &server, "", "--start support");
  ASSERT_EQ(run.status, 0) << run.output;

  auto page1 = run.dump("page1");
  EXPECT_EQ(state(page1, "screen"), "SupportScene");
  EXPECT_EQ(state(page1, "pageIndex"), "0");
  EXPECT_EQ(state(page1, "messages"), "10") << run.output;
  const auto first = tips(page1);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.front(), "Tip 12") << "newest first";
  EXPECT_FALSE(contains(first, "Private note"));

  auto page2 = run.dump("page2");
  EXPECT_EQ(state(page2, "pageIndex"), "10");
  EXPECT_EQ(tips(page2), (std::vector<std::string>{"Tip 2", "Tip 1"}));
  auto back = run.dump("back");
  EXPECT_EQ(state(back, "pageIndex"), "0");
  EXPECT_EQ(tips(back), first);

  auto feedback = run.dump("feedback");
  EXPECT_EQ(state(feedback, "dialog"), "") << "the login form is gone";
  EXPECT_EQ(run.stored("pid").empty(), false);
  EXPECT_TRUE(contains(texts(feedback, "Label"), "Message posted successfully")) << run.output;
  auto stored = query(server.store(), "SELECT type, text FROM messages WHERE account <> 900 ORDER BY id");
  ASSERT_GE(stored.size(), 1u);
  EXPECT_EQ(stored[0], (std::vector<std::string>{"2", "More wheels please"}));

  auto posted = run.dump("posted");
  EXPECT_EQ(state(posted, "dialog"), "SupportScene");
  auto closed = run.dump("closed");
  const auto listed = tips(closed);
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed.front(), "Hold the sevens") << "the post is at the top at once";
  EXPECT_FALSE(contains(listed, "More wheels please"));
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[1], (std::vector<std::string>{"1", "Hold the sevens"}));
}

}  // namespace
