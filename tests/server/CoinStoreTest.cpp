// The coin store's integrity over real HTTP: operation ids that make a re-sent
// cash operation harmless, the daily cap on coins added, and the operator's
// audit of unusual accounts.
#include "TestServer.h"
#include "server/app/ServerApp.h"

#include <gtest/gtest.h>

namespace ornaly::testing {
namespace {

const std::string kCredits = "/users.svc/Rest/credits";

// Builds the request body for one operation: op 1 adds coins and op 2 takes them. The amount
// travels as text and op as a number. The values are inserted without escaping, so keep quotes and
// backslashes out of them.
std::string cash(const std::string& pid, const std::string& crd, int op, const std::string& opid) {
  return R"({"pid":")" + pid + R"(","crd":")" + crd + R"(","op":)" + std::to_string(op) + R"(,"opid":")" + opid +
         R"("})";
}

// Asks over HTTP, as the game would, and returns the balance as the text the answer carries.
std::string balance(TestServer& server, const std::string& pid) {
  return server.post("/users.svc/Rest/coins", R"({"pid":")" + pid + R"("})").text("crd");
}

TEST(CoinStore, AnOperationIsAppliedOnceAndEveryReSendGetsTheFirstAnswer) {
  TestServer server;
  server.createAccount("annie", "secret1");
  std::string pid = server.login("annie", "secret1");
  // An operation id is 32 lower-case hex digits; repeating one letter gives ids that are valid and
  // easy to tell apart.
  const std::string first(32, 'a'), second(32, 'b'), refused(32, 'c');

  Reply out = server.post(kCredits, cash(pid, "5", 1, first));
  EXPECT_EQ(out.http, 200);
  EXPECT_EQ(out.body, R"({"status":"success","crd":"5","opid":")" + first + R"("})");
  // The same id with the same content must not add again: the body repeats the first answer and
  // the balance stays at 5.
  Reply again = server.post(kCredits, cash(pid, "5", 1, first));
  EXPECT_EQ(again.body, out.body) << "a re-send answers exactly the first answer";
  EXPECT_EQ(balance(server, pid), "5");

  ASSERT_EQ(server.post(kCredits, cash(pid, "2", 2, second)).text("crd"), "3");
  // The balance is 3 by now (5 - 2), yet the answer must still say 5. It comes from the recorded
  // operation and not from the current account.
  EXPECT_EQ(server.post(kCredits, cash(pid, "5", 1, first)).body, out.body)
      << "still the balance after the first operation";
  EXPECT_EQ(balance(server, pid), "3");

  // This operation succeeds: 3 coins are left and 3 are taken. It brings the balance to 0, so that
  // the next one is refused.
  Reply poor = server.post(kCredits, cash(pid, "3", 2, refused));
  ASSERT_TRUE(poor.ok()) << "3 coins are there: " << poor.body;
  Reply nothingLeft = server.post(kCredits, cash(pid, "1", 2, std::string(32, 'd')));
  EXPECT_EQ(nothingLeft.http, 409);
  EXPECT_EQ(nothingLeft.text("status"), "failed");
  EXPECT_EQ(nothingLeft.text("opid"), std::string(32, 'd')) << "a refusal names its operation";

  // Older games send no id: each request is applied, as before.
  for (const char* expected : {"2", "4"}) {
    Reply old = server.post(kCredits, R"({"pid":")" + pid + R"(","crd":"2","op":1})");
    EXPECT_EQ(old.text("crd"), expected);
    EXPECT_FALSE(old.has("opid"));
  }

  auto account = server.store().findAccountByUid("annie");
  auto audit = server.store().coinAudit(account->id);
  // Five operations moved coins: the three with ids and the two without. Re-sends and the refused
  // operation leave no entry. The first entry is the oldest.
  ASSERT_EQ(audit.size(), 5u);
  EXPECT_EQ(audit[0].opid, first);
  EXPECT_EQ(audit[0].balanceAfter, 5);
}

TEST(CoinStore, AMalformedOperationIdIsRefusedAndNothingMoves) {
  TestServer server;
  server.createAccount("annie", "secret1");
  std::string pid = server.login("annie", "secret1");
  // One digit short, one too long, upper case, a letter beyond f, and empty. An empty id is
  // refused and not treated as a missing one, which would apply the operation without protection
  // against re-sends.
  for (const std::string& opid :
       {std::string(31, 'a'), std::string(33, 'a'), std::string(32, 'A'), std::string(32, 'g'), std::string()}) {
    Reply r = server.post(kCredits, cash(pid, "5", 1, opid));
    EXPECT_EQ(r.http, 400) << "'" << opid << "'";
    EXPECT_EQ(r.text("status"), "failed");
  }
  // An id of the wrong type is an error as well; ignoring it would add the coins.
  Reply number = server.post(kCredits, R"({"pid":")" + pid + R"(","crd":"5","op":1,"opid":5})");
  EXPECT_EQ(number.http, 400);
  EXPECT_EQ(balance(server, pid), "0");
}

TEST(CoinStore, CoinsAddedADayStopAtTheCapWithLimit) {
  TestServer server([](config::Settings& s) { s.coinsAddedPerDay = 10; });
  // Moves the clock forward by what is left of the day: at 3600 seconds past midnight that is
  // 82800. Starting at midnight keeps all the cases within one day, and the account is created
  // afterwards so its login is not aged by the jump.
  server.advance(86400 - server.now() % 86400);  // midnight UTC
  server.createAccount("annie", "secret1");
  std::string pid = server.login("annie", "secret1");
  // The cases run in order on one account. Adding 9 leaves room for 1, so 2 more is refused.
  // Taking 3 lowers the balance to 6, but the day's additions stay at 9. Adding 1 reaches the cap
  // of 10 exactly and is allowed, for a balance of 7.
  const struct {
    std::string crd;
    int op;
    char opid;
    int http;
    std::string answer;  // "crd" of a success, "error" of a refusal
  } cases[] = {
      {"9", 1, '1', 200, "9"}, {"2", 1, '2', 429, "limit"},
      {"3", 2, '3', 200, "6"}, {"2", 1, '2', 429, "limit"},  // cashing in does not give the allowance back
      {"1", 1, '4', 200, "7"}, {"9", 1, '1', 200, "9"},      // the first operation's answer, cap or not
  };
  for (const auto& c : cases) {
    Reply r = server.post(kCredits, cash(pid, c.crd, c.op, std::string(32, c.opid)));
    EXPECT_EQ(r.http, c.http) << c.crd << "/" << c.op << ": " << r.body;
    EXPECT_EQ(r.ok() ? r.text("crd") : r.text("error"), c.answer) << c.crd << "/" << c.op;
    // Refusals carry the id too, so a game can match them to what it sent.
    EXPECT_EQ(r.text("opid"), std::string(32, c.opid));
  }
  EXPECT_EQ(server.post(kCredits, R"({"pid":")" + pid + R"(","crd":"1","op":1})").http, 429)
      << "the cap holds for older games too";
  server.advance(86400);
  // Id 2 was refused twice the day before. A refusal is not kept as the operation's answer, so the
  // same id now goes through: 7 + 2 = 9.
  EXPECT_EQ(server.post(kCredits, cash(pid, "2", 1, std::string(32, '2'))).text("crd"), "9") << "a new day";
}

// Sets up one account at the daily cap, one on five devices and one that is neither, then reads
// the audit as the operator would see it.
TEST(CoinStore, TheAuditListsAccountsAtTheCapOrOnManyDevices) {
  TestServer server;
  for (const char* uid : {"capped", "roamer", "quiet"}) server.createAccount(uid, "secret1");
  std::string capped = server.login("capped", "secret1");
  std::string roamer = server.login("roamer", "secret1");
  std::string quiet = server.login("quiet", "secret1");
  // 99 + 99 and the 2 below make exactly 200, the cap under the default settings. The further coin
  // is refused to prove that the cap was reached. A changed default needs new amounts here.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(server.post(kCredits, cash(capped, "99", 1, std::string(32, 'a' + i))).ok());
  ASSERT_TRUE(server.post(kCredits, cash(capped, "2", 1, std::string(32, 'c'))).ok());
  ASSERT_EQ(server.post(kCredits, cash(capped, "1", 1, std::string(32, 'd'))).text("error"), "limit");
  ASSERT_TRUE(server.post(kCredits, cash(quiet, "50", 1, std::string(32, 'e'))).ok());
  for (int i = 0; i < 5; ++i) {
    std::string did = server.registerDevice();
    ASSERT_TRUE(
        server.post("/Score.svc/Rest/activate", R"({"game":"orvane","did":")" + did + R"(","pid":")" + roamer + R"("})")
            .ok());
  }
  ::testing::internal::CaptureStdout();
  // Runs the command against the data folder of the server that is still open, and its output is
  // captured because the report goes to standard output.
  int status = app::runCommandLine({"audit", "--data", server.dataDir()});
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("most_added_in_a_day=200 devices=0 why=cap uid=capped\n"), std::string::npos) << out;
  EXPECT_NE(out.find("devices=5 why=devices uid=roamer\n"), std::string::npos) << out;
  // 50 coins in a day and no device stay below both marks, so this account must be absent, and the
  // closing line counts two accounts.
  EXPECT_EQ(out.find("uid=quiet"), std::string::npos) << out;
  EXPECT_NE(out.find("# 2 accounts listed"), std::string::npos) << out;
  // A span of zero days is refused with a failing status.
  EXPECT_NE(app::runCommandLine({"audit", "--days", "0", "--data", server.dataDir()}), 0);
}

}  // namespace
}  // namespace ornaly::testing
