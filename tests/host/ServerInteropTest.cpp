// The desktop host against the real game server (ornaly-server on an
// ephemeral port of 127.0.0.1, SQLite in a private folder): the wire form,
// the credential and the account cipher all have to agree for these to pass.
#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/platform/NotificationCenter.h"
#include "game/host/GameThread.h"
#include "game/host/JavaInvoke.h"
#include "game/host/jni/HostNatives.h"
#include "game/online/JSONX.h"
#include "tests/host/HostTestSupport.h"
#include "tests/host/KeyTexts.h"

namespace {

// One text serves both sides: it goes into server.conf as the accepted credential and into
// ORNALY_CREDENTIAL for the host.
constexpr const char* kCredential = "aW16WMQwrZ6ddsIu";

// ornaly-server started for one test and stopped (by its process id) after it.
class ServerProcess {
 public:
  // Returns once the child has printed its first line or has exited. On failure nothing is thrown:
  // port_ stays 0, and the fixture's SetUp turns that into a test failure.
  ServerProcess(const Key32& secret, const Key32& gamePublic) {
    std::string folder = privateFolder();
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the fork. Port 0 lets the kernel pick a free port, which the server then reports on
    // its output.
    std::ofstream(folder + "/server.conf") << "listen = 127.0.0.1:0\n"
                                           << "data_dir = " << folder << "\n"
                                           << "credential = " << kCredential << "\n"
                                           << "cipher_secret_key = " << keyText(secret) << "\n"
                                           << "cipher_game_public_key = " << keyText(gamePublic) << "\n"
                                           << "pwhash_ops = 1\npwhash_memory_kib = 8192\n";
    int out[2];
    if (pipe(out) != 0) return;
    // If fork fails, pid_ is -1 and the parent path below still runs: with no writer left on the
    // pipe the read ends at once, and the destructor finds nothing to stop.
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives a test that crashed
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      std::string config = folder + "/server.conf";
      execl(ORNALY_SERVER_EXECUTABLE, ORNALY_SERVER_EXECUTABLE, "--config", config.c_str(), nullptr);
      // Reached when execl fails. _exit ends the child without running the test process's exit
      // handlers or flushing its copied buffers.
      _exit(127);
    }
    // The parent must give up its write end, or fgets would wait forever for an end of file when
    // the child dies before printing.
    close(out[1]);
    // "listening on 127.0.0.1:PORT"
    FILE* lines = fdopen(out[0], "r");
    char line[256];
    if (lines && std::fgets(line, sizeof line, lines)) {
      std::string text = line;
      auto colon = text.rfind(':');
      if (text.rfind("listening on ", 0) == 0 && colon != std::string::npos)
        port_ = std::atoi(text.c_str() + colon + 1);
    }
    if (lines) std::fclose(lines);
  }
  // The guard matters because kill with 0 or -1 addresses a whole group of processes instead of
  // one. waitpid then reaps the child, so no server or zombie is left when the next test starts.
  ~ServerProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// An answer travels from ask through the Java host to the server, returns as an "httpresponse"
// notification, and is stored by the observer in answers under its command word, where ask is
// waiting for it.
class ServerInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(server.port(), 0) << "ornaly-server did not start";
    setenv("ORNALY_CREDENTIAL", kCredential, 1);
    REQUIRE_VM(ORNALY_HOST_JAR, server.url());
    engine::NotificationCenter::instance().addObserver(
        this,
        [this](engine::Ref* object) {
          // The envelope's data member is a string that itself holds JSON, so it is stored as text
          // here and parsed a second time in ask. Envelopes of another shape are dropped, and ask
          // then times out.
          rapidjson::Document envelope;
          envelope.Parse(static_cast<engine::TextRef*>(object)->text().c_str());
          if (envelope.IsObject() && envelope["command"].IsString() && envelope["data"].IsString())
            answers[envelope["command"].GetString()] = envelope["data"].GetString();
        },
        "httpresponse");
  }
  // The observer's lambda holds this fixture's pointer, so it has to go before the fixture is
  // destroyed.
  void TearDown() override { engine::NotificationCenter::instance().removeAllObservers(this); }

  // Sends one request and runs frames until its answer arrives; the answer parsed.
  rapidjson::Document ask(const std::string& command, const std::string& path, const JSONX& body) {
    // The same command may be asked twice in a test. Without this, the second login would return
    // at once with the first one's "yes".
    answers.erase(command);
    javaInvoke::executeHTTPRequest(command, path, body.getJSON());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The observer runs on this thread from within pumpHostCallbacks, so the loop has to keep
    // pumping; merely sleeping would run into the deadline.
    while (!answers.count(command) && std::chrono::steady_clock::now() < deadline) {
      hostbridge::pumpHostCallbacks();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    rapidjson::Document data;
    // After a timeout "null" is parsed, which is not an object: text() then gives "" for every key
    // and the expectation fails without a crash.
    data.Parse(answers.count(command) ? answers[command].c_str() : "null");
    return data;
  }
  static std::string text(const rapidjson::Document& data, const char* key) {
    return data.IsObject() && data.HasMember(key) && data[key].IsString() ? data[key].GetString() : "";
  }
  std::string enc(const std::string& plain) { return javaInvoke::Encrypt(plain, modulus, delement); }

  // Members are built in declaration order: both key pairs must come before the key texts and the
  // server made from them. The server gets its own secret key but just the public half of the
  // game's.
  KeyPair serverKeys = newKeyPair();
  KeyPair gameKeys = newKeyPair();
  std::string modulus = modulusText(serverKeys.publicKey, gameKeys.publicKey);
  std::string delement = delementText(gameKeys);
  ServerProcess server{serverKeys.secretKey, gameKeys.publicKey};
  std::map<std::string, std::string> answers;
};

TEST_F(ServerInterop, DeviceKeyAccountLoginAndProfileThroughTheJavaHost) {
  JSONX device;
  device.add("game", "orvane");
  auto devkey = ask("devkey", "/Score.svc/Rest/devid", device);
  EXPECT_EQ(text(devkey, "status"), "success");
  EXPECT_FALSE(text(devkey, "devid").empty());

  // The emoji takes four bytes in UTF-8 but a surrogate pair in a Java string, and JNI's modified
  // UTF-8 writes it differently again, so a wrong conversion on the way out or back changes the
  // address.
  const std::string mail = "player\xf0\x9f\x98\x80@example.org";
  JSONX account;
  account.add("name", "Ann");
  account.add("email", enc(mail));
  account.add("uid", enc("ann01"));
  account.add("pass", enc("correct horse"));
  account.addInt("type", 1);
  EXPECT_EQ(text(ask("account", "/users.svc/Rest/account1", account), "status"), "success");

  JSONX login;
  login.add("uid", enc("ann01"));
  login.add("pass", enc("correct horse"));
  auto loggedIn = ask("login", "/users.svc/Rest/valid1", login);
  ASSERT_EQ(text(loggedIn, "valid"), "yes");

  // A refused password still brings an answer saying "no", which differs from the "" that a
  // timeout would give.
  JSONX wrong;
  wrong.add("uid", enc("ann01"));
  wrong.add("pass", enc("wrong horse"));
  EXPECT_EQ(text(ask("login", "/users.svc/Rest/valid1", wrong), "valid"), "no");

  JSONX profile;
  profile.add("pid", text(loggedIn, "pid"));
  auto answer = ask("profile", "/users.svc/Rest/profile1", profile);
  EXPECT_EQ(text(answer, "name"), "Ann");
  // The address comes back encrypted, so it passes the cipher in both directions: sealed by the
  // host for the server, then by the server for the game's key.
  EXPECT_EQ(javaInvoke::Decrypt(text(answer, "email"), modulus, delement), mail);
}

}  // namespace
