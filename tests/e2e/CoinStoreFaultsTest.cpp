// The coin store through the real Java host against a real ornaly-server with
// a fault proxy on loopback between them: latency, connections dropped before
// and after the server committed, and the game killed (-9) while an operation
// is out. After every step the server's coin balance and audit are compared
// with the game's credits: credits + 1000 x coins stays what it was, and each
// operation is on the audit once.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/e2e/EndToEnd.h"
#include "tests/e2e/FaultProxy.h"
#include "tests/e2e/Taps.h"

namespace {

using e2e::FaultProxy;
using e2e::GameProcess;
using e2e::GameRun;
using e2e::query;
using e2e::runGame;
using e2e::ServerProcess;
using e2e::state;
using Fate = FaultProxy::Fate;
using e2e::taps::kAmount;
using e2e::taps::kCashIn;
using e2e::taps::kCashOut;
using e2e::taps::kOpenCoinStore;
using e2e::taps::kStoreLogin;

constexpr const char* kOnTheMachine = "until state.screen=gameScene 10\n";
// The operation's outcome is known (settled, refused or still pending).
constexpr const char* kSettled = "until state.cashWaiting=false 10\n";
// The operation's connection error on the store's status line.
constexpr const char* kConnectionError = "until \"Error! unable to connect\" 10\n";
// Signed up and logged in from the store, which then fetches the coins.
const std::string kSignUpAndLogin = e2e::taps::signUpAndLogIn({"Cas Player", "casp", "s3cret", "cas@example.com"}) +
                                    "until \"Successfully fetched coins!\" 10\n";

// A double of the game's store (kept as its bit pattern).
double storedDouble(const std::string& dataFolder, const std::string& key) {
  auto rows = query(dataFolder + "/store.sqlite", "SELECT value FROM entries WHERE key = '" + key + "'");
  if (rows.empty()) return -1;
  const long long bits = std::stoll(rows[0][0]);
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

bool pendingStored(const std::string& dataFolder) {
  return !query(dataFolder + "/store.sqlite", "SELECT key FROM entries WHERE key = 'cashpending'").empty();
}

class CoinStoreFaults : public testing::Test {
 protected:
  CoinStoreFaults() : proxy_(server_.port()) {}

  int serverCoins() const {
    auto rows = query(server_.store(), "SELECT coins FROM accounts");
    return rows.size() == 1 ? std::stoi(rows[0][0]) : -1;
  }
  size_t auditRows() const { return query(server_.store(), "SELECT id FROM coin_audit").size(); }
  // Every opid on the audit once.
  bool auditOpidsUnique() const {
    return query(server_.store(),
                 "SELECT opid FROM coin_audit WHERE opid IS NOT NULL GROUP BY opid HAVING count(*) > 1")
        .empty();
  }
  // After a step that left nothing pending: the money is all there.
  void expectSettled(const char* step, size_t operations) {
    SCOPED_TRACE(step);
    EXPECT_FALSE(pendingStored(data_)) << "an operation is still pending";
    const double credits = storedDouble(data_, "score");
    EXPECT_DOUBLE_EQ(credits + 1000.0 * serverCoins(), total_) << "credits " << credits << ", coins " << serverCoins();
    EXPECT_EQ(auditRows(), operations) << "each operation once on the audit";
    EXPECT_TRUE(auditOpidsUnique());
  }
  // A run with the server reachable again: the start settles what is pending.
  void restartAndSettle(const char* step, size_t operations) {
    proxy_.setLatency(0);
    auto run = runGame(
        std::string(kOnTheMachine) + kOpenCoinStore + "until state.cashPending=false 10\ndump @DATA@/after\nquit\n",
        proxy_.url(), &server_, data_);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(state(run.dump("after"), "cashPending"), "false") << step << "\n" << run.output;
    expectSettled(step, operations);
  }
  // Opens the store and taps the button with this amount once the account's
  // coins are shown (a cash in is checked against them) and no other answer
  // is out (the coin fetch, which reads 0 before it is answered, and the
  // background backup after the start's rank), so each step's dumps show
  // that step's operation alone.
  std::string operation(const char* button, const char* amount) const {
    return std::string(kOnTheMachine) + kOpenCoinStore + "until state.coins=" + std::to_string(serverCoins()) +
           " 10\nuntil state.requestsOut=0 10\n" + kAmount + "type " + amount + "\n" + button;
  }

  ServerProcess server_;
  FaultProxy proxy_;
  std::string data_;
  double total_ = 0;
};

TEST_F(CoinStoreFaults, EveryLostAnswerAndKillIsSettledOnceAndNothingIsMadeOrLost) {
  ASSERT_GT(server_.port(), 0) << "ornaly-server did not start";
  ASSERT_GT(proxy_.port(), 0);
  auto signup = runGame(std::string(kOnTheMachine) + kOpenCoinStore + kStoreLogin + kSignUpAndLogin + "quit\n",
                        proxy_.url(), &server_, "", "--credits 6000");
  ASSERT_EQ(signup.status, 0) << signup.output;
  data_ = signup.dataFolder;
  total_ = 6000;
  ASSERT_EQ(serverCoins(), 0);
  size_t operations = 0;

  // 1. Slow network: the store waits, then shows the answer's balance.
  proxy_.setLatency(400);
  {
    auto run = runGame(
        operation(kCashOut, "1000") + "frames 2\ndump @DATA@/waiting\n" + kSettled + "dump @DATA@/done\nquit\n",
        proxy_.url(), &server_, data_);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(state(run.dump("waiting"), "cashWaiting"), "true");
    EXPECT_EQ(state(run.dump("waiting"), "status"), "Please wait...");
    EXPECT_EQ(state(run.dump("done"), "coins"), "1");
    expectSettled("slow cash out", ++operations);
  }

  // 2. The connection dropped after the server committed: pending until the
  //    same opid goes out again (a tap on Cash Out re-sends it).
  proxy_.setLatency(0);
  proxy_.queueCoinFates({Fate::DropAfter});
  {
    auto run = runGame(operation(kCashOut, "1000") + kSettled + kConnectionError + "dump @DATA@/dropped\n" + kCashOut +
                           "until state.cashPending=false 10\ndump @DATA@/again\nquit\n",
                       proxy_.url(), &server_, data_);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(state(run.dump("dropped"), "cashPending"), "true");
    EXPECT_EQ(state(run.dump("dropped"), "status"), "Error! unable to connect");
    EXPECT_EQ(state(run.dump("again"), "cashPending"), "false") << run.output;
    expectSettled("cash out dropped after commit", ++operations);
  }

  // 3. Dropped before the server saw it, then the game quits: held credits,
  //    settled at the next start.
  proxy_.queueCoinFates({Fate::DropBefore});
  {
    auto run = runGame(operation(kCashOut, "2000") + kSettled + "quit\n", proxy_.url(), &server_, data_);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(pendingStored(data_));
    EXPECT_DOUBLE_EQ(storedDouble(data_, "score") + 2000 + 1000.0 * serverCoins(), total_) << "the credits are held";
    restartAndSettle("cash out dropped before the server", ++operations);
  }

  // 4. Killed while the request is out and the server has not seen it.
  const int before = proxy_.coinRequests();
  proxy_.queueCoinFates({Fate::HoldBefore});
  {
    GameProcess game(operation(kCashOut, "1000") + "sleep 20\nquit\n", proxy_.url(), &server_, data_);
    ASSERT_TRUE(proxy_.waitForCoinRequests(before + 1)) << "no coin request";
    game.kill();
    EXPECT_EQ(auditRows(), operations) << "nothing applied yet";
    restartAndSettle("killed before the server", ++operations);
  }

  // 5. Killed after the server committed, before its answer arrived.
  const int committed = proxy_.coinRequests();
  proxy_.queueCoinFates({Fate::HoldAfter});
  {
    GameProcess game(operation(kCashOut, "1000") + "sleep 20\nquit\n", proxy_.url(), &server_, data_);
    ASSERT_TRUE(proxy_.waitForCoinRequests(committed + 1)) << "no coin request";
    game.kill();
    EXPECT_EQ(auditRows(), operations + 1) << "the server applied it";
    restartAndSettle("killed after the server committed", ++operations);
  }

  // 6. A cash in killed after the server committed: the credits come once.
  //    The credits are below the cash-in threshold by now (6000 - 6 coins).
  const int cashIn = proxy_.coinRequests();
  proxy_.queueCoinFates({Fate::HoldAfter});
  {
    GameProcess game(operation(kCashIn, "2") + "sleep 20\nquit\n", proxy_.url(), &server_, data_);
    ASSERT_TRUE(proxy_.waitForCoinRequests(cashIn + 1)) << "no coin request";
    game.kill();
    restartAndSettle("cash in killed after the server committed", ++operations);
    EXPECT_EQ(serverCoins(), 4);
  }

  // 7. The restart's own re-send dropped after commit too: a second restart.
  const int twice = proxy_.coinRequests();
  proxy_.queueCoinFates({Fate::HoldAfter, Fate::DropAfter});
  {
    GameProcess game(operation(kCashIn, "1") + "sleep 20\nquit\n", proxy_.url(), &server_, data_);
    ASSERT_TRUE(proxy_.waitForCoinRequests(twice + 1)) << "no coin request";
    game.kill();
    auto run = runGame(std::string(kOnTheMachine) + "sleep 1\nquit\n", proxy_.url(), &server_, data_);
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(proxy_.waitForCoinRequests(twice + 2)) << "the start sent it again";
    EXPECT_TRUE(pendingStored(data_)) << "the re-send's answer was lost as well";
    restartAndSettle("cash in settled on the second restart", ++operations);
    EXPECT_EQ(serverCoins(), 3);
  }
}

}  // namespace
