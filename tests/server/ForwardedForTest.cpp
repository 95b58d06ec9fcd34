// Behind the operator's proxies the client is the right-most X-Forwarded-For
// address that is not a proxy, across every X-Forwarded-For line: whatever a
// client writes itself lands left of it and cannot move its rate limit.
#include "TestServer.h"

#include <gtest/gtest.h>

namespace ornaly::testing {
namespace {

// The X-Forwarded-For header lines a request arrives with, given what the
// client itself wrote and the address the first proxy saw it come from.
struct Form {
  const char* name;
  std::string (*lines)(const std::string& written, const std::string& client);
};

const Form kForms[] = {
    // HAProxy's "option forwardfor" adds a line of its own.
    {"haproxy", [](const std::string& w,
                   const std::string& c) { return "X-Forwarded-For: " + w + "\r\nX-Forwarded-For: " + c + "\r\n"; }},
    // nginx's $proxy_add_x_forwarded_for appends to the client's line.
    {"nginx", [](const std::string& w, const std::string& c) { return "X-Forwarded-For: " + w + ", " + c + "\r\n"; }},
    // Two proxies in a row: the outer one's address is the last entry.
    {"two proxies",
     [](const std::string& w, const std::string& c) {
       return "X-Forwarded-For: " + w + ", " + c + "\r\nX-Forwarded-For: 10.0.0.2\r\n";
     }},
};

int login(TestServer& server, const std::string& headerLines) {
  const std::string body = R"({"uid":")" + server.enc("annie") + R"(","pass":")" + server.enc("wrong-guess") + R"("})";
  return server
      .raw("POST /users.svc/Rest/valid1 HTTP/1.1\r\nKelvoraAuth: Basic " + std::string(kCredential) + "\r\n" +
           headerLines + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body)
      .http;
}

TEST(ForwardedFor, AClientCannotChooseItsAddressBehindAnyProxyForm) {
  for (const auto& form : kForms) {
    TestServer server([](config::Settings& s) {
      s.loginLimit = {1, 10};
      s.trustedProxies = {"127.0.0.1", "10.0.0.2"};
    });
    server.createAccount("annie", "secret1");
    int passed = 0;
    for (int i = 0; i < 30; ++i) {
      // A new made-up address each time, and made-up proxies too.
      std::string written = "7.7." + std::to_string(i) + ".1, 10.0.0.2";
      if (login(server, form.lines(written, "203.0.113.5")) == 200) ++passed;
    }
    EXPECT_EQ(passed, 10) << form.name << ": the burst of one client, whatever it writes";
    EXPECT_EQ(login(server, form.lines("", "198.51.100.7")), 200) << form.name << ": another client has its own limit";
  }
}

TEST(ForwardedFor, AMalformedOrMissingEntryFallsBackToThePeer) {
  TestServer server([](config::Settings& s) {
    s.loginLimit = {1, 2};
    s.trustedProxies = {"127.0.0.1"};
  });
  server.createAccount("annie", "secret1");
  // Both count against the proxy's own address, so the third is refused.
  EXPECT_EQ(login(server, "X-Forwarded-For: 1.1.1.1, \r\n"), 200);
  EXPECT_EQ(login(server, "X-Forwarded-For: " + std::string(80, '9') + "\r\n"), 200);
  EXPECT_EQ(login(server, "X-Forwarded-For: 1.1.1.1,,\r\n"), 429);
  EXPECT_EQ(login(server, "X-Forwarded-For: 2.2.2.2\r\n"), 200) << "a well-formed entry is its own client";
}

}  // namespace
}  // namespace ornaly::testing
