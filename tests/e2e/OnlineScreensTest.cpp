// The online screens end to end: the headless game, its real Java host and a
// real ornaly-server. Each flow checks what the screen shows (the dump's
// texts and colours) and what the server stored.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "tests/e2e/EndToEnd.h"
#include "tests/e2e/Taps.h"

namespace {

using e2e::boxText;
using e2e::query;
using e2e::runGame;
using e2e::ServerProcess;
using e2e::state;
using e2e::texts;

constexpr const char* kRed = "#ff0000";
constexpr const char* kGreen = "#00a000";

// Points on the screens, in design units from the top-left.
// Every wait ends when what it waits for shows in the dump (until), not after a
// guess of how long the server takes.
constexpr const char* kRegistered = "until \"state.rank!=[POST SCORE]\" 10\n";  // the device key came, then its rank
constexpr const char* kOpenLeaderboard = "tap 590 810\nuntil state.screen=LeaderboardScene 10\n";  // the trophy
constexpr const char* kSpin = "tap 670 1100\nwait 1.5\n";
constexpr const char* kTabToday = "tap 230 70\n";
constexpr const char* kTabAllTime = "tap 710 70\n";
constexpr const char* kSubmitLogin = "tap 665 182\nframes 2\n";  // Login / Logout on the submit screen
// A list screen empties the score list before it asks; its rows and the
// player's rank come back.
constexpr const char* kListed = "until state.rows!=0 10\nuntil \"MY RANK: 4\" 10\n";
// An account form clears its message when it sends and shows the answer there.
std::string answered(int form) { return "until state.forms." + std::to_string(form) + ".message!= 10\n"; }
const e2e::taps::Account kAnn{"Ann Player", "annp", "s3cret", "ann@example.com"};

bool contains(const std::vector<std::string>& all, const std::string& text) {
  return std::find(all.begin(), all.end(), text) != all.end();
}

int count(const std::string& store, const std::string& table) {
  auto rows = query(store, "SELECT COUNT(*) FROM " + table);
  return rows.empty() ? -1 : std::stoi(rows[0][0]);
}

class OnlineEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GT(server.port(), 0) << "ornaly-server did not start"; }
  ServerProcess server;
};

TEST_F(OnlineEndToEnd, FirstStartRegistersTheDeviceAndTheMachineShowsItsRank) {
  server.seedPlayer("Ava", "Rome", "IT", 9000);
  server.seedPlayer("Ben", "Lima", "PE", 8000);
  server.seedPlayer("Cai", "Oslo", "NO", 7000);

  auto first = runGame(std::string(kRegistered) + "quit\n", server.url(), &server);
  ASSERT_EQ(first.status, 0) << first.output;
  const std::string devid = first.stored("devid");
  EXPECT_EQ(devid.size(), 32u) << first.output;
  EXPECT_EQ(count(server.store(), "devices"), 4);
  // The registration's backup posted the player's 500 credits.
  EXPECT_EQ(query(server.store(), "SELECT COUNT(*) FROM scores WHERE score = 500")[0][0], "1");

  // The next start knows its key and the machine asks for the rank.
  std::string spins = std::string("until state.screen=gameScene 10\n") + kSpin + kSpin + kRegistered +
                      "dump @DATA@/machine\nquit\n";
  auto second = runGame(spins, server.url(), &server, first.dataFolder);
  ASSERT_EQ(second.status, 0) << second.output;
  auto machine = second.dump("machine");
  EXPECT_EQ(state(machine, "screen"), "gameScene");
  EXPECT_EQ(state(machine, "rank"), "4") << second.output;
  EXPECT_EQ(second.stored("devid"), devid);
  EXPECT_EQ(count(server.store(), "devices"), 4) << "a stored key is not registered again";
}

TEST_F(OnlineEndToEnd, LeaderboardListsFillFromTheServer) {
  server.seedPlayer("Ava", "Rome", "IT", 9000);
  server.seedPlayer("Ben", "Lima", "PE", 8000);
  server.seedPlayer("Cai", "Oslo", "NO", 7000);
  std::string script = std::string(kRegistered) + kOpenLeaderboard + "dump @DATA@/submit\n" + kTabAllTime + kListed +
                       "dump @DATA@/alltime\n" + kTabToday + kListed + "dump @DATA@/today\nquit\n";
  auto run = runGame(script, server.url(), &server);
  ASSERT_EQ(run.status, 0) << run.output;

  auto submit = run.dump("submit");
  EXPECT_EQ(state(submit, "screen"), "LeaderboardScene");
  EXPECT_TRUE(contains(texts(submit, "Label"), "My Score:     500"));

  auto all = run.dump("alltime");
  EXPECT_EQ(state(all, "currentScreen"), "4");
  EXPECT_EQ(state(all, "rows"), "4") << run.output;
  EXPECT_EQ(state(all, "myRank"), "MY RANK: 4");
  EXPECT_EQ(state(all, "listStatus"), "");
  auto labels = texts(all, "Label");
  for (const char* text : {"1.", "9000", "Ava", "Rome / IT", "4.", "500"}) EXPECT_TRUE(contains(labels, text)) << text;
  // The rows come in the server's order, highest score first.
  auto names = query(server.store(), "SELECT name FROM scores ORDER BY score DESC LIMIT 3");
  ASSERT_EQ(names.size(), 3u);
  auto first = std::find(labels.begin(), labels.end(), names[0][0]);
  auto third = std::find(labels.begin(), labels.end(), names[2][0]);
  EXPECT_LT(first, third);

  auto today = run.dump("today");
  EXPECT_EQ(state(today, "currentScreen"), "1");
  // Each list screen empties the shared score list before it asks: the day's four.
  EXPECT_EQ(state(today, "rows"), "4");
  EXPECT_EQ(state(today, "myRank"), "MY RANK: 4");
}

TEST_F(OnlineEndToEnd, SignUpRecoverLoginProfileAndLogout) {
  const std::string script = std::string(kRegistered) + kOpenLeaderboard + kSubmitLogin +
                             // Sign-up form over the login form, sent twice.
                             e2e::taps::signUp(kAnn) + "dump @DATA@/signup\n" + e2e::taps::kSignUpSend + answered(1) +
                             "dump @DATA@/signup-again\n" + e2e::taps::kCloseSignUp +
                             // Password recovery.
                             "tap 460 954\nframes 2\n"
                             "tap 400 640\ntype ann@example.com\n"
                             "tap 276 844\n" +
                             answered(1) +
                             "dump @DATA@/recovered\n"
                             "tap 475 844\nframes 2\n" +
                             // A wrong password, then the profile with the right one.
                             e2e::taps::logIn({kAnn.name, kAnn.uid, "wrong", kAnn.email}) + answered(0) +
                             "dump @DATA@/wrong\n"
                             "tap 400 700\nkey backspace\nkey backspace\nkey backspace\nkey backspace\nkey backspace\n"
                             "type s3cret\n"
                             "tap 590 864\nuntil state.forms.1.action=5 10\nuntil \"Ann Player\" 10\ndump "
                             "@DATA@/profile\n"
                             "tap 400 625\ntype Bergen\n"
                             "tap 276 899\n" +
                             answered(1) +
                             "dump @DATA@/modified\n"
                             "tap 475 899\nframes 2\n"
                             // The plain login closes the form; then log out.
                             "tap 250 864\nuntil Logout 10\ndump @DATA@/loggedin\n" +
                             kSubmitLogin + "dump @DATA@/loggedout\nquit\n";
  auto run = runGame(script, server.url(), &server);
  ASSERT_EQ(run.status, 0) << run.output;

  auto signup = run.dump("signup");
  EXPECT_EQ(state(signup, "forms.1.message"), "Account created successfully!") << run.output;
  EXPECT_EQ(state(signup, "forms.1.messageColor"), kGreen);
  auto again = run.dump("signup-again");
  EXPECT_EQ(state(again, "forms.1.message").rfind("Error - ", 0), 0u) << state(again, "forms.1.message");
  EXPECT_EQ(state(again, "forms.1.messageColor"), kRed);
  auto account = query(server.store(), "SELECT uid, name, email FROM accounts");
  ASSERT_EQ(account.size(), 1u);
  EXPECT_EQ(account[0], (std::vector<std::string>{"annp", "Ann Player", "ann@example.com"}));

  auto recovered = run.dump("recovered");
  EXPECT_EQ(state(recovered, "forms.1.message"), "Password has been send to the registered email id");
  EXPECT_EQ(state(recovered, "forms.1.messageColor"), kGreen);
  auto outbox = query(server.store(), "SELECT recipient, body FROM outbox");
  ASSERT_EQ(outbox.size(), 1u);
  EXPECT_EQ(outbox[0][0], "ann@example.com");
  EXPECT_NE(outbox[0][1].find("reset"), std::string::npos) << outbox[0][1];

  auto wrong = run.dump("wrong");
  EXPECT_EQ(state(wrong, "forms.0.message"), "User name or Password incorrect!");
  EXPECT_EQ(state(wrong, "forms.0.messageColor"), kRed);

  auto profile = run.dump("profile");
  EXPECT_EQ(state(profile, "forms.1.action"), "5") << run.output;
  EXPECT_EQ(boxText(profile, "Enter Display Name"), "Ann Player");
  EXPECT_EQ(boxText(profile, "Enter Emailid"), "ann@example.com");
  EXPECT_EQ(boxText(profile, "Enter Password"), "") << "no password comes back";
  auto modified = run.dump("modified");
  EXPECT_EQ(state(modified, "forms.1.message"), "Updated successfully!");
  EXPECT_EQ(query(server.store(), "SELECT city FROM accounts")[0][0], "Bergen");

  auto loggedin = run.dump("loggedin");
  EXPECT_EQ(state(loggedin, "dialog"), "");
  EXPECT_TRUE(contains(texts(loggedin, "Label"), "Logout"));
  EXPECT_EQ(count(server.store(), "tokens"), 2) << "the profile's login and the plain login";
  auto loggedout = run.dump("loggedout");
  EXPECT_TRUE(contains(texts(loggedout, "Label"), "Login"));
  EXPECT_EQ(run.stored("uid"), "annp");
  EXPECT_EQ(run.stored("pid"), "");
}

// A port on 127.0.0.1 that nothing listens on.
int closedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

TEST(OnlineUnreachable, EveryScreenShowsItsConnectionErrorAndTheGameGoesOn) {
  // A server for its cipher keys only: the game is sent elsewhere.
  ServerProcess keys;
  const std::string url = "http://127.0.0.1:" + std::to_string(closedPort());
  const std::string script = std::string("until state.screen=gameScene 10\ndump @DATA@/machine\n") + kOpenLeaderboard +
                             "until state.status!= 10\ndump @DATA@/submit\n" + kTabToday +
                             "until \"state.listStatus!=Loading info...\" 10\ndump @DATA@/today\n" +
                             "tap 70 70\nframes 2\n" + kSubmitLogin + e2e::taps::logIn({"", "annp", "pw", ""}) +
                             answered(0) +
                             "dump @DATA@/login\n"
                             "tap 420 864\nframes 2\n"
                             "tap 655 1067\nframes 5\ndump @DATA@/back\nquit\n";
  auto run = runGame(script, url, &keys);
  ASSERT_EQ(run.status, 0) << run.output;
  auto machine = run.dump("machine");
  EXPECT_EQ(state(machine, "screen"), "gameScene");
  EXPECT_EQ(run.stored("devid"), "");

  auto submit = run.dump("submit");
  EXPECT_EQ(state(submit, "status"), "Error! unable to connect") << run.output;
  EXPECT_EQ(state(submit, "statusColor"), kRed);
  auto today = run.dump("today");
  EXPECT_EQ(state(today, "listStatus"), "Error! unable to connect");
  EXPECT_EQ(state(today, "listStatusColor"), kRed);
  auto login = run.dump("login");
  EXPECT_EQ(state(login, "forms.0.message"), "Error! unable to connect");
  EXPECT_EQ(state(login, "forms.0.messageColor"), kRed);
  auto back = run.dump("back");
  EXPECT_EQ(state(back, "screen"), "gameScene");
}

}  // namespace
