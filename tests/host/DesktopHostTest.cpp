// The desktop host (ornaly-host.jar) in a real VM: the network exchange, the
// cipher against libsodium, consent, the data folder and the host log.
#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "desktop/JvmLauncher.h"
#include "engine/platform/NotificationCenter.h"
#include "game/host/GameThread.h"
#include "game/host/JavaInvoke.h"
#include "game/host/jni/HostNatives.h"
#include "server/auth/FieldCipher.h"
#include "tests/host/HostTestSupport.h"
#include "tests/host/KeyTexts.h"
#include "tests/host/LoopbackServer.h"

namespace {

// Sent unchanged after "Basic " in the request header, which the first test compares byte for
// byte.
constexpr const char* kCredential = "QUJDREVGR0hJSktM";

// Runs frames (the per-frame pump) until done() or 5 s pass.
bool pumpUntil(const std::function<bool()>& done) {
  // Host answers are delivered by the pump on the calling thread, so a test has to keep pumping
  // while it waits. The condition is checked after each pump, and the steady clock keeps the limit
  // unaffected by changes to the system time.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    hostbridge::pumpHostCallbacks();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// Collects the host's answers for one case. Tests call start() themselves because each needs its
// own server address or credential, and they check IsSkipped() right after it, since leaving
// start() early does not leave the test body. Both observers are registered under this fixture, so
// the one removal in TearDown() covers them before the vectors they fill are destroyed.
class DesktopHost : public ::testing::Test {
 protected:
  // Each case starts its VM with a host that talks to `server`.
  void start(const std::string& serverUrl, const char* credential = kCredential) {
    // Set before the VM starts, and with overwriting on, so that a value left by an earlier case
    // does not carry over.
    setenv("ORNALY_CREDENTIAL", credential, 1);
    REQUIRE_VM(ORNALY_HOST_JAR, serverUrl);
    engine::NotificationCenter::instance().addObserver(
        this,
        [this](engine::Ref* object) {
          responses.push_back(static_cast<engine::TextRef*>(object)->text());
          // The delivering thread is kept with each response so that a test can check it is the
          // game's own.
          threads.push_back(std::this_thread::get_id());
        },
        "httpresponse");
  }
  void TearDown() override { engine::NotificationCenter::instance().removeAllObservers(this); }

  // Asks for the network status; the host posts one "networkconnection" answer.
  void expectNetworkStatus(const std::string& answer) {
    // The observer is in place before the question is asked, so the answer cannot slip past it.
    engine::NotificationCenter::instance().addObserver(
        this, [this](engine::Ref* object) { networkAnswers.push_back(static_cast<engine::TextRef*>(object)->text()); },
        "networkconnection");
    EXPECT_TRUE(javaInvoke::getNetworkStatus());
    ASSERT_TRUE(pumpUntil([this] { return !networkAnswers.empty(); }));
    // Comparing the whole vector also catches a second answer delivered by the same pump.
    EXPECT_EQ(networkAnswers, (std::vector<std::string>{answer}));
  }

  std::vector<std::string> responses;
  std::vector<std::thread::id> threads;
  std::vector<std::string> networkAnswers;
};

TEST_F(DesktopHost, SendsTheWireFormAndAnswersOnTheGameThread) {
  LoopbackServer server(LoopbackServer::okResponse(R"({"status":"success","devid":"d1"})"));
  start(server.url());
  if (IsSkipped()) return;
  // The line break between the tokens is dropped on the wire while the space inside the string
  // stays, so 15 bytes go in and the expected Content-Length is 14.
  javaInvoke::executeHTTPRequest("devkey", "/Score.svc/Rest/devid", "{\"game\":\n\"a b\"}");
  EXPECT_EQ(server.request(1), "POST /Score.svc/Rest/devid HTTP/1.1\r\nKelvoraAuth: Basic " + std::string(kCredential) +
                                   "\r\nContent-Type: application/json\r\nHost: 127.0.0.1:" +
                                   std::to_string(server.port()) + "\r\nContent-Length: 14\r\n\r\n{\"game\":\"a b\"}");
  // Nothing pumps during this pause, so a response posted straight from another thread would
  // already be in the vector.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(responses.empty()) << "delivered before the game thread asked";
  ASSERT_TRUE(pumpUntil([&] { return !responses.empty(); }));
  // The server's body travels as a string inside the envelope, not as nested JSON, hence the
  // escaped quotes.
  EXPECT_EQ(responses[0], R"({"data":"{\"status\":\"success\",\"devid\":\"d1\"}","command":"devkey"})");
  EXPECT_EQ(threads[0], std::this_thread::get_id());
}

TEST_F(DesktopHost, ManyRequestsAtOnceEachComeBackWithItsCommandWord) {
  LoopbackServer server(LoopbackServer::okResponse(R"({"status":"success"})"));
  start(server.url());
  if (IsSkipped()) return;
  constexpr int kRequests = 12;
  for (int i = 0; i < kRequests; ++i) javaInvoke::executeHTTPRequest("cmd" + std::to_string(i), "/p", "{}");
  ASSERT_TRUE(pumpUntil([&] { return responses.size() == kRequests; }));
  // Answers may come back in any order. The set drops repeats, so twelve entries mean that no
  // command word was lost or delivered twice.
  std::set<std::string> commands;
  for (const auto& envelope : responses) {
    rapidjson::Document parsed;
    parsed.Parse(envelope.c_str());
    commands.insert(parsed["command"].GetString());
  }
  EXPECT_EQ(commands.size(), static_cast<size_t>(kRequests));
  EXPECT_EQ(server.requestCount(), static_cast<size_t>(kRequests));
}

TEST_F(DesktopHost, ChunkedAnswersAndTextsBeyondTheBasicPlaneArriveWhole) {
  // The middle chunk holds a four-byte and a two-byte UTF-8 character, so the pieces have to be
  // joined without harm to either.
  LoopbackServer server(LoopbackServer::chunkedResponse({"{\"name\":\"", "\xf0\x9f\x98\x80\xc3\xa9", "\"}"}));
  start(server.url());
  if (IsSkipped()) return;
  javaInvoke::executeHTTPRequest("profile", "/users.svc/Rest/profile", "{\"name\":\"\xf0\x9f\x98\x80\"}");
  // The length counts UTF-8 bytes: eleven for the JSON around the character and four for the
  // character itself, 15 in all. Counting UTF-16 units would give 13.
  EXPECT_NE(server.request(1).find("Content-Length: 15\r\n\r\n{\"name\":\"\xf0\x9f\x98\x80\"}"), std::string::npos);
  ASSERT_TRUE(pumpUntil([&] { return !responses.empty(); }));
  EXPECT_EQ(responses[0], "{\"data\":\"{\\\"name\\\":\\\"\xf0\x9f\x98\x80\xc3\xa9\\\"}\",\"command\":\"profile\"}");
}

TEST_F(DesktopHost, UnreachableServerAnswersWithAnEmptyBody) {
  start("http://127.0.0.1:" + std::to_string(LoopbackServer::closedPort()));
  if (IsSkipped()) return;
  LogCapture log;
  javaInvoke::executeHTTPRequest("myrank", "/Score.svc/Rest/rank", "{}");
  ASSERT_TRUE(pumpUntil([&] { return log.contains("CPP call success: myrank (0 bytes)"); }));
  EXPECT_EQ(responses, (std::vector<std::string>{R"({"data":"","command":"myrank"})"}));
  // The envelope has no field for an error, so the reason for the empty body is looked up in the
  // host's log.
  EXPECT_NE(readFile(vmDataFolder() + "/host.log").find("request-failed \"myrank\""), std::string::npos);
}

TEST_F(DesktopHost, MalformedAnswersGiveTheEmptyBodyAndOtherFramingsWork) {
  LoopbackServer server("");
  start(server.url());
  if (IsSkipped()) return;
  struct Case {
    const char* name;
    std::string response;
    std::string body;  // what the game receives; empty: the connection failed
  };
  // The first seven answers break the framing in different ways: "short" delivers 5 of 50 promised
  // bytes, and "zz" is not a hexadecimal chunk size. The last two are valid: without a length the
  // body runs until the connection closes, and a 500 status does not discard it.
  const std::vector<Case> cases = {
      {"not HTTP", "garbage\r\n\r\n{}", ""},
      {"truncated body", "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nshort", ""},
      {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n{}", ""},
      {"oversized length", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n{}", ""},
      {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n0\r\n\r\n", ""},
      {"closed in the headers", "HTTP/1.1 200 OK\r\nContent-Le", ""},
      {"nothing at all", "", ""},
      {"body to the end of the stream", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n{\"a\":1}", "{\"a\":1}"},
      {"error status keeps its body", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 2\r\n\r\n{}", "{}"},
  };
  for (const auto& c : cases) {
    server.setResponse(c.response);
    // A new capture for each case keeps the wait below from being satisfied by the line of the
    // case before.
    LogCapture log;
    javaInvoke::executeHTTPRequest("case", "/p", "{}");
    std::string line = "CPP call success: case (" + std::to_string(c.body.size()) + " bytes)";
    // The wait matches the line without its byte count, so a wrong size fails at the next check
    // instead of running into the timeout. For {"a":1} the count is 7.
    EXPECT_TRUE(pumpUntil([&] { return log.contains("CPP call success: case"); })) << c.name;
    EXPECT_TRUE(log.contains(line)) << c.name;
  }
}

TEST_F(DesktopHost, NetworkStatusAnswersWhetherTheServerIsReachable) {
  LoopbackServer server(LoopbackServer::okResponse("{}"));
  start(server.url());
  if (IsSkipped()) return;
  expectNetworkStatus("1");
}

TEST_F(DesktopHost, NetworkStatusOfAnUnreachableServerIsZero) {
  start("http://127.0.0.1:" + std::to_string(LoopbackServer::closedPort()));
  if (IsSkipped()) return;
  expectNetworkStatus("0");
}

TEST_F(DesktopHost, PathsThatCouldForgeHeadersAreRefused) {
  LoopbackServer server(LoopbackServer::okResponse("{}"));
  start(server.url());
  if (IsSkipped()) return;
  LogCapture log;
  // Written out as it stands, this path would end the request line early and add a header of its
  // own. The game still gets an answer, an empty one, and the server must not see a request at
  // all.
  javaInvoke::executeHTTPRequest("evil", "/x HTTP/1.1\r\nX-Injected: 1\r\n", "{}");
  ASSERT_TRUE(pumpUntil([&] { return log.contains("CPP call success: evil (0 bytes)"); }));
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(DesktopHost, ACredentialThatCouldForgeHeadersIsRefused) {
  LoopbackServer server(LoopbackServer::okResponse("{}"));
  start(server.url(), "abc\r\nX-Injected: 1");
  if (IsSkipped()) return;
  LogCapture log;
  javaInvoke::executeHTTPRequest("devkey", "/Score.svc/Rest/devid", "{}");
  ASSERT_TRUE(pumpUntil([&] { return log.contains("CPP call success: devkey (0 bytes)"); }));
  EXPECT_EQ(server.requestCount(), 0u);
  // An empty answer alone would look the same as a failed connection; the log entry shows that the
  // setting was the cause.
  EXPECT_NE(readFile(vmDataFolder() + "/host.log").find("bad credential setting"), std::string::npos);
}

TEST_F(DesktopHost, ConsentStartsUnansweredAndThePageSwitchesIt) {
  start("");
  if (IsSkipped()) return;
  // Each ShowConsent() below changes the stored answer: "0" before any, then "1", then "2", which
  // the file holds with a line end.
  EXPECT_EQ(javaInvoke::QueryConsent(), "0");
  javaInvoke::ShowConsent();
  EXPECT_EQ(javaInvoke::QueryConsent(), "1");
  javaInvoke::ShowConsent();
  EXPECT_EQ(javaInvoke::QueryConsent(), "2");
  EXPECT_EQ(readFile(vmDataFolder() + "/host-consent"), "2\n");
  // The expected path is resolved first, because a temporary folder can lie behind a symbolic
  // link.
  EXPECT_EQ(javaInvoke::getFileDir(), std::filesystem::weakly_canonical(vmDataFolder()).string());
}

TEST_F(DesktopHost, StandInsRecordWhatWasAskedOneLineEach) {
  start("");
  if (IsSkipped()) return;
  javaInvoke::showAppDownload("com.kv.other\n2020-01-01 forged; rm -rf /", 1);
  javaInvoke::showAds(1);
  javaInvoke::showLeaderBoard("1500", 4);
  javaInvoke::updateTopScore("1500", 1);
  std::string log = readFile(vmDataFolder() + "/host.log");
  EXPECT_NE(log.find("showAppDownload \"com.kv.other\\u000a2020-01-01 forged; rm -rf /\" \"1\"\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("showAds \"1\"\n"), std::string::npos);
  // The word is spelled as the host logs it and has to match that spelling.
  EXPECT_NE(log.find("showLearboard \"1500\" \"4\"\n"), std::string::npos);
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4);
}

// The host's files in the data folder are the player's alone, as the store's
// are: made 0600 under the widest umask, and narrowed when an earlier
// version left them 0644.
TEST_F(DesktopHost, TheHostsFilesAreTheOwnersAlone) {
  start("");
  if (IsSkipped()) return;
  // With no umask bits set, nothing but the host's own choice of mode can narrow a new file. The
  // umask belongs to the whole process, so it is put back at the end.
  const mode_t previous = umask(0);
  auto modeOf = [](const std::string& path) {
    return static_cast<unsigned>(std::filesystem::status(path).permissions() & std::filesystem::perms::all);
  };
  const std::string log = vmDataFolder() + "/host.log";
  const std::string consent = vmDataFolder() + "/host-consent";
  // The first pass starts without the files and tests how they are created; the second starts with
  // existing ones and tests that writing to them narrows their mode.
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "left 0644 by an earlier version" : "made new");
    for (const std::string& file : {log, consent}) {
      std::filesystem::remove(file);
      if (earlier) {
        std::ofstream(file) << "1\n";
        // Under the cleared umask the stream would leave the file at 0666, so the older mode is
        // set explicitly.
        chmod(file.c_str(), 0644);
      }
    }
    javaInvoke::showFB();
    javaInvoke::ShowConsent();
    EXPECT_NE(readFile(log).find("showFB"), std::string::npos);
    EXPECT_EQ(modeOf(log), 0600u);
    EXPECT_EQ(modeOf(consent), 0600u);
    EXPECT_NE(javaInvoke::QueryConsent(), "0") << "the answer is still stored";
  }
  // The checks above are EXPECT, not ASSERT, so a failed one still lets the test get here.
  umask(previous);
}

// The game server's own cipher (libsodium) on the other side.
TEST_F(DesktopHost, HostLogMovesAsideWhenLarge) {
  start("");
  if (IsSkipped()) return;
  std::string log = vmDataFolder() + "/host.log";
  // 1,100,000 characters and a line end make the 1,100,001 bytes expected in the file moved aside.
  std::ofstream(log) << std::string(1100000, 'x') << "\n";
  // The next entry triggers the move: the old text goes to host.log.1 whole, and the new log holds
  // this one line.
  javaInvoke::showFB();
  EXPECT_EQ(std::filesystem::file_size(log + ".1"), 1100001u);
  std::string fresh = readFile(log);
  EXPECT_NE(fresh.find("showFB"), std::string::npos);
  EXPECT_EQ(std::count(fresh.begin(), fresh.end(), '\n'), 1);
}

// Sets the host's cipher against the server's with new key pairs for each test. The host gets
// modulus, built from both public keys, and delement, built from the game's pair; the server side
// holds its own secret key and the game's public key, so it can open what the game sends and seal
// replies to it. The key pairs must stay declared before server, whose initializer reads them.
class Cipher : public DesktopHost {
 protected:
  void SetUp() override {
    start("");
    modulus = modulusText(serverKeys.publicKey, gameKeys.publicKey);
    delement = delementText(gameKeys);
  }
  KeyPair serverKeys = newKeyPair();
  KeyPair gameKeys = newKeyPair();
  ornaly::auth::FieldCipher server{keyText(serverKeys.secretKey), keyText(gameKeys.publicKey)};
  std::string modulus, delement;
};

TEST_F(Cipher, KeyTextsAre88Characters) {
  // Two 32-byte keys are 64 bytes, which base64 writes as 22 groups of four characters, padding
  // included.
  EXPECT_EQ(modulus.size(), 88u);
  EXPECT_EQ(delement.size(), 88u);
  EXPECT_TRUE(server.ready() && server.canSeal());
}

TEST_F(Cipher, ServerOpensWhatTheHostSealed) {
  ornaly::auth::FieldCipher gameSide{keyText(gameKeys.secretKey), ""};
  for (std::string plain :
       {std::string("player@example.org"), std::string("p\xc3\xa4ss \xf0\x9f\x98\x80"), std::string()}) {
    std::string sealed = javaInvoke::Encrypt(plain, modulus, delement);
    // Even the empty text gives a non-empty sealed one, so an empty result from Encrypt() means
    // failure.
    ASSERT_FALSE(sealed.empty());
    EXPECT_EQ(server.open(sealed), plain);
    EXPECT_EQ(gameSide.open(sealed), std::nullopt);  // sealed to the server only
  }
  // Sealing the same text twice must give different results, so equal fields cannot be recognised
  // by their sealed form.
  EXPECT_NE(javaInvoke::Encrypt("same", modulus, delement), javaInvoke::Encrypt("same", modulus, delement));
}

TEST_F(Cipher, HostOpensWhatTheServerSealed) {
  EXPECT_EQ(javaInvoke::Decrypt(server.seal("mail@example.org \xf0\x9f\x98\x80"), modulus, delement),
            "mail@example.org \xf0\x9f\x98\x80");
  EXPECT_EQ(javaInvoke::Decrypt(server.seal(""), modulus, delement), "");
}

TEST_F(Cipher, ForgedTextsAndBadKeysGiveTheEmptyText) {
  std::string sealed = server.seal("secret");
  // This shows that the text opens with these keys, so each empty result from it below is due to
  // the one thing changed.
  ASSERT_EQ(javaInvoke::Decrypt(sealed, modulus, delement), "secret");
  std::string tampered = sealed;
  // The replacement is another base64 letter and differs from the one there, so the text still
  // decodes and the change has to be caught by the cipher's own check.
  tampered[60] = tampered[60] == 'A' ? 'B' : 'A';
  EXPECT_EQ(javaInvoke::Decrypt(tampered, modulus, delement), "");
  // Forty base64 characters hold 30 bytes, too few even for one 32-byte key.
  EXPECT_EQ(javaInvoke::Decrypt(sealed.substr(0, 40), modulus, delement), "");
  EXPECT_EQ(
      javaInvoke::Decrypt(*ornaly::auth::FieldCipher::sealTo("secret", serverKeys.publicKey.data()), modulus, delement),
      "");
  EXPECT_EQ(javaInvoke::Decrypt("not base64 at all!", modulus, delement), "");
  EXPECT_EQ(javaInvoke::Decrypt("", modulus, delement), "");
  EXPECT_EQ(javaInvoke::Encrypt("x", "short", delement), "");
  EXPECT_EQ(javaInvoke::Encrypt("x", "", ""), "");
  // A secret key that does not match its public half is refused.
  KeyPair other = newKeyPair();
  KeyPair mixed{gameKeys.publicKey, other.secretKey};
  EXPECT_EQ(javaInvoke::Decrypt(sealed, modulus, delementText(mixed)), "");
}

// The deployment key tool's lines, as an operator would paste them.
std::map<std::string, std::string> hostKeysLines(const std::string& arguments) {
  // Error output is merged into the pipe so that it is read too; lines without " = " are then
  // passed over.
  std::string command = std::string(desktop::defaultJavaHome()) +
                        "/bin/java -cp " ORNALY_HOST_JAR " com.kv.oy.HostKeys " + arguments + " 2>&1";
  std::map<std::string, std::string> lines;
  FILE* pipe = popen(command.c_str(), "r");
  char line[512];
  while (pipe && std::fgets(line, sizeof line, pipe)) {
    std::string text = line;
    auto equals = text.find(" = ");
    if (equals != std::string::npos)
      lines[text.substr(0, equals)] = text.substr(equals + 3, text.find('\n') - equals - 3);
  }
  if (pipe) pclose(pipe);
  return lines;
}

TEST_F(Cipher, KeyToolMakesMatchingServerAndGameSettings) {
  // The first pass lets the tool make all the keys; the second gives it an existing server secret,
  // which has to come back unchanged.
  for (const std::string& arguments : {std::string(), "--server-secret " + keyText(serverKeys.secretKey)}) {
    auto lines = hostKeysLines(arguments);
    // This stops the case before the lookups below, where a missing name would quietly read as an
    // empty string. It also reports a tool that could not be started.
    ASSERT_EQ(lines.size(), 4u) << arguments;
    if (!arguments.empty()) {
      EXPECT_EQ(lines["cipher_secret_key"], keyText(serverKeys.secretKey));
    }
    EXPECT_EQ(lines["modulus"].size(), 88u);
    EXPECT_EQ(lines["delement"].size(), 88u);
    // The tool's server settings go into the server's cipher and its other two lines to the host,
    // so a round trip in both directions shows that the four belong together.
    ornaly::auth::FieldCipher deployed{lines["cipher_secret_key"], lines["cipher_game_public_key"]};
    ASSERT_TRUE(deployed.ready() && deployed.canSeal());
    EXPECT_EQ(deployed.open(javaInvoke::Encrypt("ann01", lines["modulus"], lines["delement"])), "ann01");
    EXPECT_EQ(javaInvoke::Decrypt(deployed.seal("a@b.c"), lines["modulus"], lines["delement"]), "a@b.c");
  }
}

TEST_F(Cipher, LowOrderServerKeyIsRefused) {
  Key32 zero{};  // u = 0 makes every shared secret zero
  // Only the server's half of the modulus is replaced; the game's own keys are those that work in
  // the other tests.
  EXPECT_EQ(javaInvoke::Encrypt("x", modulusText(zero, gameKeys.publicKey), delement), "");
}

}  // namespace
