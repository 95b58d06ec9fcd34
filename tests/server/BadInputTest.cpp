// Requests the game never sends well: each gets a clear failure answer and
// changes nothing stored.
#include "TestServer.h"

#include <gtest/gtest.h>

namespace ornaly::testing {
namespace {

// A snapshot of what a refused request could have changed. The defaulted comparison calls two
// snapshots equal when both sizes and the coins match. Scores and outbox are held as sizes, so a
// row replaced by another one would not show.
struct Counts {
  std::size_t scores, outbox;
  std::int64_t coins;
  bool operator==(const Counts&) const = default;
};

// Reads the store directly rather than over HTTP, so taking a snapshot sends no request of its
// own. A missing account gives -1, which keeps it apart from an account with 0 coins: losing the
// account between two snapshots makes them differ.
Counts counts(TestServer& server, const std::string& uid) {
  auto account = server.store().findAccountByUid(uid);
  return {server.store().allScores("orvane").size(), server.store().outbox().size(), account ? account->coins : -1};
}

// Crosses 17 paths with 12 bodies, 204 requests in all. Each one must get 400, so a 429 from a
// rate limit or a 401 from a token check that ran before the body was validated would fail here.
TEST(BadInput, EveryRouteRefusesMalformedBodiesWithoutStoring) {
  TestServer server;
  // Created before the first snapshot, so whatever creating an account stores is already part of
  // the baseline.
  server.createAccount("annie", "secret1", "ann@example.org");
  Counts before = counts(server, "annie");
  const char* paths[] = {"/Score.svc/Rest/devid",      "/Score.svc/Rest/myrank",   "/Score.svc/Rest/topscores",
                         "/users.svc/Rest/richest",    "/Score.svc/Rest/score",    "/Score.svc/Rest/backup",
                         "/Score.svc/Rest/activate",   "/Score.svc/Rest/restore",  "/users.svc/Rest/coins",
                         "/users.svc/Rest/credits",    "/users.svc/Rest/valid1",   "/users.svc/Rest/password1",
                         "/users.svc/Rest/account1",   "/users.svc/Rest/profile1", "/users.svc/Rest/updateprofile1",
                         "/Message.svc/Rest/messages", "/Message.svc/Rest/message"};
  // The bodies fall into groups: text that is no complete JSON, valid JSON that is not an object,
  // an object without the needed fields, a complete object followed by extra text, and two objects
  // whose fields have the wrong types, such as numbers for strings and strings for numbers.
  const char* bodies[] = {
      "",
      "{",
      "[]",
      "\"text\"",
      "42",
      "null",
      "{}",
      "{\"game\":}",
      "{\"a\":1}}",
      "{\"game\":\"orvane\"} x",
      R"({"game":1,"did":2,"pid":3,"uid":4,"pass":5,"email":6,"name":7,"crd":8,"op":"1","type":"1","message":9})",
      R"({"game":null,"did":null,"pid":[],"uid":{},"pass":true,"email":1.5,"count":"10","index":-1})",
  };
  for (const char* path : paths) {
    for (const char* body : bodies) {
      Reply r = server.post(path, body);
      EXPECT_EQ(r.http, 400) << path << " " << body << " -> " << r.body;
      EXPECT_TRUE(r.json.IsObject()) << path << " " << body;
      EXPECT_EQ(r.text("status"), "failed") << path << " " << body;
      EXPECT_FALSE(r.text("error").empty()) << path << " " << body;
    }
  }
  // Compared once after both loops, so a failure tells that something was stored but not which
  // route did it. Move it into the loop to find the culprit.
  EXPECT_EQ(counts(server, "annie"), before);
}

// Sends hand-made requests that fail before any route reads its body. The cases also pin the order
// of the checks: the GET and the request announcing 99999999 bytes carry no credential, yet answer
// 405 and 413 instead of 401.
TEST(BadInput, CredentialPathMethodAndSizeAreCheckedFirst) {
  TestServer server;
  // The requests written out by hand below announce Content-Length: 17, the exact size of this
  // text (1 + 6 + 1 + 8 + 1). Changing the body means changing those headers as well.
  const std::string body = R"({"game":"orvane"})";
  // Each case pairs the complete request bytes with the expected status. The credential must match
  // in full: one more character at its end is refused like a wrong or empty one. Paths are
  // compared with their case, so the lower-case spelling of a real route is a 404.
  const struct {
    std::string request;
    int http;
  } cases[] = {
      {gameRequest("/Score.svc/Rest/devid", body, "wrongcredential1"), 401},
      {gameRequest("/Score.svc/Rest/devid", body, ""), 401},
      {gameRequest("/Score.svc/Rest/devid", body, std::string(kCredential) + "x"), 401},
      {"POST /Score.svc/Rest/devid HTTP/1.1\r\nHost: x\r\nContent-Length: 17\r\n\r\n" + body, 401},
      {"POST /Score.svc/Rest/devid HTTP/1.1\r\nKelvoraAuth: " + std::string(kCredential) +
           "\r\nHost: x\r\nContent-Length: 17\r\n\r\n" + body,
       401},  // "Basic " missing
      {gameRequest("/Score.svc/Rest/nothing", body, kCredential), 404},
      {gameRequest("/", body, kCredential), 404},
      {gameRequest("/score.svc/rest/devid", body, kCredential), 404},
      {"GET /Score.svc/Rest/devid HTTP/1.1\r\nHost: x\r\n\r\n", 405},
      {gameRequest("/Score.svc/Rest/devid", std::string(64 * 1024 + 1, ' '), kCredential), 413},
      {"POST /Score.svc/Rest/devid HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999\r\n\r\n", 413},
      {"NONSENSE\r\n\r\n", 400},
      {"POST /Score.svc/Rest/devid HTTP/1.1\r\nHost: x\r\nContent-Length: abc\r\n\r\n", 400},
  };
  for (const auto& c : cases) {
    Reply r = server.raw(c.request);
    // Cut to 80 characters because one of the requests carries a body of more than 64 KB, which
    // would bury the failure message.
    EXPECT_EQ(r.http, c.http) << c.request.substr(0, 80);
    EXPECT_EQ(r.text("status"), "failed") << c.request.substr(0, 80);
  }
  EXPECT_TRUE(server.post("/Score.svc/Rest/devid", body).ok()) << "the server still answers";
  // The health route answers without the credential the game's routes ask for.
  EXPECT_EQ(server.raw("GET /health HTTP/1.1\r\nHost: x\r\n\r\n").text("status"), "success");
}

TEST(BadInput, ATokenOfAnotherAccountOrAStaleOneChangesNothing) {
  TestServer server;
  server.createAccount("annie", "secret1");
  server.createAccount("bobby", "secret1");
  // A working token of another account: it shows that the refusal of the activation below comes
  // from the device key and not from the login.
  std::string ann = server.login("annie", "secret1");
  // A device key where a login token belongs, and a token where a device key belongs.
  std::string device = server.registerDevice();
  // The device key is well formed but belongs to no login, so this is 401, a failed login. The
  // activation after it has a valid login and a bad device key, and gets 403.
  EXPECT_EQ(server.post("/users.svc/Rest/credits", R"({"pid":")" + device + R"(","crd":"5","op":1})").http, 401);
  EXPECT_EQ(
      server.post("/Score.svc/Rest/activate", R"({"game":"orvane","did":")" + ann + R"(","pid":")" + ann + R"("})")
          .http,
      403);
  // Bob's revoked token (his password changed) no longer acts for him.
  std::string bob = server.login("bobby", "secret1");
  auto bobAccount = server.store().findAccountByUid("bobby");
  // The password is changed in the store after the login, so the token was good when it was
  // issued. The 401 answers below therefore show that setPassword itself ends existing logins.
  ASSERT_TRUE(server.store().setPassword(bobAccount->id, "x"));
  // Asks to add 5 coins (op 1) instead of taking some, because an accepted request would then
  // leave a balance of 5 for the check below to see.
  EXPECT_EQ(server.post("/users.svc/Rest/credits", R"({"pid":")" + bob + R"(","crd":"5","op":1})").http, 401);
  EXPECT_EQ(server
                .post("/Message.svc/Rest/message",
                      R"({"game":"967390","pid":")" + bob + R"(","message":"hi","type":1,"thid":0})")
                .http,
            401);
  EXPECT_EQ(server.store().findAccountByUid("bobby")->coins, 0);
  EXPECT_EQ(server.store().findAccountByUid("annie")->coins, 0);
  // Looks in the same game the refused message was sent to, where it would appear if it had been
  // stored.
  EXPECT_TRUE(server.store().listMessages("967390", 1, 0, 10).empty());
}

TEST(BadInput, RateLimitsStopAFloodPerClient) {
  // The second number is the burst. With 3, the first three tries reach the login and the next
  // three get 429, which gives the count checked below.
  TestServer server([](config::Settings& s) { s.loginLimit = {6, 3}; });
  // The account does not exist, so these are failed logins, and they use up the allowance all the
  // same.
  const std::string body = R"({"uid":")" + server.enc("nobody") + R"(","pass":")" + server.enc("secret1") + R"("})";
  int refused = 0;
  // The exact count holds as long as the bucket regains nothing during the loop, so keep the loop
  // free of waits and clock changes.
  for (int i = 0; i < 6; ++i) {
    Reply r = server.post("/users.svc/Rest/valid1", body);
    if (r.http == 429) {
      ++refused;
      EXPECT_EQ(r.text("status"), "failed");
    }
  }
  EXPECT_EQ(refused, 3) << "a burst of 3, then refused until the bucket refills";
  EXPECT_TRUE(server.post("/Score.svc/Rest/devid", R"({"game":"orvane"})").ok())
      << "other families are not limited by it";
}

// Uses two servers with the same limit, one that trusts its peer as a proxy and one that does not,
// and compares which address each of them charges for a request.
TEST(BadInput, RateLimitsFollowTheForwardedClientOnlyBehindATrustedProxy) {
  // Builds the request by hand to add the X-Forwarded-For line and returns just the status, which
  // is all that tells a counted request from a refused one.
  auto devkey = [](TestServer& server, const std::string& forwardedFor) {
    const std::string body = R"({"game":"orvane"})";
    return server
        .raw("POST /Score.svc/Rest/devid HTTP/1.1\r\nKelvoraAuth: Basic " + std::string(kCredential) +
             "\r\nX-Forwarded-For: " + forwardedFor + "\r\nContent-Length: " + std::to_string(body.size()) +
             "\r\n\r\n" + body)
        .http;
  };
  TestServer proxied([](config::Settings& s) {
    s.devkeyLimit = {1, 2};
    s.trustedProxies = {"127.0.0.1"};
  });
  EXPECT_EQ(devkey(proxied, "1.1.1.1"), 200);
  EXPECT_EQ(devkey(proxied, "9.9.9.9, 1.1.1.1"), 200) << "only the proxy's own entry counts";
  EXPECT_EQ(devkey(proxied, "1.1.1.1"), 429);
  EXPECT_EQ(devkey(proxied, "2.2.2.2"), 200);

  // Without trusted proxies the header is ignored. All three requests are charged to the real
  // peer, so the third one exceeds the burst of 2 although each names a different address.
  TestServer direct([](config::Settings& s) { s.devkeyLimit = {1, 2}; });
  EXPECT_EQ(devkey(direct, "1.1.1.1"), 200);
  EXPECT_EQ(devkey(direct, "2.2.2.2"), 200);
  EXPECT_EQ(devkey(direct, "3.3.3.3"), 429) << "an untrusted peer cannot pick its own address";
}

// Checks the classification alone: workOf needs nothing but the request target, so no server is
// started. A query string must not change the class, and an unknown path counts as memory work.
TEST(BadInput, EachRouteRunsWhereItsWorkBelongs) {
  using api::Work;
  const struct {
    const char* target;
    Work work;
  } cases[] = {
      {"/users.svc/Rest/valid1", Work::slow},
      {"/users.svc/Rest/account1", Work::slow},
      {"/users.svc/Rest/updateprofile1", Work::slow},
      {"/users.svc/Rest/valid1?x=1", Work::slow},
      {"/users.svc/Rest/password1", Work::slow},
      {"/users.svc/Rest/credits", Work::store},
      {"/Score.svc/Rest/backup", Work::store},
      {"/Score.svc/Rest/score", Work::store},
      {"/Score.svc/Rest/devid", Work::store},
      {"/Score.svc/Rest/myrank", Work::memory},
      {"/Score.svc/Rest/topscores", Work::memory},
      {"/health", Work::memory},
      {"/nowhere", Work::memory},
  };
  for (const auto& c : cases) EXPECT_EQ(api::workOf(c.target), c.work) << c.target;
}

TEST(BadInput, MetricsCountRequestsInPrometheusText) {
  TestServer server;
  server.registerDevice();
  // A body that cannot be parsed still counts as a request of its route: with the registration
  // before it, this makes one 2xx, one 4xx and a total of 2.
  server.post("/Score.svc/Rest/devid", "{");
  Reply metrics = server.raw("GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_EQ(metrics.http, 200);
  // The route label is a short name, not the path. The newline in the searched text ends the
  // number, so a count of 10 or 12 would not pass for 1.
  EXPECT_NE(metrics.body.find("ornaly_requests_total{route=\"devkey\",code=\"2xx\"} 1\n"), std::string::npos)
      << metrics.body.substr(0, 400);
  EXPECT_NE(metrics.body.find("ornaly_requests_total{route=\"devkey\",code=\"4xx\"} 1\n"), std::string::npos);
  EXPECT_NE(metrics.body.find("ornaly_request_seconds_count{route=\"devkey\"} 2\n"), std::string::npos);
  EXPECT_NE(metrics.body.find("# TYPE ornaly_request_seconds histogram"), std::string::npos);
}

}  // namespace
}  // namespace ornaly::testing
