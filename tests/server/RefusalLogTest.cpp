// Refused requests are counted in /metrics and written to the log at most once
// per client a minute, so a client repeating a wrong credential cannot flood it.
#include "TestServer.h"
#include "server/log/OncePerClient.h"
#include "server/log/ServerLog.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace ornaly::testing {
namespace {

TEST(RefusalLog, OneLinePerClientAMinuteAndEveryRefusalCounted) {
  std::mutex mutex;
  std::vector<std::string> lines;
  log::Sink previous = log::setSink([&](std::string_view line) {
    std::lock_guard lock(mutex);
    if (line.find("event=request_refused") != std::string_view::npos) lines.emplace_back(line);
  });
  {
    TestServer server([](config::Settings& s) { s.trustedProxies = {"127.0.0.1"}; });
    server.createAccount("annie", "secret1");
    auto from = [&](const std::string& client, const std::string& path, const std::string& body,
                    const char* credential) {
      return server.raw("POST " + path + " HTTP/1.1\r\nKelvoraAuth: Basic " + credential + "\r\nX-Forwarded-For: " +
                        client + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    };
    for (int i = 0; i < 40; ++i)
      EXPECT_EQ(from("1.1.1.1", "/Score.svc/Rest/devid", R"({"game":"orvane"})", "d3Jvbmc=").http, 401);
    const std::string guess = R"({"uid":")" + server.enc("annie") + R"(","pass":")" + server.enc("nope123") + R"("})";
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(from("1.1.1.1", "/users.svc/Rest/valid1", guess, kCredential).text("valid"), "no");
    EXPECT_EQ(from("2.2.2.2", "/Score.svc/Rest/devid", R"({"game":"orvane"})", "d3Jvbmc=").http, 401);

    Reply metrics = server.raw("GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(metrics.body.find("ornaly_requests_refused_total{route=\"devkey\"} 41\n"), std::string::npos)
        << metrics.body.substr(0, 600);
    EXPECT_NE(metrics.body.find("ornaly_requests_refused_total{route=\"login\"} 10\n"), std::string::npos);
    EXPECT_NE(metrics.body.find("ornaly_refusal_log_lines_held_total 49\n"), std::string::npos);
  }
  log::setSink(previous);
  ASSERT_EQ(lines.size(), 2u) << "one line for each of the two clients";
  EXPECT_NE(lines[0].find("client=1.1.1.1"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("client=2.2.2.2"), std::string::npos) << lines[1];
}

TEST(RefusalLog, AClientIsHeardAgainAfterTheIntervalWithTheCountHeldBack) {
  log::OncePerClient gate(60);
  std::uint64_t held = 99;
  EXPECT_TRUE(gate.admit("a", 100, held));
  EXPECT_EQ(held, 0u);
  for (double t : {100.5, 120.0, 159.9}) EXPECT_FALSE(gate.admit("a", t, held)) << t;
  EXPECT_TRUE(gate.admit("b", 101, held)) << "another client";
  EXPECT_TRUE(gate.admit("a", 160, held));
  EXPECT_EQ(held, 3u);
  EXPECT_EQ(gate.heldTotal(), 3u);
}

}  // namespace
}  // namespace ornaly::testing
