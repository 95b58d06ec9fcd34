// scripts/local-server, the local game server that scripts/run plays against:
// the headless game signs up through it in one run and logs in with the same
// account in the next (the keys made on first use are kept and match on both
// sides), and the script's own promises (private key files, no secret in a
// log, the command's status, a taken port refused clearly).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/host/HostTestSupport.h"

namespace {

struct CommandRun {
  int status = -1;
  std::string output;
};

CommandRun runCommand(const std::string& command) {
  CommandRun run;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  int raw = pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

// The variables a player might have set for another server: the script must
// hand its own values to both sides instead.
constexpr const char* kStrayEnvironment = "ORNALY_CREDENTIAL=stray ORNALY_MODULUS=stray ORNALY_DELEMENT=stray ";

std::string localServer(const std::string& state, const std::string& port) {
  return std::string(kStrayEnvironment) +
         ORNALY_SOURCE_DIR "/scripts/local-server --server " ORNALY_SERVER_EXECUTABLE " --state " + state + " --port " +
         port + " -- ";
}

// The headless game on a fresh device (data folder) against the local server.
CommandRun playAgainstLocalServer(const std::string& state, const std::string& script) {
  std::string folder = privateFolder();
  std::ofstream(folder + "/play.script") << script;
  return runCommand(localServer(state, "0") + ORNALY_EXECUTABLE " --headless --data-dir " + folder +
                    "/data --seed 1 --clock 1767225600 --script " + folder + "/play.script");
}

// From the machine: the trophy opens the leaderboard, whose Login button
// opens the account dialog.
constexpr const char* kOpenAccountDialog =
    "wait 1.5\n"
    "tap 600 817\n"
    "wait 0.5\n"
    "tap 665 182\n"
    "wait 0.5\n";

std::string signUpScript(const std::string& dump) {
  return std::string(kOpenAccountDialog) +
         "tap 290 954\nwait 0.5\n"
         "tap 400 595\ntype Local Player\n"
         "tap 400 665\ntype local1\n"
         "tap 400 735\ntype secret77\n"
         "tap 400 805\ntype local@example.org\n"
         "tap 276 904\nsleep 2\nframes 5\n"
         "dump " +
         dump + "\nquit\n";
}

std::string logInScript(const std::string& dump) {
  return std::string(kOpenAccountDialog) +
         "tap 400 620\ntype local1\n"
         "tap 400 700\ntype secret77\n"
         "tap 250 864\nsleep 2\nframes 5\n"
         "dump " +
         dump + "\nquit\n";
}

// The value of one "key = value" line of the key file.
std::string keyValue(const std::string& keys, const std::string& name) {
  auto at = keys.find(name + " = ");
  if (at == std::string::npos) return {};
  auto start = at + name.size() + 3;
  return keys.substr(start, keys.find('\n', start) - start);
}

mode_t modeOf(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 0777;
}

TEST(LocalServerScript, AnAccountMadeInOneRunLogsInTheNextWithTheKeptKeys) {
  std::string state = privateFolder() + "/state";
  std::string dumps = privateFolder();

  CommandRun signUp = playAgainstLocalServer(state, signUpScript(dumps + "/signup.json"));
  ASSERT_EQ(signUp.status, 0) << signUp.output;
  EXPECT_NE(readFile(dumps + "/signup.json").find("Account created successfully!"), std::string::npos)
      << readFile(dumps + "/signup.json");

  std::string keys = readFile(state + "/keys.conf");
  EXPECT_EQ(modeOf(state + "/keys.conf"), 0600u);
  EXPECT_EQ(modeOf(state + "/server.conf"), 0600u);
  EXPECT_EQ(keyValue(keys, "modulus").size(), 88u) << "the game's key texts were not made";
  EXPECT_EQ(keyValue(keys, "delement").size(), 88u);
  std::string serverLog = readFile(state + "/server.log");
  for (const char* secret : {"credential", "cipher_secret_key", "delement"}) {
    std::string value = keyValue(keys, secret);
    ASSERT_FALSE(value.empty()) << secret;
    EXPECT_EQ(signUp.output.find(value), std::string::npos) << secret << " in the run's output";
    EXPECT_EQ(serverLog.find(value), std::string::npos) << secret << " in the server log";
  }

  CommandRun logIn = playAgainstLocalServer(state, logInScript(dumps + "/login.json"));
  ASSERT_EQ(logIn.status, 0) << logIn.output;
  EXPECT_EQ(readFile(state + "/keys.conf"), keys) << "the keys were made again";
  // Logged in, the leaderboard's Login button becomes Logout.
  EXPECT_NE(readFile(dumps + "/login.json").find("\"Logout\""), std::string::npos) << readFile(dumps + "/login.json");
}

TEST(LocalServerScript, GivesTheCommandItsSettingsAndStatusAndRefusesATakenPort) {
  std::string state = privateFolder() + "/state";
  CommandRun run = runCommand(localServer(state, "0") +
                              "sh -c 'case $ORNALY_SERVER in http://127.0.0.1:*) ;; *) exit 1;; esac; "
                              "test ${#ORNALY_MODULUS} = 88 && test ${#ORNALY_DELEMENT} = 88 && "
                              "test \"$ORNALY_CREDENTIAL\" != stray && exit 7'");
  EXPECT_EQ(run.status, 7) << run.output;

  int taken = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(taken, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(listen(taken, 1), 0);
  ASSERT_EQ(getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length), 0);
  std::string port = std::to_string(ntohs(address.sin_port));
  CommandRun refused = runCommand(localServer(state, port) + "true");
  close(taken);
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(refused.output.find("port " + port + " on 127.0.0.1 is already in use"), std::string::npos)
      << refused.output;
}

}  // namespace
