// The game's main paths end to end over HTTP on each store backend.
#include "TestServer.h"
#include "tests/server/support/PostgresServer.h"

#include <gtest/gtest.h>

namespace ornaly::testing {
namespace {

// The parameter is the backend's name exactly as the store setting takes it.
class BothStores : public ::testing::TestWithParam<std::string> {};

TEST_P(BothStores, TheGamesMainPaths) {
  std::string conninfo;
  if (GetParam() == "postgres") {
    // A machine without PostgreSQL skips this case, while one that has it but cannot start it
    // fails, so a broken setup is not mistaken for an absent one. The fresh database keeps earlier
    // rows out of the exact results below, such as rank 1 and a single message.
    PostgresServer* postgres = PostgresServer::shared();
    if (!postgres->missing().empty()) GTEST_SKIP() << postgres->missing();
    ASSERT_TRUE(postgres->running()) << postgres->failure();
    conninfo = postgres->conninfo(postgres->freshDatabase());
  }
  // For sqlite the connection text stays empty. It has to be filled in before this point, because
  // the settings are fixed when the server is built.
  TestServer server([&](config::Settings& s) {
    s.store = GetParam();
    s.postgresUrl = conninfo;
  });
  std::string did = server.registerDevice();
  // Kept in a variable because the restore further down must return exactly this text.
  const std::string data = "eyJzY29yZSI6NTAwLjB9";
  ASSERT_TRUE(server
                  .post("/Score.svc/Rest/backup", R"({"game":"orvane","did":")" + did +
                                                      R"(","name":"Ann","city":"Oslo","cont":"NO","data":")" + data +
                                                      R"(","scr":500.0})")
                  .ok());
  // This route calls the device key devID where backup and activate call it did. The rank is 1
  // because the backup above stored the one score there is.
  EXPECT_EQ(server
                .post("/Score.svc/Rest/myrank",
                      R"({"game":"orvane","devID":")" + did + R"(","asc":0,"ahead":2,"report":"all"})")
                .text("rank"),
            "1");
  server.createAccount("annie", "secret1", "ann@example.org", "Ann");
  std::string pid = server.login("annie", "secret1");
  ASSERT_TRUE(
      server.post("/Score.svc/Rest/activate", R"({"game":"orvane","did":")" + did + R"(","pid":")" + pid + R"("})")
          .ok());
  // The backup was made with the device key alone, before any login. It can be fetched with the
  // login token because the activation joined that device to the account.
  EXPECT_EQ(server.post("/Score.svc/Rest/restore", R"({"game":"orvane","pid":")" + pid + R"("})").text("backup"), data);
  // Adds 3 coins, takes 3, then tries to take 1 more: the last step must be refused and leave the
  // balance at 0 instead of going negative.
  ASSERT_TRUE(server.post("/users.svc/Rest/credits", R"({"pid":")" + pid + R"(","crd":"3","op":1})").ok());
  EXPECT_TRUE(server.post("/users.svc/Rest/credits", R"({"pid":")" + pid + R"(","crd":"3","op":2})").ok());
  EXPECT_FALSE(server.post("/users.svc/Rest/credits", R"({"pid":")" + pid + R"(","crd":"1","op":2})").ok())
      << "nothing is left to cash in";
  EXPECT_EQ(server.post("/users.svc/Rest/coins", R"({"pid":")" + pid + R"("})").text("crd"), "0");
  ASSERT_TRUE(server
                  .post("/Message.svc/Rest/message",
                        R"({"game":"967390","pid":")" + pid + R"(","message":"hello","type":1,"thid":0})")
                  .ok());
  Reply list = server.post("/Message.svc/Rest/messages",
                           R"({"game":"967390","type":1,"thid":0,"pid":0,"index":0,"count":10})");
  ASSERT_TRUE(list.ok());
  // Asserted before the first item is read, since indexing an empty array would be invalid.
  ASSERT_EQ(list.json["itemlist"].Size(), 1u);
  EXPECT_STREQ(list.json["itemlist"][0]["name"].GetString(), "Ann");
  Reply profile = server.post("/users.svc/Rest/profile1", R"({"pid":")" + pid + R"("})");
  // The address travels encoded, so it is decoded before the comparison. A failed decode becomes
  // an empty text and shows as an ordinary mismatch.
  EXPECT_EQ(server.dec(profile.text("email")).value_or(""), "ann@example.org");
}

// The backend name becomes part of the test name, and GoogleTest accepts only letters, digits and
// underscores there. A backend with a dash in its name would need converting first.
INSTANTIATE_TEST_SUITE_P(Stores, BothStores, ::testing::Values("sqlite", "postgres"),
                         [](const ::testing::TestParamInfo<std::string>& param) { return param.param; });

}  // namespace
}  // namespace ornaly::testing
