// The ornaly-server program itself: start-up line, durability across kill -9,
// graceful SIGTERM and the operator's commands.
#include "HttpClient.h"
#include "TempDir.h"
#include "server/auth/FieldCipher.h"
#include "server/auth/Secrets.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sqlite3.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>

// Passed to posix_spawn so that the child inherits the test's environment; a later unsetenv in a
// test therefore reaches the servers started after it.
extern char** environ;

namespace ornaly::testing {
namespace {

const std::string kBinary = ORNALY_BINARY_DIR "/server/ornaly-server";
const std::string kCredential = "cHYjB1Hini35LYR8";

// A child process whose standard output the test reads line by line.
class Child {
 public:
  // Starts the server program with its standard output on a pipe; standard error stays the test's
  // own. Failures are not thrown: the members keep -1, line() then returns "" and portOf turns
  // that into 0, which the tests assert on.
  explicit Child(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // The array holds pointers into kBinary and `args`, which must stay alive until posix_spawn
    // returns. The null pointer at the end is how the new program finds the end of its arguments.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(kBinary.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // posix_spawn returns an error number and may leave the pid unset, so a failed start is marked
    // with -1 here.
    if (posix_spawn(&pid_, kBinary.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its copy of the write end: as long as any copy is open, read()
    // would never report the end of output after the child has gone.
    close(out[1]);
    out_ = out[0];
  }
  ~Child() {
    // Ends a child that a failed assertion left running, and reaps it so that no zombie remains.
    // The check also matters for -1, since kill() with that pid addresses every process the user
    // may signal.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }

  // One line of output (without the line feed); "" after 10 s or at the end.
  std::string line() {
    // Reading one byte at a time takes nothing beyond the line feed, so the next call starts at
    // the next line. The ten seconds apply to each byte, not to the line as a whole. An empty line
    // and the end of output both give "".
    std::string text;
    char c;
    pollfd p{out_, POLLIN, 0};
    while (poll(&p, 1, 10000) > 0 && read(out_, &c, 1) == 1) {
      if (c == '\n') return text;
      text += c;
    }
    return text;
  }

  void signal(int number) { kill(pid_, number); }
  // The exit status once the process ends (-1 on a signal or a time-out).
  int wait(int seconds = 10) {
    // Polls every 10 ms, 100 times per second asked for: wait(5) makes up to 500 tries. WNOHANG
    // keeps a hung child from blocking the test.
    for (int i = 0; i < seconds * 100; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // Once reaped, the pid may be given to another process, so it is forgotten before the
        // destructor could signal it.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

// The tests listen on port 0, which lets the system pick a free port, and learn the real one from
// this line. Any other text, including the "" of a server that ended or stayed silent, gives 0, so
// a single port > 0 check covers a failed start.
int portOf(const std::string& listening) {
  const std::string prefix = "listening on 127.0.0.1:";
  if (listening.rfind(prefix, 0) != 0) return 0;
  return std::stoi(listening.substr(prefix.size()));
}

// The password cost is set very low to keep account and login calls quick. The file is written by
// a temporary stream, which is closed at the end of the statement, so the server never finds it
// half written.
std::string config(const TempDir& dir) {
  std::string path = dir.file("server.conf");
  std::ofstream(path) << "credential = " << kCredential << "\npwhash_ops = 1\npwhash_memory_kib = 8\nthreads = 2\n";
  return path;
}

// A body that is not JSON leaves the document null instead of failing here; success() then returns
// false for it.
rapidjson::Document post(int port, const std::string& path, const std::string& body) {
  rapidjson::Document doc;
  doc.Parse(httpExchange(port, gameRequest(path, body, kCredential)).body.c_str());
  return doc;
}

// The order of the checks is needed: rapidjson asserts when HasMember is called on something other
// than an object, or when a key that isn't there is read.
bool success(const rapidjson::Document& doc) {
  return doc.IsObject() && doc.HasMember("status") && doc["status"] == "success";
}

// Enciphers a field to the server whose key sits in its data folder.
std::string sealFor(const TempDir& dir, const std::string& text) {
  // The server must have started on this folder before, because that start makes the key file. The
  // public key is derived from the secret just read, so every call seals to the key now in the
  // folder.
  std::ifstream in(dir.file("data/cipher.key"));
  std::string secret;
  in >> secret;
  auth::FieldCipher server(secret, "");
  auto pub = auth::fromBase64(server.publicKey()).value_or(std::string(32, '\0'));
  return auth::FieldCipher::sealTo(text, reinterpret_cast<const unsigned char*>(pub.data())).value_or("");
}

TEST(Process, WritesAnsweredSuccessSurviveKill9) {
  ASSERT_TRUE(auth::initialise());
  TempDir dir;
  // Both servers of the test get the same arguments and so the same data folder. Each picks its
  // own port, which is why the port is read again after the restart.
  const std::vector<std::string> args = {"--config",    config(dir), "--listen",
                                         "127.0.0.1:0", "--data",    dir.file("data")};
  std::string devid, token;
  const std::string data = "eyJzY29yZSI6MTIzNC4wfQ==";
  {
    Child server(args);
    int port = portOf(server.line());
    ASSERT_GT(port, 0);
    auto key = post(port, "/Score.svc/Rest/devid", R"({"game":"orvane"})");
    ASSERT_TRUE(success(key));
    devid = key["devid"].GetString();
    // One device saves twenty rising scores, 100 to 2000, each waiting for its answer before the
    // next. After the restart the list must therefore hold one entry with "2000"; a lower score
    // would mean that an answered write was lost.
    for (int i = 1; i <= 20; ++i) {
      auto saved = post(port, "/Score.svc/Rest/backup",
                        R"({"game":"orvane","did":")" + devid + R"(","name":"Ann","city":"Oslo","cont":"NO","data":")" +
                            data + R"(","scr":)" + std::to_string(i * 100) + ".0}");
      ASSERT_TRUE(success(saved));
    }
    ASSERT_TRUE(success(post(port, "/users.svc/Rest/account1",
                             R"({"name":"Ann","email":")" + sealFor(dir, "") + R"(","uid":")" + sealFor(dir, "annie") +
                                 R"(","pass":")" + sealFor(dir, "secret1") + R"(","type":1})")));
    auto login = post(port, "/users.svc/Rest/valid1",
                      R"({"uid":")" + sealFor(dir, "annie") + R"(","pass":")" + sealFor(dir, "secret1") + R"("})");
    ASSERT_TRUE(success(login));
    token = login["pid"].GetString();
    ASSERT_TRUE(success(post(port, "/users.svc/Rest/credits", R"({"pid":")" + token + R"(","crd":"7","op":1})")));
    // SIGKILL can't be caught, so the server gets no chance to flush or close anything. Leaving
    // the block then runs ~Child, which waits for the process to be gone before the next server
    // opens the same folder.
    server.signal(SIGKILL);  // right after the last "success"
  }
  Child again(args);
  int port = portOf(again.line());
  ASSERT_GT(port, 0);
  auto top = post(port, "/Score.svc/Rest/topscores",
                  R"({"game":"orvane","report":"all","did":")" + devid + R"(","count":10,"asc":0,"cat":1})");
  ASSERT_TRUE(success(top));
  ASSERT_EQ(top["list"].Size(), 1u);
  EXPECT_STREQ(top["list"][0]["scr"].GetString(), "2000") << "the last answered write, ranked again at start";
  EXPECT_STREQ(top["rank"].GetString(), "1");
  auto coins = post(port, "/users.svc/Rest/coins", R"({"pid":")" + token + R"("})");
  ASSERT_TRUE(success(coins)) << "the login token survived too";
  EXPECT_STREQ(coins["crd"].GetString(), "7");
}

TEST(Process, SigtermStopsGracefullyAndStartUpNeedsACredential) {
  TempDir dir;
  {
    Child server({"--config", config(dir), "--listen", "127.0.0.1:0", "--data", dir.file("data")});
    int port = portOf(server.line());
    ASSERT_GT(port, 0);
    EXPECT_TRUE(success(post(port, "/Score.svc/Rest/devid", R"({"game":"orvane"})")));
    server.signal(SIGTERM);
    EXPECT_EQ(server.wait(), 0);
    EXPECT_EQ(httpExchange(port, "GET /health HTTP/1.1\r\nHost: x\r\n\r\n").status, 0) << "no longer listening";
  }
  std::string bare = dir.file("bare.conf");
  std::ofstream(bare) << "threads = 1\n";
  // Neither the file nor the environment may supply a credential, and the variable has to go
  // before the spawn, as the child gets its copy of the environment then.
  unsetenv("ORNALY_CREDENTIAL");
  Child refused({"--config", bare, "--listen", "127.0.0.1:0", "--data", dir.file("data")});
  // An empty line means that the process ended without announcing a port. Exit status 2 stands for
  // unusable settings here; the tests about a refused data folder expect 1.
  EXPECT_EQ(refused.line(), "");
  EXPECT_EQ(refused.wait(), 2);
  std::string typo = dir.file("typo.conf");
  // The misspelt name is the point of the test; spelt correctly, it would no longer be an unknown
  // setting.
  std::ofstream(typo) << "credentail = x\n";
  Child typoed({"--config", typo});
  EXPECT_EQ(typoed.wait(), 2) << "an unknown setting is refused";
}

TEST(Process, SigtermFinishesARequestInFlight) {
  ASSERT_TRUE(auth::initialise());
  TempDir dir;
  // A password cost high enough that a login is still being answered when
  // the signal arrives.
  std::string path = dir.file("slow.conf");
  std::ofstream(path) << "credential = " << kCredential
                      << "\npwhash_ops = 3\npwhash_memory_kib = 262144\nthreads = 2\n";
  Child server({"--config", path, "--listen", "127.0.0.1:0", "--data", dir.file("data")});
  int port = portOf(server.line());
  ASSERT_GT(port, 0);
  // No account exists in the fresh folder, so the finished login is expected to answer
  // "valid":"no" with status 200; what counts is that a complete answer arrives.
  std::string body = R"({"uid":")" + sealFor(dir, "nobody") + R"(","pass":")" + sealFor(dir, "secret1") + R"("})";
  HttpAnswer answer;
  std::thread login([&] { answer = httpExchange(port, gameRequest("/users.svc/Rest/valid1", body, kCredential)); });
  // Gives the request time to reach the server and start its password work. With 262144 KiB, or
  // 256 MiB, and three passes, that work is meant to outlast the pause; a much cheaper setting
  // would let the login end before the signal.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  server.signal(SIGTERM);
  // `answer` is written by the other thread, so it may be read only after this join.
  login.join();
  EXPECT_EQ(answer.status, 200);
  EXPECT_NE(answer.body.find("\"valid\":\"no\""), std::string::npos) << answer.body;
  EXPECT_EQ(server.wait(), 0);
}

TEST(Process, TheExampleConfigStartsWithNoSetUp) {
  TempDir dir;
  // The example file is used as it stands; only the address and the data folder come from the
  // command line, so the test neither needs a fixed port nor writes outside its own folder.
  Child server({"--config", ORNALY_SOURCE_DIR "/server/ornaly-server.example.conf", "--listen", "127.0.0.1:0", "--data",
                dir.file("data")});
  int port = portOf(server.line());
  ASSERT_GT(port, 0);
  EXPECT_EQ(httpExchange(port, "GET /health HTTP/1.1\r\nHost: x\r\n\r\n").status, 200);
  std::ifstream key(dir.file("data/cipher.key"));
  std::string secret;
  EXPECT_TRUE(key >> secret) << "the cipher key is made on first start";
}

TEST(Process, KeygenPrintsMatchingSettings) {
  Child keygen({"keygen"});
  std::vector<std::string> lines;
  // Stops at the first empty line, which is either the end of output or a blank line; settings
  // printed after a blank line would not be collected.
  for (std::string l = keygen.line(); !l.empty(); l = keygen.line()) lines.push_back(l);
  EXPECT_EQ(keygen.wait(), 0);
  // Matching the name together with " = " keeps a key from matching a longer one that starts the
  // same way. The three added to the key's length skip that separator.
  auto value = [&](const std::string& key) {
    for (const auto& l : lines) {
      if (l.rfind(key + " = ", 0) == 0) return l.substr(key.size() + 3);
    }
    return std::string();
  };
  // Padded Base64 turns 32 bytes into 44 characters, 11 groups of four, and 64 bytes into 88, 22
  // groups of four.
  EXPECT_EQ(value("cipher_secret_key").size(), 44u);
  EXPECT_EQ(value("cipher_game_public_key").size(), 44u);
  EXPECT_EQ(value("modulus").size(), 88u);
  EXPECT_EQ(value("delement").size(), 88u);
}

// Only the permission bits are kept. A path that can't be read gives 0, which equals neither 0600
// nor 0700, so an absent file fails the comparison too.
mode_t modeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

// Starts a server on the data folder and waits for it; the port, or 0 when it
// did not start (then `status` is its exit status).
int start(std::unique_ptr<Child>& server, const TempDir& dir, const std::vector<std::string>& more = {}) {
  std::vector<std::string> args = {"--config", config(dir), "--listen", "127.0.0.1:0", "--data", dir.file("data")};
  args.insert(args.end(), more.begin(), more.end());
  // The new process starts before the assignment destroys the old Child. A caller that reuses the
  // pointer must therefore have stopped the old server first, or the two would meet on one data
  // folder.
  server = std::make_unique<Child>(args);
  return portOf(server->line());
}

TEST(Process, TheDataFolderIsPrivate) {
  TempDir dir;
  std::unique_ptr<Child> server;
  int port = start(server, dir);
  ASSERT_GT(port, 0);
  ASSERT_TRUE(success(post(port, "/Score.svc/Rest/devid", R"({"game":"orvane"})")));
  EXPECT_EQ(modeOf(dir.file("data")), 0700u);
  // The -wal and -shm files belong to an open SQLite database in WAL mode and normally go away
  // when it is closed, so the modes are checked while the server runs and after a request has used
  // the store.
  for (const char* name : {"ornaly.db", "ornaly.db-wal", "ornaly.db-shm", "cipher.key", "store.id", "ornaly.lock"}) {
    EXPECT_EQ(modeOf(dir.file(std::string("data/") + name)), 0600u) << name;
  }
  server->signal(SIGTERM);
  ASSERT_EQ(server->wait(), 0);
  // A folder an earlier version left open is closed at the next start.
  ::chmod(dir.file("data").c_str(), 0755);
  ::chmod(dir.file("data/ornaly.db").c_str(), 0644);
  ASSERT_GT(start(server, dir), 0);
  EXPECT_EQ(modeOf(dir.file("data")), 0700u);
  EXPECT_EQ(modeOf(dir.file("data/ornaly.db")), 0600u);
}

TEST(Process, AStoreThatVanishedOrWasEmptiedIsRefusedUnlessInit) {
  TempDir dir;
  std::unique_ptr<Child> server;
  ASSERT_GT(start(server, dir), 0);
  server->signal(SIGTERM);
  ASSERT_EQ(server->wait(), 0);
  // Each mistake is a lambda without captures, so it fits a plain function pointer and gets the
  // folder as its argument. Both run on a stopped server.
  const struct {
    const char* name;
    void (*mistake)(const TempDir&);
  } mistakes[] = {
      {"deleted",
       [](const TempDir& d) {
         for (const char* f : {"data/ornaly.db", "data/ornaly.db-wal", "data/ornaly.db-shm"})
           std::remove(d.file(f).c_str());
       }},
      {"emptied", [](const TempDir& d) { std::ofstream(d.file("data/ornaly.db"), std::ios::trunc); }},
  };
  // The rounds build on each other: the second empties the store that the first one made with
  // --init. Each round has to end with the server stopped, or the next mistake would hit a
  // database in use.
  for (const auto& m : mistakes) {
    m.mistake(dir);
    EXPECT_EQ(start(server, dir), 0) << m.name;
    EXPECT_EQ(server->wait(), 1) << m.name << ": refused, not started empty";
    ASSERT_GT(start(server, dir, {"--init"}), 0) << m.name << ": --init begins a new store";
    server->signal(SIGTERM);
    ASSERT_EQ(server->wait(), 0);
    // Started without --init this time: the new store must be accepted like any other, so the
    // option is needed once and not at every start.
    ASSERT_GT(start(server, dir), 0) << m.name << ": and that one is the folder's store from then on";
    server->signal(SIGTERM);
    ASSERT_EQ(server->wait(), 0);
  }
}

TEST(Process, ASecondServerOnOneFolderIsRefused) {
  TempDir dir;
  std::unique_ptr<Child> first, second;
  ASSERT_GT(start(first, dir), 0);
  EXPECT_EQ(start(second, dir), 0);
  // The second process has to end by itself with status 1, while the first still holds the folder.
  EXPECT_EQ(second->wait(), 1);
  first->signal(SIGTERM);
  ASSERT_EQ(first->wait(), 0);
  EXPECT_GT(start(second, dir), 0) << "free again once the first has stopped";
}

TEST(Process, AMissingCipherKeyWithAccountsIsRefusedUnlessInit) {
  ASSERT_TRUE(auth::initialise());
  TempDir dir;
  std::unique_ptr<Child> server;
  int port = start(server, dir);
  ASSERT_GT(port, 0);
  // The account is what makes the key irreplaceable: the refusal under test concerns a folder that
  // already holds accounts.
  ASSERT_TRUE(success(post(port, "/users.svc/Rest/account1",
                           R"({"name":"Ann","email":")" + sealFor(dir, "") + R"(","uid":")" + sealFor(dir, "annie") +
                               R"(","pass":")" + sealFor(dir, "secret1") + R"(","type":1})")));
  server->signal(SIGTERM);
  ASSERT_EQ(server->wait(), 0);
  // The old key is read before the file is removed, as it is needed at the end to show that --init
  // made a different one.
  std::ifstream old(dir.file("data/cipher.key"));
  std::string oldKey;
  old >> oldKey;
  std::remove(dir.file("data/cipher.key").c_str());
  EXPECT_EQ(start(server, dir), 0);
  EXPECT_EQ(server->wait(), 1) << "a new key would lock every installed game out";
  // A stream that could not open its file converts to false, so this checks that the refused start
  // wrote no key before it gave up.
  EXPECT_FALSE(std::ifstream(dir.file("data/cipher.key"))) << "and none was made";
  ASSERT_GT(start(server, dir, {"--init"}), 0);
  std::ifstream made(dir.file("data/cipher.key"));
  std::string newKey;
  EXPECT_TRUE(made >> newKey);
  EXPECT_NE(newKey, oldKey);
}

TEST(Process, RelativePathsAreTakenFromTheSettingsFile) {
  TempDir dir;
  std::string path = dir.file("relative.conf");
  std::ofstream(path) << "credential = " << kCredential << "\npwhash_ops = 1\npwhash_memory_kib = 8\nthreads = 2\n"
                      << "data_dir = state\n";
  // Started from another folder: the data folder is still beside the file.
  pid_t pid = ::fork();
  // Child can't change folder between fork and exec, so this test does both by hand. The copy
  // leaves only through exec or _exit, which skips the test program's own clean-up, and statuses 3
  // and 4 tell a failed chdir or exec apart. The `audit` command ends by itself, so the wait below
  // returns.
  if (pid == 0) {
    if (::chdir("/") != 0) ::_exit(3);
    ::execl(kBinary.c_str(), kBinary.c_str(), "--config", path.c_str(), "--listen", "127.0.0.1:0", "audit", nullptr);
    ::_exit(4);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(modeOf(dir.file("state")), 0700u) << "made beside the settings file";
  EXPECT_TRUE(std::ifstream(dir.file("state/ornaly.db")));
}

std::string devidRequest() { return gameRequest("/Score.svc/Rest/devid", R"({"game":"orvane"})", kCredential); }

// A connection to the server that has sent `bytes` and stays open; -1 when
// it could not connect.
int openConnection(int port, const std::string& bytes) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
  // would end the test program. A partial send counts as failure. For empty `bytes` send returns
  // 0, which equals the size, so a silent connection succeeds.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether the server closed the connection within a second (what it sent
// before is read past).
bool closedByServer(int fd) {
  // Makes up to 100 rounds of at most 10 ms each. A result of 0 is an orderly close and a negative
  // one a reset; both mean that the server let go. Data received only leads to the next round.
  char chunk[4096];
  for (int i = 0; i < 100; ++i) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10) <= 0) continue;
    if (::recv(fd, chunk, sizeof chunk, 0) <= 0) return true;
  }
  return false;
}

// A stop closes the connections that wait for a request, however far they
// got into it, and ends every thread: start-then-TERM, again and again, with
// such connections open. Each stop is bounded (a hung stop fails here within
// seconds, and the child is killed).
TEST(Process, SigtermEndsWithIdleAndHalfSentConnectionsOpen) {
  TempDir dir;
  const std::string devid = devidRequest();
  const std::string waiting[] = {
      "",                                 // connected, nothing sent
      devid.substr(0, 20),                // half a head
      devid.substr(0, devid.size() - 5),  // the head and half the body
  };
  // The pause before the signal runs through 0, 90, 180 and 270 ms, five times each over the
  // twenty cycles, so the stop meets the server at different moments of its work.
  for (int cycle = 0; cycle < 20; ++cycle) {
    std::unique_ptr<Child> server;
    int port = start(server, dir);
    ASSERT_GT(port, 0) << "cycle " << cycle;
    std::vector<int> open;
    int kept = openConnection(port, devid);  // answered (before the stop or by it), kept alive
    ASSERT_GE(kept, 0);
    open.push_back(kept);
    for (const auto& bytes : waiting) {
      int fd = openConnection(port, bytes);
      ASSERT_GE(fd, 0);
      open.push_back(fd);
    }
    // Now and then right away, else once a sweep of the connections is due.
    std::this_thread::sleep_for(std::chrono::milliseconds(cycle % 4 * 90));
    // The test keeps its ends open until the process has gone, so the stop can't succeed merely
    // because the clients hung up first.
    server->signal(SIGTERM);
    EXPECT_EQ(server->wait(5), 0) << "cycle " << cycle << ": the stop did not end";
    for (int fd : open) {
      EXPECT_TRUE(closedByServer(fd)) << "cycle " << cycle;
      ::close(fd);
    }
    // One failed cycle is enough; going on could cost another five seconds for every further hung
    // stop.
    if (::testing::Test::HasFailure()) return;
  }
}

// A connection thread held up by the store (here a lock another program
// holds on the database) while the signal comes, and past a sweep of its
// connections: the request is still answered, and then the process ends.
TEST(Process, SigtermEndsAfterAConnectionThreadWasHeldUp) {
  TempDir dir;
  std::unique_ptr<Child> server;
  int port = start(server, dir);
  ASSERT_GT(port, 0);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(dir.file("data/ornaly.db").c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes SQLite's write lock at once. The devid request has to write, so its
  // thread waits inside the store until the ROLLBACK below.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  HttpAnswer answer;
  std::thread request([&] { answer = httpExchange(port, devidRequest()); });
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  server->signal(SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The lock is released only now, some 700 ms after it was taken and 300 ms after the signal, so
  // the request is still waiting when the stop begins.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  request.join();
  EXPECT_EQ(answer.status, 200) << "the request in flight is finished";
  EXPECT_EQ(server->wait(5), 0) << "the stop did not end";
}

}  // namespace
}  // namespace ornaly::testing
