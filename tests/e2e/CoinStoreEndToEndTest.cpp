// The coin store end to end: the headless game, its Java host and a real
// ornaly-server holding the account's coins.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/e2e/EndToEnd.h"
#include "tests/e2e/Shots.h"
#include "tests/e2e/Taps.h"

namespace {

using e2e::closedPort;
using e2e::query;
using e2e::runGame;
using e2e::ServerProcess;
using e2e::state;
using e2e::texts;
using e2e::taps::kAmount;
using e2e::taps::kCashIn;
using e2e::taps::kCashOut;
using e2e::taps::kOpenCoinStore;
using e2e::taps::kStoreClose;
using e2e::taps::kStoreLogin;

// Waits end when the answer shows (until), not after a guess of the server's speed.
constexpr const char* kRegistered = "until \"state.rank!=[POST SCORE]\" 10\n";  // the device key came, then its rank
// Five presses cover the four digits of the 2500 and 2000 typed in this test. A longer amount
// would need more, or its first digits would stay in front of the next one.
constexpr const char* kClearAmount = "key backspace\nkey backspace\nkey backspace\nkey backspace\nkey backspace\n";
// Signed up and logged in from the store, which then fetches the coins.
const std::string kSignUpAndLogin = e2e::taps::signUpAndLogIn({"Ann Player", "annp", "s3cret", "ann@example.com"}) +
                                    "until \"Successfully fetched coins!\" 10\n";

bool contains(const std::vector<std::string>& all, const std::string& text) {
  // Matches a whole label, not a part of it: "Total Coins: 2" is not found in "Total Coins: 20".
  return std::find(all.begin(), all.end(), text) != all.end();
}

// Expects the store to hold exactly one account. With none or several it returns a text that
// equals no coin count, so the comparison fails with a readable reason.
std::string serverCoins(const ServerProcess& server) {
  auto rows = query(server.store(), "SELECT coins FROM accounts");
  return rows.size() == 1 ? rows[0][0] : "no single account";
}

// Three runs share one server and one data folder, each going on from the state the last one left:
// cash out and in online, cash out with the server unreachable, then a start that settles it.
// Credits go 2500, 500, 2500, 500, and the account's coins 0, 2, 0, 0, 2.
TEST(CoinStoreEndToEnd, CashOutAndBackAgainstTheServerAndNothingMovesWhenItIsUnreachable) {
  ServerProcess server;
  ASSERT_GT(server.port(), 0) << "ornaly-server did not start";
  const std::string script = std::string(kRegistered) + kOpenCoinStore + kStoreLogin + kSignUpAndLogin +
                             "dump @DATA@/loggedin\n" + kAmount + "type 2500\n" + kCashOut +
                             "until \"Enter multiple of 1000\" 10\ndump @DATA@/multiple\n" + kAmount + kClearAmount +
                             "type 2000\n" + kCashOut + "until \"Total Coins: 2\" 10\ndump @DATA@/cashedout\n" +
                             e2e::shot("coin-store-cashed-out") + kAmount + kClearAmount + "type 2\n" + kCashIn +
                             "until \"Total Coins: 0\" 10\ndump @DATA@/cashedin\n" + "quit\n";
  auto run = runGame(script, server.url(), &server, "", "--credits 2500");
  ASSERT_EQ(run.status, 0) << run.output;

  auto loggedin = run.dump("loggedin");
  EXPECT_EQ(state(loggedin, "screen"), "LeaderboardScene");
  EXPECT_TRUE(contains(texts(loggedin, "Label"), "Logout")) << run.output;
  EXPECT_TRUE(contains(texts(loggedin, "Label"), "Successfully fetched coins!"));
  EXPECT_TRUE(contains(texts(loggedin, "Label"), "Total Coins: 0"));

  auto multiple = run.dump("multiple");
  // 2500 is refused whole, not rounded down to 2000. The 500 credits left after the next cash out
  // confirm that this attempt took nothing.
  EXPECT_TRUE(contains(texts(multiple, "Label"), "Enter multiple of 1000"));

  auto cashedout = run.dump("cashedout");
  // The script waited for the coin total, not for a message, so either text may be showing at the
  // dump.
  EXPECT_TRUE(contains(texts(cashedout, "Label"), "Successfully fetched coins!") ||
              contains(texts(cashedout, "Label"), "Coins chashedout successfully!"));
  EXPECT_TRUE(contains(texts(cashedout, "Label"), "Game Credits: 500"));
  EXPECT_TRUE(contains(texts(cashedout, "Label"), "Total Coins: 2"));
  // 2000 of the 2500 credits went out at 1000 to a coin, which leaves 500 and makes 2 coins.
  EXPECT_EQ(std::stod(state(cashedout, "credits")), 500);

  // 500 credits are below the threshold: cash 2 coins back in.
  auto cashedin = run.dump("cashedin");
  EXPECT_TRUE(contains(texts(cashedin, "Label"), "Game Credits: 2500")) << run.output;
  EXPECT_TRUE(contains(texts(cashedin, "Label"), "Total Coins: 0"));
  // Read from the server's own store, so a label that changed without the account changing would
  // be caught.
  EXPECT_EQ(serverCoins(server), "0");
  EXPECT_EQ(std::stod(state(cashedin, "credits")), 2500);
  // Each row is the change and the balance after it. The refused 2500 must leave no row.
  auto audit = query(server.store(), "SELECT delta, balance_after FROM coin_audit ORDER BY id");
  EXPECT_EQ(audit, (std::vector<std::vector<std::string>>{{"2", "2"}, {"-2", "0"}}))
      << "the cash out put 2 coins on the account, the cash in took them back";

  // The same player, the server gone: the cash out shows the connection
  // error, holds its credits and stays pending; the account is unchanged.
  const std::string offline = std::string("until state.screen=gameScene 10\n") + kOpenCoinStore + kAmount +
                              "type 2000\n" + kCashOut + "until state.cashWaiting=false 10\ndump @DATA@/offline\n" +
                              kStoreClose + "frames 30\ndump @DATA@/machine\nquit\n";
  // The data folder of the first run brings its 2500 credits and its login along, so the script
  // neither logs in nor sets credits. It waits for the game screen, since a rank cannot arrive
  // from a closed port.
  auto gone = runGame(offline, "http://127.0.0.1:" + std::to_string(closedPort()), &server, run.dataFolder);
  ASSERT_EQ(gone.status, 0) << gone.output;
  auto shown = gone.dump("offline");
  EXPECT_TRUE(contains(texts(shown, "Label"), "Error! unable to connect")) << gone.output;
  EXPECT_TRUE(contains(texts(shown, "Label"), "Game Credits: 500"));
  EXPECT_EQ(state(shown, "cashPending"), "true");
  EXPECT_EQ(state(gone.dump("machine"), "screen"), "gameScene") << "the game goes on";
  // The 2000 credits stay taken while the cash out is pending. Giving them back here would let the
  // player keep both them and the coins once it settles.
  EXPECT_EQ(std::stod(state(shown, "credits")), 500);
  EXPECT_EQ(serverCoins(server), "0");

  // The server back: the next start sends the same operation, once.
  const std::string back = std::string(kRegistered) + kOpenCoinStore +
                           "until state.cashPending=false 10\nuntil \"Total Coins: 2\" 10\ndump @DATA@/settled\nquit\n";
  // The same folder again carries the pending cash out. The script types no amount, so the 2 coins
  // can come only from that stored operation.
  auto again = runGame(back, server.url(), &server, run.dataFolder);
  ASSERT_EQ(again.status, 0) << again.output;
  auto settled = again.dump("settled");
  EXPECT_EQ(state(settled, "cashPending"), "false") << again.output;
  EXPECT_TRUE(contains(texts(settled, "Label"), "Total Coins: 2"));
  // Settling must not take the 2000 credits a second time.
  EXPECT_EQ(std::stod(state(settled, "credits")), 500);
  EXPECT_EQ(serverCoins(server), "2");
  // Two rows from the first run and one from the settled cash out. An operation applied twice
  // would add a fourth.
  EXPECT_EQ(query(server.store(), "SELECT count(*) FROM coin_audit"), (std::vector<std::vector<std::string>>{{"3"}}));
}

}  // namespace
