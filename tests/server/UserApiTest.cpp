// The account service over real HTTP: sign-up, login tokens, profile, coins,
// the richest list and password recovery.
#include "TestServer.h"
#include "server/app/ServerApp.h"
#include "server/auth/Secrets.h"

#include <gtest/gtest.h>

namespace ornaly::testing {
namespace {

// The pid goes in without JSON escaping, so it must not contain quotes or backslashes.
std::string pidBody(const std::string& pid) { return R"({"pid":")" + pid + R"("})"; }

// crd travels as a JSON string and op as a number, which lets the tests send amounts such as " 05
// " or "1e1" exactly as written.
std::string creditsBody(const std::string& pid, const std::string& crd, int op) {
  return R"({"pid":")" + pid + R"(","crd":")" + crd + R"(","op":)" + std::to_string(op) + "}";
}

// Only the email and password are enciphered; the other fields go in the clear and unescaped. An
// empty password is still enciphered, so the field is present and holds the empty text.
std::string profileUpdate(TestServer& s, const std::string& pid, const std::string& name, const std::string& email,
                          const std::string& password, const std::string& city = "Oslo") {
  return R"({"name":")" + name + R"(","email":")" + s.enc(email) + R"(","pid":")" + pid + R"(","pass":")" +
         s.enc(password) + R"(","city":")" + city + R"(","cont":"NO"})";
}

// Goes through sign-up, refused sign-ups, good logins and bad logins on one server, in that order,
// since the logins need the account made first.
TEST(UserApi, SignUpAndLogin) {
  TestServer server;
  server.createAccount("annie", "secret1", "ann@example.org", "Ann");
  // The same user name in capitals, with a different password, must still collide with "annie".
  Reply taken = server.post("/users.svc/Rest/account1", R"({"name":"X","email":")" + server.enc("") + R"(","uid":")" +
                                                            server.enc("ANNIE") + R"(","pass":")" +
                                                            server.enc("another1") + R"(","type":1})");
  EXPECT_FALSE(taken.ok());
  EXPECT_EQ(taken.text("error"), "this user name is taken");

  // Each row breaks one rule and keeps the rest valid: an empty user name, a five-character
  // password, an address without an at sign, an account type of 2, and a 33-character user name.
  const struct {
    std::string uid, password, email;
    int type;
  } refused[] = {
      {"", "secret1", "", 1},
      {"bob", "short", "", 1},
      {"bob", "secret1", "no-at-sign", 1},
      {"bob", "secret1", "", 2},
      {std::string(33, 'u'), "secret1", "", 1},
  };
  for (const auto& c : refused) {
    Reply r = server.post("/users.svc/Rest/account1",
                          R"({"name":"B","email":")" + server.enc(c.email) + R"(","uid":")" + server.enc(c.uid) +
                              R"(","pass":")" + server.enc(c.password) + R"(","type":)" + std::to_string(c.type) + "}");
    EXPECT_FALSE(r.ok()) << c.uid << "/" << c.password;
    EXPECT_FALSE(r.text("error").empty());
  }
  // Three of the refused rows used this name, so a refusal that had still stored something would
  // show here.
  EXPECT_FALSE(server.store().findAccountByUid("bob"));

  std::string pid = server.login("annie", "secret1");
  EXPECT_EQ(pid.size(), 32u);
  // The capital A also shows that login, like sign-up, ignores the case of the user name.
  EXPECT_NE(pid, server.login("Annie", "secret1")) << "every login gets a fresh token";
  auto stored = server.store().findAccountByUid("annie");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->passwordHash.rfind("$argon2id$", 0), 0u) << "only an Argon2id hash is stored";

  // A wrong password, an unknown user and an empty password must all look alike: the request
  // succeeds, valid is "no" and no pid is present.
  const struct { std::string uid, password; } wrong[] = {{"annie", "secret2"}, {"nobody", "secret1"}, {"annie", ""}};
  for (const auto& c : wrong) {
    Reply r = server.post("/users.svc/Rest/valid1",
                          R"({"uid":")" + server.enc(c.uid) + R"(","pass":")" + server.enc(c.password) + R"("})");
    EXPECT_TRUE(r.ok()) << r.body;
    EXPECT_EQ(r.text("valid"), "no");
    EXPECT_FALSE(r.has("pid"));
  }
  // Fields that are not enciphered to this server are refused outright.
  Reply plain = server.post("/users.svc/Rest/valid1", R"({"uid":"annie","pass":"secret1"})");
  EXPECT_EQ(plain.http, 400);
  EXPECT_FALSE(plain.ok());
}

TEST(UserApi, TokensExpireAndAreOnlyAcceptedLive) {
  TestServer server([](config::Settings& s) { s.tokenSeconds = 3600; });
  server.createAccount("annie", "secret1");
  std::string pid = server.login("annie", "secret1");
  EXPECT_TRUE(server.post("/users.svc/Rest/coins", pidBody(pid)).ok());
  // One second past the 3600-second lifetime set above. The same request succeeded just before, so
  // age is what makes it fail.
  server.advance(3601);
  Reply expired = server.post("/users.svc/Rest/coins", pidBody(pid));
  EXPECT_EQ(expired.http, 401);
  EXPECT_FALSE(expired.ok());
  // In order: no token, a well-formed one that was never issued, one that is not hexadecimal, and
  // one twice the usual 32 characters.
  for (const std::string& bad :
       std::vector<std::string>{"", "0123456789abcdef0123456789abcdef", "ZZZ", std::string(64, 'a')}) {
    EXPECT_EQ(server.post("/users.svc/Rest/coins", pidBody(bad)).http, 401) << bad;
  }
}

TEST(UserApi, ProfileNeverReturnsThePassword) {
  TestServer server;
  server.createAccount("annie", "secret1", "ann@example.org", "Ann");
  std::string pid = server.login("annie", "secret1");
  Reply p = server.post("/users.svc/Rest/profile1", pidBody(pid));
  ASSERT_TRUE(p.ok()) << p.body;
  EXPECT_EQ(p.text("name"), "Ann");
  EXPECT_EQ(server.dec(p.text("email")).value_or("?"), "ann@example.org");
  // The fallback "?" matters here: with "" as the fallback, a field that failed to decipher would
  // pass as the expected empty text.
  EXPECT_EQ(server.dec(p.text("pass")).value_or("?"), "") << "the encipherment of the empty text";
  // Searches the raw body, so the password would be found in any field, not just in "pass".
  EXPECT_EQ(p.body.find("secret1"), std::string::npos);
}

TEST(UserApi, UpdateProfileKeepsOrChangesThePassword) {
  TestServer server;
  server.createAccount("annie", "secret1", "ann@example.org", "Ann");
  std::string pid = server.login("annie", "secret1");
  // An empty password keeps the current one.
  Reply kept = server.post("/users.svc/Rest/updateprofile1",
                           profileUpdate(server, pid, "Annie", "new@example.org", ""));
  ASSERT_TRUE(kept.ok()) << kept.body;
  Reply p = server.post("/users.svc/Rest/profile1", pidBody(pid));
  EXPECT_EQ(p.text("name"), "Annie");
  EXPECT_EQ(p.text("city"), "Oslo");
  EXPECT_EQ(p.text("cont"), "NO");
  EXPECT_EQ(server.dec(p.text("email")).value_or(""), "new@example.org");
  // The old password must still log in after an update that sent an empty one.
  server.login("annie", "secret1");

  // A new password: the old one stops working and every token is revoked.
  ASSERT_TRUE(
      server.post("/users.svc/Rest/updateprofile1", profileUpdate(server, pid, "Annie", "new@example.org", "secret2"))
          .ok());
  // This pid was issued before the change and made the change itself, yet it is revoked with the
  // others.
  EXPECT_EQ(server.post("/users.svc/Rest/coins", pidBody(pid)).http, 401);
  Reply old = server.post("/users.svc/Rest/valid1",
                          R"({"uid":")" + server.enc("annie") + R"(","pass":")" + server.enc("secret1") + R"("})");
  EXPECT_EQ(old.text("valid"), "no");
  std::string fresh = server.login("annie", "secret2");

  // A token older than ten minutes may not change the profile.
  server.advance(601);
  Reply late = server.post("/users.svc/Rest/updateprofile1",
                           profileUpdate(server, fresh, "Late", "new@example.org", ""));
  EXPECT_EQ(late.http, 401);
  // The refused update asked for the name "Late"; the stored name shows that nothing was written.
  EXPECT_EQ(server.store().findAccountByUid("annie")->name, "Annie");
  // Uses a fresh login so that the token's age cannot be the reason for refusal: the 17-character
  // city gives 400, where an old token would give 401.
  Reply tooLong = server.post(
      "/users.svc/Rest/updateprofile1",
      profileUpdate(server, server.login("annie", "secret2"), "Annie", "new@example.org", "", std::string(17, 'c')));
  EXPECT_EQ(tooLong.http, 400);
}

// Runs a table of coin changes against one account and reads the balance back after each, so a
// refused change that still moved coins is caught at its own row.
TEST(UserApi, CoinUpdatesAreStrictAtomicAndAudited) {
  TestServer server;
  server.createAccount("annie", "secret1");
  std::string pid = server.login("annie", "secret1");
  // The rows depend on their order, each starting from the balance the last one left. Op 1 adds
  // and op 2 takes away: 0 + 2 = 2, + 5 = 7, - 3 = 4, - 3 = 1, - 1 = 0, + 99 = 99. Taking "007"
  // from 7 is refused although a later row may bring the balance to exactly 0, so it is the
  // three-character form that fails. Taking 2 from 1, or 1 from 0, is refused for lack of coins.
  const struct {
    std::string crd;
    int op;
    bool ok;
    const char* balance;  // expected "crd" of the coins call afterwards
  } cases[] = {
      {"2", 1, true, "2"},    {" 05 ", 1, true, "7"}, {"007", 2, false, "7"}, {"3", 2, true, "4"},
      {"0", 1, false, "4"},   {"100", 1, false, "4"}, {"-1", 1, false, "4"},  {"1.5", 1, false, "4"},
      {"1e1", 1, false, "4"}, {"", 1, false, "4"},    {"3", 3, false, "4"},   {"3", 2, true, "1"},
      {"2", 2, false, "1"},   {"1", 2, true, "0"},    {"1", 2, false, "0"},   {"99", 1, true, "99"},
  };
  for (const auto& c : cases) {
    Reply r = server.post("/users.svc/Rest/credits", creditsBody(pid, c.crd, c.op));
    EXPECT_EQ(r.ok(), c.ok) << "crd '" << c.crd << "' op " << c.op << ": " << r.body;
    Reply coins = server.post("/users.svc/Rest/coins", pidBody(pid));
    EXPECT_EQ(coins.text("crd"), c.balance) << "after crd '" << c.crd << "' op " << c.op;
  }
  auto account = server.store().findAccountByUid("annie");
  auto audit = server.store().coinAudit(account->id);
  // Six rows of the table are marked true; the refused ones must leave no audit row.
  ASSERT_EQ(audit.size(), 6u) << "one audit row per applied change";
  // The last entry belongs to the last row of the table, which added 99 to a balance of 0.
  EXPECT_EQ(audit.back().balanceAfter, 99);
  EXPECT_EQ(audit.back().reason, "cashout");
}

// Gives two accounts different balances and asks as the poorer one, so the caller's rank and the
// top entry differ: Bob has 9 and leads, Ann has 5 and is second.
TEST(UserApi, RichestListShowsAliasesAndTheCallersRank) {
  TestServer server;
  server.createAccount("annie", "secret1", "", "Ann");
  server.createAccount("bobby", "secret1", "", "Bob");
  std::string ann = server.login("annie", "secret1");
  std::string bob = server.login("bobby", "secret1");
  ASSERT_TRUE(server.post("/users.svc/Rest/credits", creditsBody(ann, "5", 1)).ok());
  ASSERT_TRUE(server.post("/users.svc/Rest/credits", creditsBody(bob, "9", 1)).ok());
  Reply r = server.post("/users.svc/Rest/richest", pidBody(ann));
  ASSERT_TRUE(r.ok()) << r.body;
  EXPECT_EQ(r.text("rank"), "2");
  ASSERT_EQ(r.json["list"].Size(), 2u);
  EXPECT_STREQ(r.json["list"][0]["name"].GetString(), "Bob");
  EXPECT_STREQ(r.json["list"][0]["scr"].GetString(), "9");
  // The pid in a public list entry must not be the login token of the player it describes, which
  // would let other players act as him.
  EXPECT_NE(std::string(r.json["list"][0]["pid"].GetString()), bob);
  EXPECT_EQ(server.post("/users.svc/Rest/richest", pidBody("")).http, 401);
}

TEST(UserApi, PasswordRecoveryWritesAOneTimeLinkToTheOutbox) {
  TestServer server;
  server.createAccount("annie", "secret1", "ann@example.org");
  // The address is sent in another case than it was registered in and must still match; the mail
  // goes to the stored spelling.
  Reply known = server.post("/users.svc/Rest/password1", R"({"email":")" + server.enc("ANN@example.org") + R"("})");
  Reply unknown = server.post("/users.svc/Rest/password1", R"({"email":")" + server.enc("who@example.org") + R"("})");
  ASSERT_TRUE(known.ok());
  EXPECT_EQ(known.body, unknown.body) << "the answer tells nothing about the address";
  EXPECT_EQ(known.http, unknown.http);
  auto mails = server.store().outbox();
  // Two requests but one mail: only the known address produced one.
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].recipient, "ann@example.org");
  EXPECT_EQ(mails[0].body.find("secret1"), std::string::npos) << "no password is ever mailed";
  auto at = mails[0].body.find("token=");
  ASSERT_NE(at, std::string::npos);
  // "token=" is 6 characters long, so the token starts at at + 6 and runs for 32 characters.
  std::string token = mails[0].body.substr(at + 6, 32);
  ASSERT_TRUE(auth::looksLikeToken(token));
  // Taken before the reset, so that the last check can show it being revoked.
  std::string stale = server.login("annie", "secret1");

  // The operator's command completes it, once, on the same data folder.
  const std::vector<std::string> reset = {"reset-password", token, "secret9", "--data", server.dataDir()};
  // The command is given just the data folder while the server is still running on it, so the new
  // password and the revocation have to reach the server through the stored data.
  EXPECT_EQ(app::runCommandLine(reset), 0);
  EXPECT_NE(app::runCommandLine(reset), 0) << "a reset link works once";
  // A token of the right shape that was never issued must fail too.
  EXPECT_NE(app::runCommandLine({"reset-password", std::string(32, 'a'), "secret9", "--data", server.dataDir()}), 0);
  server.login("annie", "secret9");
  EXPECT_EQ(server.post("/users.svc/Rest/coins", pidBody(stale)).http, 401) << "a reset revokes the old tokens";
}

// The token of the newest outbox mail that names `uid` ("" when there is none).
std::string linkFor(TestServer& server, const std::string& uid) {
  std::string token;
  for (const auto& mail : server.store().outbox()) {
    auto at = mail.body.find("token=");
    // The closing quote keeps one name from matching a longer one that begins with it. The npos
    // check is needed because npos + 6 would wrap round to a small valid offset and cut out
    // unrelated text.
    if (mail.body.find("account \"" + uid + "\"") != std::string::npos && at != std::string::npos) {
      token = mail.body.substr(at + 6, 32);
    }
  }
  return token;
}

// Two accounts share one address, so a reset must follow the account its link names and not the
// address.
TEST(UserApi, ARecoveryLinkResetsTheAccountItNamesAndANewOneEndsTheOld) {
  TestServer server;
  // Someone registered the player's address first.
  server.createAccount("mallory", "malpass1", "ann@example.org");
  server.createAccount("annie", "secret1", "ann@example.org");
  const std::string request = R"({"email":")" + server.enc("ann@example.org") + R"("})";
  ASSERT_TRUE(server.post("/users.svc/Rest/password1", request).ok());
  ASSERT_EQ(server.store().outbox().size(), 2u) << "one link per account with the address";
  std::string first = linkFor(server, "annie");
  ASSERT_TRUE(auth::looksLikeToken(first));
  ASSERT_TRUE(server.post("/users.svc/Rest/password1", request).ok());
  std::string second = linkFor(server, "annie");
  // The second request again writes one mail per account, so two become four; the older mails stay
  // in the outbox although their links no longer work.
  ASSERT_EQ(server.store().outbox().size(), 4u);
  ASSERT_NE(first, second);

  // Tried before the newer link is used, so the refusal comes from the second request and not from
  // a reset already done.
  EXPECT_NE(app::runCommandLine({"reset-password", first, "newpass1", "--data", server.dataDir()}), 0)
      << "the newer link ended the older one";
  EXPECT_EQ(app::runCommandLine({"reset-password", second, "newpass1", "--data", server.dataDir()}), 0);
  server.login("annie", "newpass1");
  // The other account with the same address keeps its password.
  server.login("mallory", "malpass1");
}

// Compares the answers to a known and an unknown address, sent in the same spelling as registered,
// and then checks that the outbox tells them apart.
TEST(UserApi, AnUnknownAddressIsAnsweredAndRecordedAsAKnownOneIs) {
  TestServer server;
  server.createAccount("annie", "secret1", "ann@example.org");
  Reply known = server.post("/users.svc/Rest/password1", R"({"email":")" + server.enc("ann@example.org") + R"("})");
  Reply unknown = server.post("/users.svc/Rest/password1", R"({"email":")" + server.enc("who@example.org") + R"("})");
  EXPECT_EQ(known.http, unknown.http);
  EXPECT_EQ(known.body, unknown.body);
  EXPECT_EQ(server.store().outbox().size(), 1u) << "no mail to an address nobody uses";
}

}  // namespace
}  // namespace ornaly::testing
