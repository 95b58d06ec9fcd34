// The message service over real HTTP: forum pages and posting.
#include "TestServer.h"

#include <gtest/gtest.h>

namespace ornaly::testing {
namespace {

// The JSON is joined by hand around three integers. `index` counts messages rather than pages:
// listBody(1, 10, 10) skips ten messages and asks for the ten after them.
std::string listBody(int type, int index, int count) {
  return R"({"game":"967390","type":)" + std::to_string(type) + R"(,"thid":0,"pid":0,"index":)" +
         std::to_string(index) + R"(,"count":)" + std::to_string(count) + "}";
}

// `pid` and `message` go between the quotes unescaped, so a quote or backslash in either would
// break the JSON. An empty `pid` still gives a well-formed body, which lets a test reach the login
// check with it.
std::string postBody(const std::string& pid, const std::string& message, int type) {
  return R"({"game":"967390","pid":")" + pid + R"(","message":")" + message + R"(","type":)" + std::to_string(type) +
         R"(,"thid":0})";
}

TEST(MessageApi, ForumListsOnlyForumMessagesNewestFirstWithAliases) {
  TestServer server;
  server.createAccount("annie", "secret1", "", "Ann");
  std::string pid = server.login("annie", "secret1");
  // Twelve posts are two more than a page of ten, so the second page must hold exactly tip1 and
  // tip0, and index 12 lies just past the end.
  for (int i = 0; i < 12; ++i)
    ASSERT_TRUE(server.post("/Message.svc/Rest/message", postBody(pid, "tip" + std::to_string(i), 1)).ok());
  // Posted last, so it is the newest message of all: a list that ignored the type would show it in
  // row 0 instead of tip11.
  ASSERT_TRUE(server.post("/Message.svc/Rest/message", postBody(pid, "privatefeedback", 2)).ok());

  Reply first = server.post("/Message.svc/Rest/messages", listBody(1, 0, 10));
  ASSERT_TRUE(first.ok()) << first.body;
  const auto& items = first.json["itemlist"];
  ASSERT_EQ(items.Size(), 10u);
  EXPECT_STREQ(items[0]["msg"].GetString(), "tip11");
  EXPECT_STREQ(items[0]["name"].GetString(), "Ann") << "the name comes from the account";
  EXPECT_TRUE(items[0]["thid"].IsInt());
  EXPECT_TRUE(items[0]["id"].IsInt());
  EXPECT_NE(std::string(items[0]["pid"].GetString()), pid) << "a public alias, never the token";
  Reply second = server.post("/Message.svc/Rest/messages", listBody(1, 10, 10));
  ASSERT_EQ(second.json["itemlist"].Size(), 2u);
  EXPECT_EQ(server.post("/Message.svc/Rest/messages", listBody(1, 12, 10)).json["itemlist"].Size(), 0u);
  EXPECT_EQ(first.body.find("privatefeedback"), std::string::npos);
  EXPECT_EQ(second.body.find("privatefeedback"), std::string::npos);

  Reply feedback = server.post("/Message.svc/Rest/messages", listBody(2, 0, 10));
  EXPECT_FALSE(feedback.ok()) << "feedback is never listed";
  EXPECT_EQ(feedback.body.find("privatefeedback"), std::string::npos);
  // Integers written as doubles, as the game's builder may.
  Reply doubles = server.post("/Message.svc/Rest/messages",
                              R"({"game":"967390","type":1.0,"thid":0.0,"pid":0,"index":0.0,"count":10.0})");
  EXPECT_TRUE(doubles.ok()) << doubles.body;
}

TEST(MessageApi, OnlyTheNewestTenThousandMessagesArePagedSoNoPageScansMore) {
  TestServer server;
  server.createAccount("annie", "secret1", "", "Ann");
  // Messages go straight into the store to spare 10,020 HTTP posts. The account is looked up first
  // because each message carries its author's id.
  auto account = server.store().findAccountByUid("annie");
  ASSERT_TRUE(account);
  for (int i = 0; i < 10'020; ++i) {
    ASSERT_TRUE(server.store().addMessage({"967390", 1, 0, account->id, "Ann", "m" + std::to_string(i), i}));
  }
  // Row `index` of the list holds message 10019 - index, so index 9,980 starts at m39. At 9,995
  // only five rows remain before the limit of 10,000, m24 down to m20; m0 to m19 are stored but no
  // page reaches them.
  const struct {
    int index;
    std::size_t rows;
    const char* first;  // newest message of the page
  } pages[] = {
      {0, 10, "m10019"}, {9'980, 10, "m39"}, {9'995, 5, "m24"}, {10'000, 0, nullptr}, {500'000, 0, nullptr},
  };
  for (const auto& page : pages) {
    Reply r = server.post("/Message.svc/Rest/messages", listBody(1, page.index, 10));
    ASSERT_TRUE(r.ok()) << page.index << ": " << r.body.substr(0, 200);
    ASSERT_EQ(r.json["itemlist"].Size(), page.rows) << page.index;
    if (page.first) {
      EXPECT_STREQ(r.json["itemlist"][0]["msg"].GetString(), page.first) << page.index;
    }
  }
  // Two bounds are at work: an index past the window, such as 500,000, succeeds with an empty
  // list, while 1,000,001 is refused as a bad request.
  EXPECT_EQ(server.post("/Message.svc/Rest/messages", listBody(1, 1'000'001, 10)).http, 400) << "as before";
}

TEST(MessageApi, PostingNeedsALoginAndALimitedMessage) {
  TestServer server([](config::Settings& s) { s.messageMax = 20; });
  server.createAccount("annie", "secret1", "", "Ann");
  std::string pid = server.login("annie", "secret1");
  // Login failures expect 401 and malformed or out-of-range input 400. With messageMax at 20, the
  // 21-character message is the shortest that is too long; the last line of the test posts exactly
  // 20 and must succeed.
  const struct {
    std::string body;
    int http;
  } cases[] = {
      {postBody("", "hello", 1), 401},
      {postBody("0123456789abcdef0123456789abcdef", "hello", 1), 401},
      {postBody(pid, "", 1), 400},
      {postBody(pid, std::string(21, 'm'), 1), 400},
      {postBody(pid, "hello", 3), 400},
      {R"({"game":"bad game!","pid":")" + pid + R"(","message":"hi","type":1,"thid":0})", 400},
      {postBody(pid, "hello", 1).substr(0, 10), 400},  // a truncated body
  };
  for (const auto& c : cases) {
    Reply r = server.post("/Message.svc/Rest/message", c.body);
    EXPECT_EQ(r.http, c.http) << c.body;
    EXPECT_FALSE(r.ok());
  }
  // A refusal must also leave nothing behind, so the store is asked directly, before the one valid
  // post adds a row.
  EXPECT_TRUE(server.store().listMessages("967390", 1, 0, 10).empty());
  EXPECT_TRUE(server.post("/Message.svc/Rest/message", postBody(pid, std::string(20, 'm'), 1)).ok());
}

}  // namespace
}  // namespace ornaly::testing
