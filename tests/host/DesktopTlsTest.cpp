// The desktop host over https://: the server's certificate must be trusted and
// must name the host in the server URL; otherwise the game gets the empty
// answer of a failed connection.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/platform/NotificationCenter.h"
#include "game/host/GameThread.h"
#include "game/host/JavaInvoke.h"
#include "game/host/jni/HostNatives.h"
#include "game/host/jni/JniText.h"
#include "tests/host/HostTestSupport.h"
#include "tests/host/LoopbackServer.h"

namespace {

const std::vector<std::string> kTrustTestCertificates = {"-Djavax.net.ssl.trustStore=" ORNALY_TLS_DIR "/trust.p12",
                                                         "-Djavax.net.ssl.trustStorePassword=changeit",
                                                         "-Djavax.net.ssl.trustStoreType=PKCS12"};

class DesktopTls : public ::testing::Test {
 protected:
  // A VM whose host talks to https://localhost:PORT, and a TLS server there
  // with the given certificate.
  void start(const char* keyStore, const std::vector<std::string>& trust) {
    int port = LoopbackServer::closedPort();
    REQUIRE_VM(std::string(ORNALY_HOST_JAR) + ":" + ORNALY_TLS_JAR, "https://localhost:" + std::to_string(port), trust);
    jstring path = hostbridge::newJavaString(testEnv(), std::string(ORNALY_TLS_DIR "/") + keyStore);
    callClassStatic("com/kv/oy/test/TlsServer", "start", "(Ljava/lang/String;I)V", path, port);
    engine::NotificationCenter::instance().addObserver(
        this, [this](engine::Ref* object) { responses.push_back(static_cast<engine::TextRef*>(object)->text()); },
        "httpresponse");
  }
  void TearDown() override { engine::NotificationCenter::instance().removeAllObservers(this); }

  // Sends one request and runs frames until its answer was handled.
  void exchange(LogCapture& log) {
    javaInvoke::executeHTTPRequest("coins", "/Score.svc/Rest/coins", "{\"devid\":\"d\"}");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!log.contains("CPP call success: coins") && std::chrono::steady_clock::now() < deadline) {
      hostbridge::pumpHostCallbacks();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  // One request over a refused handshake: the game hears "no connection" (an
  // empty body) and the host log names the handshake's failure.
  void expectHandshakeRefused() {
    LogCapture log;
    exchange(log);
    EXPECT_TRUE(log.contains("CPP call success: coins (0 bytes)"));
    EXPECT_EQ(responses, (std::vector<std::string>{R"({"data":"","command":"coins"})"}));
    EXPECT_NE(readFile(vmDataFolder() + "/host.log").find("request-failed \"coins\" \"SSLHandshakeException\""),
              std::string::npos);
  }

  std::vector<std::string> responses;
};

TEST_F(DesktopTls, TrustedCertificateForTheHostCarriesTheExchange) {
  start("localhost.p12", kTrustTestCertificates);
  if (IsSkipped()) return;
  LogCapture log;
  exchange(log);
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(responses[0], R"({"data":"{\"status\":\"success\",\"over\":\"tls\"}","command":"coins"})");
  std::string request = callClassString("com/kv/oy/test/TlsServer", "lastRequest", "()Ljava/lang/String;");
  EXPECT_EQ(request.rfind("POST /Score.svc/Rest/coins HTTP/1.1\r\nKelvoraAuth: Basic ", 0), 0u) << request;
}

TEST_F(DesktopTls, CertificateForAnotherNameIsRefused) {
  start("othername.p12", kTrustTestCertificates);
  if (IsSkipped()) return;
  expectHandshakeRefused();
}

TEST_F(DesktopTls, UntrustedCertificateIsRefused) {
  start("localhost.p12", {});
  if (IsSkipped()) return;
  expectHandshakeRefused();
}

}  // namespace
