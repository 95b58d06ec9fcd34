// The coin store layout of the leaderboard scene with a recording host.
#include <gtest/gtest.h>

#include "engine/platform/KeyValueStore.h"
#include "engine/platform/NotificationCenter.h"
#include "engine/scene/Label.h"
#include "game/online/CashLedger.h"
#include "game/online/LeaderboardScene.h"
#include "game/online/ScoreService.h"
#include "game/state/gameData.h"
#include "tests/game/OnlineFixture.h"

namespace {

// Works the coin store through its button handler and checks the labels, the requests sent and the
// player's record, with the server's answers delivered by hand. The record is saved before the
// scene opens, because the account id in it decides whether the coins are asked for at once. A
// typical test then answers that fetch, sets an amount, presses a tag and answers the cash request
// with the opid read from its body. The record and the score service outlive a screen, so loops
// that can leave an operation pending clear it before each case.
class CoinStore : public gametest::OnlineFixture {
 protected:
  LeaderboardScene* open(double credits, const std::string& pid) {
    gameData* record = gameData::getData();
    record->score = credits;
    record->pid = pid;
    record->save();
    scene_ = coinStoreScene();
    run(scene_.get());
    // The store is the scene's first child and lives only as long as scene_ holds the scene;
    // opening another store replaces it.
    return static_cast<LeaderboardScene*>(scene_->getChildren().front().get());
  }
  // Presses the store button with this tag.
  static void press(LeaderboardScene* store, int tag) {
    // The handler goes by the sender's tag, so a bare node can take the place of the real button.
    auto button = engine::make<engine::Node>();
    button->setTag(tag);
    store->coinStoreCallback(button.get());
  }
  static void fetched(int coins) {
    // The server sends the balance as text, not as a number.
    answer("coins", R"({"status":"success","crd":")" + std::to_string(coins) + R"("})");
  }
  // The opid member of a request body.
  static std::string opidOf(const std::string& body) {
    rapidjson::Document parsed;
    parsed.Parse(body.c_str());
    // Gives an empty string when the body is not a JSON object or has no opid.
    return parsed.IsObject() && parsed.HasMember("opid") ? parsed["opid"].GetString() : "";
  }
  static const engine::Color3B& colourOf(engine::Label* label) { return label->getColor(); }
  engine::Ptr<engine::Scene> scene_;
};

TEST_F(CoinStore, ShowsTheCountsAndAsksForTheCoinsOfALoggedInAccount) {
  LeaderboardScene* store = open(2500, "");
  EXPECT_EQ(store->totalCoinsLabel->getString(), "Total Coins: 0");
  EXPECT_EQ(store->creditsLabel->getString(), "Game Credits: 2500");
  EXPECT_EQ(store->loginLabel->getString(), "Login");
  // The one button serves both states: tag 0 logs in and tag 1 logs out, so its label and tag have
  // to change together.
  EXPECT_EQ(store->loginButton->getTag(), 0);
  EXPECT_TRUE(sent("coins").empty());
  EXPECT_EQ(store->amountBox->getMaxLength(), 5);
  store->amountBox->openKeyboard();
  // The letter, the dash and the space are dropped, and the digits 2, 0, 0 and 0 remain.
  store->amountBox->insertText("2a0-0 0");
  EXPECT_EQ(store->amountBox->getText(), "2000") << "the amount box takes digits only";

  LeaderboardScene* again = open(2500, "pid-1");
  EXPECT_EQ(again->loginLabel->getString(), "Logout");
  EXPECT_EQ(again->loginButton->getTag(), 1);
  ASSERT_EQ(sent("coins").size(), 1u);
  EXPECT_EQ(sent("coins")[0].path, "/users.svc/Rest/coins");
  EXPECT_EQ(sent("coins")[0].body, R"({"pid":"pid-1"})");
  fetched(7);
  EXPECT_EQ(again->totalCoinsLabel->getString(), "Total Coins: 7");
  EXPECT_EQ(again->coinCount, 7);
  EXPECT_EQ(again->statusLabel->getString(), "Successfully fetched coins!");
  // A success without a balance counts as an error, and the 7 coins already known stay.
  answer("coins", R"({"status":"success","crd":""})");
  EXPECT_EQ(again->statusLabel->getString(), "Error! while retrieving coins");
  EXPECT_EQ(colourOf(again->statusLabel).r, 255);
  EXPECT_EQ(again->coinCount, 7);
}

TEST_F(CoinStore, EveryRefusalShowsItsMessageInRedAndSendsNothing) {
  struct Case {
    double credits;
    int coins;  // fetched before, -1 for none
    const char* amount;
    int tag;
    const char* message;
  };
  // The rows also fix the order of the checks. 2500 credits cover a cash out of 2500, so it fails
  // only for not being a multiple of 1000. At 3000 credits a cash in is refused outright, while
  // 2999 gets as far as the amount. Asking for 5 with 2 coins breaks two rules and reports the
  // missing coins; the limit of 3 shows only when the coins suffice.
  const Case cases[] = {
      {2500, -1, "", 2, "Enter a valid amount to cashout"},
      {2500, -1, "0", 2, "Enter a valid amount to cashout"},
      {2500, -1, "3000", 2, "Insufficient credits to cashout!"},
      {2500, -1, "2500", 2, "Enter multiple of 1000"},
      {3000, 5, "1", 3, "You have sufficient credits, no need to cashin"},
      {2999, 5, "", 3, "Enter a valid amount to cashin"},
      {500, -1, "1", 3, "Insufficient coins in store! re-enter the amount"},
      {500, 2, "5", 3, "Insufficient coins in store! re-enter the amount"},
      {500, 10, "5", 3, "you can not cashin more than 3 Coins"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.message) + " / " + c.amount);
    LeaderboardScene* store = open(c.credits, "pid-1");
    // Without this answer the store knows of no coins, so even a cash in of 1 is too much.
    if (c.coins >= 0) fetched(c.coins);
    // Opening the store sent a coins request of its own; once that is forgotten, an empty list
    // proves the press sent nothing.
    recorder().calls.clear();
    store->amountBox->setText(c.amount);
    press(store, c.tag);
    EXPECT_EQ(store->statusLabel->getString(), c.message);
    EXPECT_EQ(colourOf(store->statusLabel).r, 255);
    EXPECT_EQ(colourOf(store->statusLabel).g, 0);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(gameData::getData()->score, c.credits);
  }
}

TEST_F(CoinStore, AConfirmedCashOutAndCashInMoveCreditsAndCoins) {
  LeaderboardScene* store = open(2500, "pid-1");
  fetched(0);
  recorder().calls.clear();
  store->amountBox->setText("2000");
  press(store, 2);
  ASSERT_EQ(sent("coinsupdate").size(), 1u);
  EXPECT_EQ(sent("coinsupdate")[0].path, "/users.svc/Rest/credits");
  const std::string out = opidOf(sent("coinsupdate")[0].body);
  // The box takes credits but the request carries coins, so 2000 goes out as 2, with op 1 for a
  // cash out.
  EXPECT_EQ(sent("coinsupdate")[0].body, R"({"pid":"pid-1","crd":"2","op":1,"opid":")" + out + "\"}");
  EXPECT_EQ(gameData::getData()->score, 500) << "a cash out holds its credits from the confirmation";
  EXPECT_EQ(store->statusLabel->getString(), "Please wait...");

  // The 2000 were taken when the request went out, so the success must not take them again and the
  // credits stay at 500.
  answer("coinsupdate", R"({"status":"success","crd":"2","opid":")" + out + "\"}");
  EXPECT_EQ(store->statusLabel->getString(), "Coins chashedout successfully!");
  EXPECT_EQ(colourOf(store->statusLabel).g, 160);
  EXPECT_EQ(store->creditsLabel->getString(), "Game Credits: 500");
  EXPECT_EQ(store->totalCoinsLabel->getString(), "Total Coins: 2");
  EXPECT_EQ(store->coinCount, 2);
  // Loading overwrites the record in memory, so the next check sees what was saved.
  gameData::getData()->load();
  EXPECT_EQ(gameData::getData()->score, 500) << "the record is saved";
  EXPECT_TRUE(sent("coins").empty()) << "the balance comes with the answer";
  answer("coinsupdate", R"({"status":"success","crd":"2","opid":")" + out + "\"}");
  EXPECT_EQ(gameData::getData()->score, 500) << "a repeated answer moves nothing again";

  // The zero in front shows that the amount is read as 2 for the sum but sent as it was typed.
  // Success then gives 2000 credits, from 500 back to 2500.
  store->amountBox->setText("02");
  press(store, 3);
  ASSERT_EQ(sent("coinsupdate").size(), 2u);
  const std::string in = opidOf(sent("coinsupdate")[1].body);
  EXPECT_NE(in, out) << "each operation has its own id";
  EXPECT_EQ(sent("coinsupdate")[1].body, R"({"pid":"pid-1","crd":"02","op":2,"opid":")" + in + "\"}")
      << "sent as typed";
  EXPECT_EQ(gameData::getData()->score, 500) << "a cash in gives credits only on success";
  answer("coinsupdate", R"({"status":"success","crd":"0","opid":")" + in + "\"}");
  EXPECT_EQ(store->statusLabel->getString(), "Coins cashedin successfully!");
  EXPECT_EQ(gameData::getData()->score, 2500);
  EXPECT_EQ(store->creditsLabel->getString(), "Game Credits: 2500");
  EXPECT_EQ(store->coinCount, 0);
}

TEST_F(CoinStore, ARefusedCashOperationChangesNothingAndAnUnansweredOneStaysPending) {
  struct Case {
    const char* data;  // "@" stands for the operation's opid
    const char* message;
    double credits;  // after the answer
    bool pending;
  };
  // The first two answers end the operation, so the 2000 held go back and the credits return to
  // 2500. After the last two the server may or may not have applied it, so the credits stay held
  // at 500 and the operation is kept to be sent again.
  const Case cases[] = {
      {R"({"status":"failed","error":"no","opid":"@"})", "Error! while updating coins", 2500, false},
      {R"({"status":"failed"})", "Error! while updating coins", 2500, false},
      {"", "Error! unable to connect", 500, true},
      {R"({"status":"failed","error":"unavailable"})", "Error! unable to connect", 500, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    // An earlier case may have left its operation pending. The stored entry goes first, because
    // the reset service would otherwise read it back.
    engine::KeyValueStore::shared().erase(CashLedger::kStoreKey);
    ScoreService::instance().reset();
    LeaderboardScene* store = open(2500, "pid-1");
    fetched(4);
    store->amountBox->setText("2000");
    press(store, 2);
    std::string data = c.data;
    // The requests of earlier cases are still in the list, so the newest one holds this
    // operation's opid.
    if (auto at = data.find('@'); at != std::string::npos) data.replace(at, 1, opidOf(sent("coinsupdate").back().body));
    answer("coinsupdate", data);
    EXPECT_EQ(store->statusLabel->getString(), c.message);
    EXPECT_EQ(colourOf(store->statusLabel).r, 255);
    EXPECT_EQ(gameData::getData()->score, c.credits);
    EXPECT_EQ(store->coinCount, 4);
    EXPECT_EQ(store->creditsLabel->getString(), "Game Credits: " + std::to_string(static_cast<int>(c.credits)));
    EXPECT_EQ(ScoreService::instance().cash().pending().has_value(), c.pending);
    EXPECT_FALSE(store->cashWaiting()) << "the buttons work again";
  }
}

TEST_F(CoinStore, WithoutAnAccountEveryActionOpensTheLoginAndALoginFetchesTheCoins) {
  LeaderboardScene* store = open(2500, "");
  store->amountBox->setText("2000");
  press(store, 2);
  EXPECT_TRUE(sent("coinsupdate").empty());
  EXPECT_NE(store->openDialog(), nullptr);
  // The login leads to a fetch of the coins and not to the cash out that was pressed; the player
  // has to press that again.
  EXPECT_EQ(store->pendingAction, LeaderboardScene::kFetchCoins);
  // Set before the notice, because the store answers the notice with a coins request that carries
  // this id.
  gameData::getData()->pid = "pid-8";
  engine::NotificationCenter::instance().postText("userloggedin", "1");
  EXPECT_EQ(store->loginLabel->getString(), "Logout");
  EXPECT_EQ(store->loginButton->getTag(), 1);
  ASSERT_EQ(sent("coins").size(), 1u);
  EXPECT_EQ(sent("coins")[0].body, R"({"pid":"pid-8"})");

  // Tag 1 is now Logout; the record is loaded below to show that the empty id was saved too.
  press(store, 1);
  EXPECT_EQ(store->loginLabel->getString(), "Login");
  EXPECT_EQ(store->loginButton->getTag(), 0);
  gameData::getData()->load();
  EXPECT_TRUE(gameData::getData()->pid.empty());
}

TEST_F(CoinStore, ALoginTheServerNoLongerKnowsLogsThePlayerOutAndAsksForALogin) {
  // It names no opid, yet it must also end a cash operation that is out.
  const std::string expired = R"({"status":"failed","error":"please log in"})";
  struct Case {
    const char* command;
    int32_t followedBy;
  };
  const Case cases[] = {{"coins", LeaderboardScene::kFetchCoins}, {"coinsupdate", LeaderboardScene::kFetchCoins}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    engine::KeyValueStore::shared().erase(CashLedger::kStoreKey);
    ScoreService::instance().reset();
    LeaderboardScene* store = open(2500, "pid-old");
    EXPECT_EQ(store->loginLabel->getString(), "Logout");
    // Only this case needs an operation under way. In the other, the expired answer goes to the
    // request that opening the store sent.
    if (c.command == std::string("coinsupdate")) {
      fetched(3);
      store->amountBox->setText("1000");
      press(store, 2);
    }
    answer(c.command, expired);
    // Both the logout and the credits are checked as saved.
    gameData::getData()->load();
    EXPECT_EQ(gameData::getData()->pid, "") << "logged out, as saved";
    EXPECT_EQ(store->loginLabel->getString(), "Login");
    EXPECT_EQ(store->loginButton->getTag(), 0);
    EXPECT_NE(store->openDialog(), nullptr) << "the login form asks for a login";
    EXPECT_EQ(store->pendingAction, c.followedBy);
    // The cash out had taken 1000 and left 1500; the refusal gives them back, so a player who is
    // logged out loses nothing.
    EXPECT_EQ(gameData::getData()->score, 2500) << "nothing held for a refused operation";
    EXPECT_FALSE(ScoreService::instance().cash().pending());
  }
}

}  // namespace
