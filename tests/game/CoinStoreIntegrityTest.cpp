// Cash operations against a stand-in for the server's coin account (an opid
// applied at most once, a replay answered with the first result), with taps,
// lost answers, refusals and restarts in every order a player can make them.
// After each case: the credits plus 1000 x the coins on the account are what
// they were before, and nothing is left pending.
#include <gtest/gtest.h>

#include <map>

#include <rapidjson/document.h>

#include "engine/platform/KeyValueStore.h"
#include "game/online/CashLedger.h"
#include "game/online/LeaderboardScene.h"
#include "game/online/ScoreService.h"
#include "game/state/gameData.h"
#include "tests/game/OnlineFixture.h"

namespace {

// The server's side of one account: applies "coinsupdate" bodies.
struct CoinAccount {
  // The balance in coins; each one is worth 1000 credits.
  int coins = 0;
  std::map<std::string, std::string> applied;  // opid -> first answer
  // Counts the operations that changed the balance. Replays and refusals return before it is
  // raised, so 1 after several sends means the operation took effect once.
  int applications = 0;

  std::string answer(const std::string& body) {
    rapidjson::Document request;
    request.Parse(body.c_str());
    const std::string opid = request["opid"].GetString();
    // Looked up before anything is checked or moved, so a replay gets the first answer word for
    // word, with the balance of that time.
    if (auto done = applied.find(opid); done != applied.end()) return done->second;
    const int amount = std::stoi(request["crd"].GetString());
    const int op = request["op"].GetInt();
    // Op 1 adds coins and op 2 takes them. A refusal is not stored under its opid, so sending it
    // again would be judged afresh.
    if (op == 2 && amount > coins) return R"({"status":"failed","error":"not enough coins","opid":")" + opid + "\"}";
    coins += op == 1 ? amount : -amount;
    ++applications;
    std::string first = R"({"status":"success","crd":")" + std::to_string(coins) + R"(","opid":")" + opid + "\"}";
    applied[opid] = first;
    return first;
  }
};

// Plays the player and the server in turn: press sends an operation, serve decides the fate of its
// request, and expectConserved compares the sum of credits and coins with the one start recorded.
class CoinStoreIntegrity : public gametest::OnlineFixture {
 protected:
  LeaderboardScene* open() {
    director()->reset();
    scene_ = coinStoreScene();
    run(scene_.get());
    // Points into scene_, which must stay alive as long as store_ is used.
    store_ = static_cast<LeaderboardScene*>(scene_->getChildren().front().get());
    return store_;
  }
  // Sets up both sides and the total to be kept. The record gets its account id before the store
  // opens, because opening it with an id asks for the coins, and the last line answers that
  // request. 2500 credits and 5 coins make a total of 7500.
  void start(double credits, int coins) {
    account = CoinAccount{};
    account.coins = coins;
    gameData* record = gameData::getData();
    record->score = credits;
    record->pid = "pid-1";
    record->save();
    total_ = credits + 1000.0 * coins;
    open();
    answer("coins", R"({"status":"success","crd":")" + std::to_string(coins) + "\"}");
  }
  // Calls the store's handler directly with a node carrying the tag: 1 logs out, 2 cashes out, 3
  // cashes in. This goes past the button's enabled state, so the handler itself has to turn extra
  // taps away. Without an amount the box keeps its text.
  void press(int tag, const char* amount = nullptr) {
    if (amount) store_->amountBox->setText(amount);
    auto button = engine::make<engine::Node>();
    button->setTag(tag);
    store_->coinStoreCallback(button.get());
  }
  // The coinsupdate requests not yet answered, oldest first.
  std::vector<gametest::SentRequest> unanswered() const {
    // answered_ is a position in the list of recorded requests, so whoever clears that list must
    // set it back to 0.
    auto all = sent("coinsupdate");
    return {all.begin() + static_cast<long>(answered_), all.end()};
  }
  // What happens to the oldest unanswered request.
  enum class Fate { Answer, DropBefore, DropAfter, Unavailable };
  // DropBefore loses the request before the account sees it, and DropAfter applies it but loses
  // the answer. The game gets the same empty reply for both and cannot tell them apart.
  // Unavailable is a reply that does not settle the operation, and the account is not touched
  // either.
  void serve(Fate fate) {
    auto open = unanswered();
    ASSERT_FALSE(open.empty()) << "no request to answer";
    ++answered_;
    const std::string body = open.front().body;
    switch (fate) {
      case Fate::Answer: answer("coinsupdate", account.answer(body)); break;
      case Fate::DropAfter:
        account.answer(body);
        answer("coinsupdate", "");
        break;
      case Fate::DropBefore: answer("coinsupdate", ""); break;
      case Fate::Unavailable: answer("coinsupdate", R"({"status":"failed","error":"unavailable"})"); break;
    }
  }
  // The game is killed and started again: nothing survives but the store.
  void restart() {
    director()->reset();
    scene_.reset();
    store_ = nullptr;
    // Memory is replaced by what was saved, so a change that was never saved is lost here as in a
    // real kill.
    gameData::getData()->load();
    ScoreService::instance().reset();
    // Requests from before the kill will get no answer now. They are counted off before the
    // resend, so that the next serve takes the request sent after the restart.
    answered_ = sent("coinsupdate").size();
    ScoreService::instance().resendPendingCash();
  }
  // Checks the sum in memory, then loads the record and checks it again, so a settlement that was
  // not saved fails too. Cashing out 2000 of 2500 credits leaves 500 and 2 coins, still 2500. The
  // loaded record stays in place afterwards.
  void expectConserved() {
    EXPECT_FALSE(ScoreService::instance().cash().pending()) << "an operation is still pending";
    EXPECT_DOUBLE_EQ(gameData::getData()->score + 1000.0 * account.coins, total_);
    gameData::getData()->load();
    EXPECT_DOUBLE_EQ(gameData::getData()->score + 1000.0 * account.coins, total_) << "as saved";
  }

  CoinAccount account;
  engine::Ptr<engine::Scene> scene_;
  LeaderboardScene* store_ = nullptr;
  size_t answered_ = 0;
  double total_ = 0;
};

TEST_F(CoinStoreIntegrity, TapsWhileAnOperationIsOutDoNothing) {
  struct Case {
    const char* name;
    double credits;
    int coins;
    std::vector<std::pair<int, const char*>> taps;  // (tag, amount) in a row
    int moved;                                      // coins the account gains
  };
  // Only the first tap of each row may count: cashing out 2000 twice moves 2 coins and not 4, and
  // a Logout during a cash in must leave the account id alone.
  const Case cases[] = {
      {"Cash Out twice", 2500, 0, {{2, "2000"}, {2, "2000"}}, 2},
      {"Cash Out then Cash In", 2500, 0, {{2, "2000"}, {3, "1"}}, 2},
      {"Cash In twice", 500, 5, {{3, "2"}, {3, "2"}}, -2},
      {"Cash In then Logout", 500, 5, {{3, "1"}, {1, nullptr}}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.credits, c.coins);
    for (const auto& [tag, amount] : c.taps) press(tag, amount);
    EXPECT_EQ(unanswered().size(), 1u) << "one operation in flight";
    EXPECT_TRUE(store_->cashWaiting());
    EXPECT_EQ(store_->statusLabel->getString(), "Please wait...");
    EXPECT_FALSE(store_->cashOutButton->isEnabled());
    EXPECT_FALSE(store_->closeButton->isEnabled());
    // Called directly, past the disabled button, to show that the handler refuses as well.
    store_->closeCallback(nullptr);
    frames(2);
    EXPECT_EQ(director()->getRunningScene(), scene_.get()) << "Close waits for the outcome";
    EXPECT_EQ(gameData::getData()->pid, "pid-1");
    serve(Fate::Answer);
    EXPECT_FALSE(store_->cashWaiting());
    EXPECT_TRUE(store_->closeButton->isEnabled());
    EXPECT_EQ(account.coins, c.coins + c.moved);
    EXPECT_EQ(store_->coinCount, account.coins) << "the store shows the balance from the answer";
    expectConserved();
  }
}

TEST_F(CoinStoreIntegrity, AnAnswerSettlesOnlyItsOwnOperation) {
  start(500, 5);
  press(3, "2");
  // Kept to read the opid from, since the account id and amount alone would not tell one operation
  // from another.
  const std::string sentBody = unanswered().front().body;
  rapidjson::Document body;
  body.Parse(sentBody.c_str());
  const std::string opid = body["opid"].GetString();
  EXPECT_EQ(opid.size(), 32u);
  EXPECT_EQ(opid.find_first_not_of("0123456789abcdef"), std::string::npos);
  // Answers for other operations, or with no outcome, change nothing.
  for (const std::string& stray : std::vector<std::string>{
           R"({"status":"failed","error":"not enough coins","opid":"0123456789abcdef0123456789abcdef"})",
           R"({"status":"success","crd":"9","opid":"0123456789abcdef0123456789abcdef"})",
           R"({"status":"success","crd":"9"})", std::string("<html>bad gateway</html>"), std::string("{}")}) {
    SCOPED_TRACE(stray);
    answer("coinsupdate", stray);
    // A cash in adds its credits only when its own success arrives, so the strays must leave 500
    // and keep the operation pending.
    EXPECT_DOUBLE_EQ(gameData::getData()->score, 500);
    EXPECT_TRUE(ScoreService::instance().cash().pending());
  }
  serve(Fate::Answer);
  // 500 and 2 coins at 1000 each.
  EXPECT_DOUBLE_EQ(gameData::getData()->score, 2500);
  expectConserved();
}

// The store's balance fetch and a cash operation travel on separate
// connections and may be answered in either order.
TEST_F(CoinStoreIntegrity, NeitherABalanceFetchedAcrossAnOperationNorABackgroundBackupHidesItsResultOrError) {
  // Enough for the three cash outs of 1000 below, which bring the account to 1, 2 and 3 coins.
  start(5000, 0);
  auto shown = [this] { return store_->totalCoinsLabel->getString(); };
  auto status = [this] { return store_->statusLabel->getString(); };
  // The fetch's stale balance arrives after the operation's newer one.
  store_->getCoins("pid-1");
  press(2, "1000");
  serve(Fate::Answer);
  answer("coins", R"({"status":"success","crd":"0"})");
  // The late answer says 0, the balance from before the cash out; showing it would make the new
  // coin seem lost.
  EXPECT_EQ(store_->coinCount, 1);
  EXPECT_EQ(shown(), "Total Coins: 1");
  EXPECT_EQ(status(), "Coins chashedout successfully!");
  // The fetch answered while the operation waits, then the operation.
  store_->getCoins("pid-1");
  press(2, "1000");
  answer("coins", R"({"status":"success","crd":"1"})");
  EXPECT_EQ(status(), "Please wait...");
  serve(Fate::Answer);
  EXPECT_EQ(store_->coinCount, 2);
  EXPECT_EQ(shown(), "Total Coins: 2");
  // The operation's connection error is not replaced by the fetch's success.
  store_->getCoins("pid-1");
  press(2, "1000");
  serve(Fate::DropBefore);
  answer("coins", R"({"status":"success","crd":"2"})");
  EXPECT_EQ(status(), "Error! unable to connect");
  // Nor by the background backup that follows a rank answer.
  answer("backup", R"({"status":"success"})");
  answer("activate", R"({"status":"success"})");
  answer("backup", "");
  EXPECT_EQ(status(), "Error! unable to connect");
  // With an operation pending, a press sends that one again and starts no new one, so the count
  // below goes from 2 to 3.
  press(2);  // sends it again
  serve(Fate::Answer);
  EXPECT_EQ(store_->coinCount, 3);
  // With nothing moving meanwhile a fetched balance is shown: the account
  // may have changed elsewhere.
  store_->getCoins("pid-1");
  answer("coins", R"({"status":"success","crd":"7"})");
  EXPECT_EQ(store_->coinCount, 7);
  EXPECT_EQ(shown(), "Total Coins: 7");
  EXPECT_EQ(status(), "Successfully fetched coins!");
}

TEST_F(CoinStoreIntegrity, ALostAnswerIsSettledOnceWithTheSameOpid) {
  struct Step {
    enum Kind { Fate, Restart, Reopen, Tap } kind;
    // Read only by steps of kind Fate. The full name is needed because the enumerator Fate above
    // hides the fixture's type inside this struct.
    CoinStoreIntegrity::Fate fate = CoinStoreIntegrity::Fate::Answer;
  };
  using F = CoinStoreIntegrity::Fate;
  struct Case {
    const char* name;
    int tag;
    const char* amount;
    std::vector<Step> steps;
    int moved;
  };
  // Each row ends with an answer that arrives, whatever was lost before it. In the first, the
  // account goes from 5 to 7 coins although the answer is lost; the second tap sends the same
  // opid, and the replay settles the 2000 credits already held. That leaves 500 credits and 7
  // coins, 7500 as at the start.
  const Case cases[] = {
      {"cash out, dropped after commit, tapped again",
       2,
       "2000",
       {{Step::Fate, F::DropAfter}, {Step::Tap}, {Step::Fate, F::Answer}},
       2},
      {"cash out, dropped after commit, restart",
       2,
       "2000",
       {{Step::Fate, F::DropAfter}, {Step::Restart}, {Step::Fate, F::Answer}},
       2},
      {"cash out, killed before it was sent on", 2, "1000", {{Step::Restart}, {Step::Fate, F::Answer}}, 1},
      {"cash out, dropped before the server, restart",
       2,
       "2000",
       {{Step::Fate, F::DropBefore}, {Step::Restart}, {Step::Fate, F::Answer}},
       2},
      {"cash out, unavailable, store reopened",
       2,
       "2000",
       {{Step::Fate, F::Unavailable}, {Step::Reopen}, {Step::Fate, F::Answer}},
       2},
      {"cash in, dropped after commit, restart",
       3,
       "2",
       {{Step::Fate, F::DropAfter}, {Step::Restart}, {Step::Fate, F::Answer}},
       -2},
      {"cash in, dropped after commit twice, restart twice",
       3,
       "2",
       {{Step::Fate, F::DropAfter},
        {Step::Restart},
        {Step::Fate, F::DropAfter},
        {Step::Restart},
        {Step::Fate, F::Answer}},
       -2},
      {"cash in, killed, the answer replayed at the store",
       3,
       "1",
       {{Step::Restart}, {Step::Fate, F::DropAfter}, {Step::Reopen}, {Step::Fate, F::Answer}},
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A cash out needs credits to cover its amount, while a cash in is refused to a player with
    // 3000 or more.
    start(c.tag == 2 ? 2500 : 500, 5);
    press(c.tag, c.amount);
    const std::string firstBody = unanswered().front().body;
    // Checked before any answer is served: this stored entry is what lets a restart find the
    // operation and send it again.
    EXPECT_TRUE(engine::KeyValueStore::shared().has(CashLedger::kStoreKey)) << "saved before it was sent";
    for (const Step& step : c.steps) {
      if (step.kind == Step::Fate) serve(step.fate);
      if (step.kind == Step::Restart) restart();
      // A new store screen has to send the pending operation by itself, or the next serve finds no
      // request.
      if (step.kind == Step::Reopen) open();
      if (step.kind == Step::Tap) press(c.tag);
    }
    EXPECT_EQ(account.applications, 1) << "applied once";
    EXPECT_EQ(account.coins, 5 + c.moved);
    // Equal bodies mean equal opids, which is what lets the account recognise a replay.
    for (const auto& request : sent("coinsupdate")) EXPECT_EQ(request.body, firstBody) << "the same operation";
    expectConserved();
    // The list and the position in it are reset together; an old position would lie past the end
    // of the emptied list.
    recorder().calls.clear();
    answered_ = 0;
  }
}

TEST_F(CoinStoreIntegrity, ARefusalGivesBackWhatWasHeldAndMovesNothing) {
  struct Case {
    const char* name;
    double credits;
    int coins;
    int tag;
    const char* amount;
    const char* refusal;
  };
  const Case cases[] = {
      {"cash out refused", 2500, 0, 2, "2000", "unknown player"},
      {"cash in at the daily cap", 500, 3, 3, "2", "limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.credits, c.coins);
    press(c.tag, c.amount);
    if (c.tag == 2) {
      // A cash out takes its credits when it is sent, so they cannot be played away meanwhile:
      // 2500 falls to 500 and returns to 2500 on the refusal. A cash in holds nothing.
      EXPECT_DOUBLE_EQ(gameData::getData()->score, c.credits - 2000) << "held while it is out";
    }
    rapidjson::Document body;
    body.Parse(unanswered().front().body.c_str());
    answer("coinsupdate", std::string(R"({"status":"failed","error":")") + c.refusal + R"(","opid":")" +
                              body["opid"].GetString() + "\"}");
    // This answer did not go through serve, so the request is counted off by hand.
    ++answered_;
    EXPECT_EQ(store_->statusLabel->getString(), "Error! while updating coins");
    EXPECT_DOUBLE_EQ(gameData::getData()->score, c.credits);
    EXPECT_EQ(account.coins, c.coins);
    expectConserved();
  }
}

TEST_F(CoinStoreIntegrity, ADamagedPendingOperationIsKeptAsideAndTheStoreWorks) {
  // The opid is too short and the amount is missing. The reset makes the service read the stored
  // text again.
  engine::KeyValueStore::shared().setString(CashLedger::kStoreKey, R"({"opid":"short","op":1})");
  ScoreService::instance().reset();
  EXPECT_FALSE(ScoreService::instance().cash().pending());
  EXPECT_TRUE(engine::KeyValueStore::shared().has("cashpending.damaged"));
  start(2500, 0);
  press(2, "1000");
  serve(Fate::Answer);
  EXPECT_EQ(account.coins, 1);
  expectConserved();
}

TEST_F(CoinStoreIntegrity, AnOperationSettledAtStartTellsTheScreenThatShowsTheCredits) {
  // Stands in for the machine screen and keeps each notice as kind and value, so one comparison
  // checks the content and that it came once.
  struct Listener : GraphicsBase {
    bool init() override { return initBase(); }
    void notificationScore(int kind, const std::string& value) override {
      told.push_back(std::to_string(kind) + ":" + value);
    }
    std::vector<std::string> told;
  };
  start(500, 5);
  press(3, "2");
  restart();  // the start sends it again; the machine shows the credits
  auto machine = engine::createNode<Listener>();
  GraphicsBase::scoreCallBack = machine.get();
  serve(Fate::Answer);
  // The value is the new total, 500 plus 2000, and not the amount added.
  EXPECT_EQ(machine->told, std::vector<std::string>{"3:2500"});
  expectConserved();
}

}  // namespace
