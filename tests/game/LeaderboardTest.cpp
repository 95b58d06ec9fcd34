// The score service and the leaderboard screens with a recording host.
#include <gtest/gtest.h>

#include "engine/platform/NotificationCenter.h"
#include "engine/scene/Label.h"
#include "game/online/LeaderboardScene.h"
#include "game/online/ScoreService.h"
#include "game/online/ServerAnswer.h"
#include "game/online/base64.h"
#include "game/state/gameData.h"
#include "tests/game/OnlineFixture.h"

namespace {

using gametest::OnlineFixture;

// Drives the score service and the leaderboard screens by calling them, reading the requests the
// recording host received and feeding back answers by command. The service keeps the device key,
// rank and retry state, and passes score answers to its registered listeners; the screens turn
// them into labels, boxes and table rows. Both work on the shared game data, where an empty devid
// means no key yet and an empty pid means logged out. The service is a single instance that
// outlives a test, so tests that depend on its state first call background() to reset it.
constexpr engine::Color3B kRed(255, 0, 0);

// open() hands out a raw pointer to the board, while scene_ holds the scene that owns it, so the
// pointer is good until the next open() replaces the scene.
class Leaderboard : public OnlineFixture {
 protected:
  // A visible leaderboard, running.
  LeaderboardScene* open() {
    // UIType is static and would carry over from an earlier test, so it is set before the scene is
    // built.
    LeaderboardScene::UIType = 0;
    scene_ = LeaderboardScene::scene();
    run(scene_.get());
    // The cast is unchecked and relies on the board being the scene's first child.
    return static_cast<LeaderboardScene*>(scene_->getChildren().front().get());
  }
  // The run's score service (the one the splash starts), fresh.
  static ScoreService* background() {
    // The reset also gives back the one new registration a run allows after a refused key, so it
    // decides what later answers in a test can trigger.
    ScoreService::instance().reset();
    return &ScoreService::instance();
  }
  engine::Ptr<engine::Scene> scene_;
};

TEST_F(Leaderboard, RequestsCarryTheirMembersInOrder) {
  struct Case {
    std::function<void()> send;
    const char* command;
    const char* path;
    const char* body;
  };
  // Bodies are compared as text, so member order and number format count: a score of 500 must be
  // written 500.0. The "ahead":2 of myrank is added by the call, since its last argument, 0, goes
  // to "asc", whereas postScore passes its 2 in. The postscore command also goes to a path ending
  // in score.
  const std::vector<Case> cases = {
      {[] { LeaderboardScene::getMyRank("orvane", "d1", "all", 0); }, "myrank", "/Score.svc/Rest/myrank",
       R"({"game":"orvane","devID":"d1","asc":0,"ahead":2,"report":"all"})"},
      {[] { LeaderboardScene::getTopScorer("orvane", 10, 0, "weekly", "d1", 1); }, "topscores",
       "/Score.svc/Rest/topscores", R"({"game":"orvane","report":"weekly","did":"d1","count":10,"asc":0,"cat":1})"},
      {[] { LeaderboardScene::getRichestList("p9"); }, "richest", "/users.svc/Rest/richest", R"({"pid":"p9"})"},
      {[] { LeaderboardScene::postScore("orvane", "d1", 500, 2); }, "postscore", "/Score.svc/Rest/score",
       R"({"game":"orvane","did":"d1","scr":500.0,"ahead":2})"},
      {[] { LeaderboardScene::backupdata("orvane", "d1", "Ann", "Oslo", "NO", 12.5f, ""); }, "backup",
       "/Score.svc/Rest/backup",
       R"({"game":"orvane","did":"d1","name":"Ann","city":"Oslo","cont":"NO","data":"","scr":12.5})"},
      {[] { LeaderboardScene::restoreRequest("orvane", "p9"); }, "restore", "/Score.svc/Rest/restore",
       R"({"game":"orvane","pid":"p9"})"},
  };
  for (const Case& c : cases) {
    // Clearing first lets the size check below prove that one call makes exactly one request.
    recorder().calls.clear();
    c.send();
    ASSERT_EQ(sent().size(), 1u) << c.command;
    EXPECT_EQ(sent()[0].command, c.command);
    EXPECT_EQ(sent()[0].path, c.path);
    EXPECT_EQ(sent()[0].body, c.body);
  }
}

TEST_F(Leaderboard, BackgroundRegistrationStoresTheKeyAndBacksUpOnce) {
  auto service = background();
  service->getUniqueKey();
  EXPECT_TRUE(sent().empty()) << "a stored key is not asked for again";

  // An empty devid is what makes getUniqueKey send a request.
  gameData::getData()->devid.clear();
  service->getUniqueKey();
  ASSERT_EQ(sent("devkey").size(), 1u);
  EXPECT_EQ(sent("devkey")[0].body, R"({"game":"orvane"})");
  // The key has to be stored before the backup is built, because the backup's "did" must already
  // be the new k-42. Its "data" stays empty here, unlike the backup that follows a rank answer.
  answer("devkey", R"({"status":"success","devid":"k-42"})");
  EXPECT_EQ(gameData::getData()->devid, "k-42");
  ASSERT_EQ(sent("backup").size(), 1u);
  EXPECT_EQ(lastBody("backup")["did"].GetString(), std::string("k-42"));
  EXPECT_EQ(lastBody("backup")["data"].GetString(), std::string(""));

  // No longer listening: a second answer changes nothing.
  answer("devkey", R"({"status":"success","devid":"other"})");
  EXPECT_EQ(gameData::getData()->devid, "k-42");
  EXPECT_EQ(sent("backup").size(), 1u);
}

TEST_F(Leaderboard, ARankAskedForBeforeTheKeyIsFetchedOnceTheKeyArrives) {
  gameData::getData()->devid.clear();
  auto service = background();
  service->getUniqueKey();
  // With no key the rank request is put off and remembered; the key's answer below releases it,
  // carrying k-7.
  service->getMyLeaderboardRank();
  EXPECT_TRUE(sent("myrank").empty()) << "no rank request without a device key";
  answer("devkey", R"({"status":"success","devid":"k-7"})");
  ASSERT_EQ(sent("myrank").size(), 1u);
  EXPECT_EQ(lastBody("myrank")["devID"].GetString(), std::string("k-7"));
  answer("devkey", R"({"status":"success","devid":"k-8"})");
  EXPECT_EQ(sent("myrank").size(), 1u) << "asked once only";
}

TEST_F(Leaderboard, RegistrationAnswersThatAreNoKey) {
  // In turn: an empty key, a missing one, one that is a number, an error status, an array in place
  // of an object, and text that does not parse. None may reach the record or start a backup.
  const std::vector<std::string> answers = {R"({"status":"success","devid":""})",
                                            R"({"status":"success"})",
                                            R"({"status":"success","devid":7})",
                                            R"({"status":"error"})",
                                            R"(["success"])",
                                            "not json"};
  for (const std::string& data : answers) {
    gameData::getData()->devid.clear();
    // A fresh service for each answer keeps the state left by one bad answer from deciding the
    // next.
    auto service = background();
    service->getUniqueKey();
    answer("devkey", data);
    EXPECT_EQ(gameData::getData()->devid, "") << data;
    EXPECT_TRUE(sent("backup").empty()) << data;
  }
}

TEST_F(Leaderboard, RankAnswerPostsTheRankAndBacksUpThenStopsListening) {
  // record() collects postings of this notification in posted, as name=text.
  record("rankupdate");
  auto service = background();
  service->getMyLeaderboardRank();
  EXPECT_EQ(lastBody("myrank")["devID"].GetString(), std::string("dev-1"));
  answer("myrank", R"({"status":"error","rank":"3"})");
  EXPECT_TRUE(posted.empty()) << "a failure posts nothing and keeps listening";
  answer("myrank", R"({"status":"success","rank":"3"})");
  EXPECT_EQ(posted, std::vector<std::string>{"rankupdate=3"});
  ASSERT_EQ(sent("backup").size(), 1u);
  // The backup carries the game state as JSON packed in base64, so it is decoded before it is
  // compared.
  EXPECT_EQ(base64::base64_decode(lastBody("backup")["data"].GetString()),
            R"({"score":1234.0,"gamecount":0.0,"sound":"1"})");
  answer("myrank", R"({"status":"success","rank":"2"})");
  EXPECT_EQ(posted.size(), 1u) << "the silent instance stopped listening";
}

TEST_F(Leaderboard, EmptyRankPostsNothingButStillStopsListening) {
  record("rankupdate");
  auto service = background();
  service->getMyLeaderboardRank();
  // An empty rank with a success status still uses up the request, so the 5 that follows is
  // ignored and no backup goes out.
  answer("myrank", R"({"status":"success","rank":""})");
  answer("myrank", R"({"status":"success","rank":"5"})");
  EXPECT_TRUE(posted.empty());
  EXPECT_TRUE(sent("backup").empty());
}

TEST_F(Leaderboard, ARankAnswerIsAppliedOnceWhileALeaderboardIsOpen) {
  record("rankupdate");
  auto service = background();
  // The open board hears the service's answers as well, so handling the rank in both places would
  // double the notification and the backup.
  LeaderboardScene* board = open();
  service->getMyLeaderboardRank();
  answer("myrank", R"({"status":"success","rank":"4"})");
  EXPECT_EQ(posted, std::vector<std::string>{"rankupdate=4"});
  EXPECT_EQ(sent("backup").size(), 1u) << "one backup follows one rank";
  EXPECT_EQ(board->statusLabel->getString(), "");
}

TEST_F(Leaderboard, AScreenHearsTheServiceOnlyWhileItsRegistrationLasts) {
  // Notes what it is told in order, so the checks below cover the sequence as well as the
  // contents.
  struct Ear : ScoreService::Listener {
    void scoreAnswer(const ServerAnswer& answer) override { heard.push_back(answer.command()); }
    void deviceKeyAnswered(bool registered) override { heard.push_back(registered ? "key" : "no key"); }
    std::vector<std::string> heard;
  };
  auto service = background();
  Ear first, second;
  // The returned registration is the subscription: it lasts as long as this object does, which is
  // why it must be kept in a variable.
  auto firstEar = service->listen(first);
  {
    // Ends with the block, so second hears topscores but not the key answer that comes after it.
    auto secondEar = service->listen(second);
    answer("topscores", R"({"status":"success"})");
    answer("login", R"({"status":"success"})");  // not the score service's
  }
  gameData::getData()->devid.clear();
  service->getUniqueKey();
  answer("devkey", R"({"status":"success","devid":"k-1"})");
  // A device key answer reaches a listener twice, first as deviceKeyAnswered and then as the
  // general scoreAnswer; the login answer is not passed on at all.
  EXPECT_EQ(first.heard, (std::vector<std::string>{"topscores", "key", "devkey"}));
  EXPECT_EQ(second.heard, std::vector<std::string>{"topscores"}) << "a registration that ended hears nothing more";

  // A listener that leaves while it is told takes nobody else with it.
  struct Leaver : ScoreService::Listener {
    // Dropping its own registration here removes the listener from the service while the service
    // is still going through its listeners.
    void scoreAnswer(const ServerAnswer&) override { ++times, mine.reset(); }
    ScoreService::Registration mine;
    int times = 0;
  } leaver;
  Ear after;
  leaver.mine = service->listen(leaver);
  // Registered behind the leaver, so it would be the one skipped if the removal disturbed the
  // round; it must hear both answers.
  auto afterEar = service->listen(after);
  answer("coins", R"({"status":"success","crd":"3"})");
  answer("coins", R"({"status":"success","crd":"3"})");
  EXPECT_EQ(leaver.times, 1);
  EXPECT_EQ(after.heard, (std::vector<std::string>{"coins", "coins"}));
}

TEST_F(Leaderboard, OpensOnTheSubmitScreenWithTheRecordInItsBoxes) {
  LeaderboardScene* board = open();
  EXPECT_EQ(board->currentScreen, 0);
  EXPECT_EQ(board->currentTab, board->tabs[0]);
  EXPECT_EQ(board->nameBox->getText(), "Ann");
  EXPECT_EQ(board->cityBox->getText(), "Oslo");
  EXPECT_EQ(board->countryBox->getText(), "Norway");
  EXPECT_EQ(board->myScoreLabel->getString(), "My Score:     1234");
  EXPECT_EQ(board->loginLabel->getString(), "Login");
  EXPECT_TRUE(board->postScoreButton->isEnabled());
  // With a key already stored, opening the submit screen sends nothing.
  EXPECT_TRUE(sent().empty());
  // The score arrives as text and goes into the label as it is.
  engine::NotificationCenter::instance().postText("updatescore", "99");
  EXPECT_EQ(board->myScoreLabel->getString(), "My Score:   99");
}

TEST_F(Leaderboard, SubmitScreenWithoutAKeyRegistersAndStaysResponsive) {
  gameData::getData()->devid.clear();
  LeaderboardScene* board = open();
  EXPECT_FALSE(board->postScoreButton->isEnabled());
  EXPECT_FALSE(board->backupScoreButton->isEnabled());
  // Opening the screen without a key asks for one by itself, and both buttons stay disabled until
  // it arrives.
  ASSERT_EQ(sent("devkey").size(), 1u);
  EXPECT_FALSE(board->silent);
  answer("devkey", R"({"status":"success","devid":"k-7"})");
  EXPECT_TRUE(board->postScoreButton->isEnabled());
  EXPECT_TRUE(board->backupScoreButton->isEnabled());
  EXPECT_EQ(gameData::getData()->devid, "k-7");
  // Still answering on this visit.
  gameData::getData()->pid = "p1";
  // A pid is set, so the sync goes straight to its request with no login, and its error line shows
  // that the board still listens after the key answer.
  board->syncCallback(nullptr);
  answer("profile", R"({"status":"error"})");
  EXPECT_EQ(board->statusLabel->getString(), "Error! while retrieving profile");
}

TEST_F(Leaderboard, FailedRegistrationOnTheSubmitScreenSaysSo) {
  gameData::getData()->devid.clear();
  LeaderboardScene* board = open();
  answer("devkey", R"({"status":"error"})");
  EXPECT_EQ(board->statusLabel->getString(), "Error in registering app");
  EXPECT_EQ(board->statusLabel->getColor(), kRed);
  EXPECT_FALSE(board->postScoreButton->isEnabled());
}

TEST_F(Leaderboard, ListScreenFillsItsTableFromTheAnswer) {
  LeaderboardScene* board = open();
  board->showScreen(LeaderboardScene::kToday);
  ASSERT_EQ(sent("topscores").size(), 1u);
  EXPECT_EQ(lastBody("topscores")["report"].GetString(), std::string("daily"));
  EXPECT_EQ(board->listStatusLabel->getString(), "Loading info...");
  // The rows probe the reading: a score with blanks before it and letters after it gives 12.5, a
  // numeric name reads as empty, a missing score reads as 0, and the bare 3 is no row at all,
  // which leaves three of four.
  answer("topscores", R"({"status":"success","rank":"7","list":[)"
                      R"({"name":"Bo","pid":"a","city":"Rome","cont":"IT","scr":"  12.5kg"},)"
                      R"({"name":5,"pid":"b","city":"Oslo","cont":"NO"},)"
                      R"(3,{"name":"Cy","scr":"900"}]})");
  ASSERT_EQ(board->scoreList.size(), 3u);
  EXPECT_FLOAT_EQ(board->scoreList[0]->scr, 12.5f);
  EXPECT_EQ(board->scoreList[1]->name, "") << "a member of the wrong type reads as empty";
  EXPECT_FLOAT_EQ(board->scoreList[1]->scr, 0);
  EXPECT_EQ(board->scoreList[2]->name, "Cy");
  EXPECT_EQ(board->listTable->numberOfCells(), 3);
  EXPECT_EQ(board->rankLabel->getString(), "MY RANK: 7");
  EXPECT_EQ(board->listStatusLabel->getString(), "");

  // First row "1." on the even stripe, with its score and place.
  engine::TableViewCell* first = board->listTable->cellAtIndex(0);
  ASSERT_NE(first, nullptr);
  std::vector<std::string> texts;
  // The row's children are not all labels, so the cast picks out the texts, in child order: place,
  // score, name, then city and country. The score 12.5 is shown as 12.
  for (const auto& child : first->getChildren())
    if (auto label = dynamic_cast<engine::Label*>(child.get())) texts.push_back(label->getString());
  EXPECT_EQ(texts, (std::vector<std::string>{"1.", "12", "Bo", "Rome / IT"}));
}

TEST_F(Leaderboard, ListScreensAreBuiltOnceAndAskTheirOwnReport) {
  LeaderboardScene* board = open();
  board->showScreen(LeaderboardScene::kToday);
  board->showScreen(LeaderboardScene::kWeek);
  // Going back to a list already built must not ask again, so five calls make four requests.
  board->showScreen(LeaderboardScene::kToday);
  board->showScreen(LeaderboardScene::kAheadPlayers);
  board->showScreen(LeaderboardScene::kAllTime);
  auto lists = sent("topscores");
  ASSERT_EQ(lists.size(), 4u);
  std::vector<std::string> reports;
  for (const auto& request : lists) {
    rapidjson::Document body;
    body.Parse(request.body.c_str());
    reports.push_back(std::string(body["report"].GetString()) + "/" + std::to_string(body["cat"].GetInt()));
  }
  // The ahead list and the all-time list both ask for the "all" report and differ in the category,
  // 2 against 1.
  EXPECT_EQ(reports, (std::vector<std::string>{"daily/1", "weekly/1", "all/2", "all/1"}));
  board->showScreen(LeaderboardScene::kRichest);
  EXPECT_EQ(sent("richest").size(), 1u);
}

TEST_F(Leaderboard, FailuresShowTheirLinesInRed) {
  LeaderboardScene* board = open();
  // Empty data stands for no connection, which has its own line, apart from an answer that reports
  // failure.
  answer("profile", "");
  EXPECT_EQ(board->statusLabel->getString(), "Error! unable to connect");
  board->showScreen(LeaderboardScene::kWeek);
  // A list that comes with a failed status is not used: the table stays empty even though a row is
  // there.
  answer("topscores", R"({"status":"fail","list":[{"name":"x"}]})");
  EXPECT_EQ(board->listStatusLabel->getString(), "Error! while retrieving list");
  EXPECT_EQ(board->listStatusLabel->getColor(), kRed);
  EXPECT_TRUE(board->scoreList.empty());
  answer("topscores", "");
  EXPECT_EQ(board->listStatusLabel->getString(), "Error! unable to connect");
  // Another screen's answer is not this one's, connected or not.
  board->listStatusLabel->setString("");
  answer("messages", "");
  EXPECT_EQ(board->listStatusLabel->getString(), "");
}

TEST_F(Leaderboard, ProfileAnswerFillsTheRecordAndTheBoxes) {
  LeaderboardScene* board = open();
  const std::string profile = R"({"status":"success","name":"Zed","city":"Lima","cont":"Peru"})";
  // Nothing has asked for a profile yet, so this answer must leave the record alone; the same text
  // is accepted after the sync below.
  answer("profile", profile);
  EXPECT_EQ(gameData::getData()->name, "Ann") << "a profile the scene did not ask for is not its own";
  gameData::getData()->pid = "p1";
  board->syncCallback(nullptr);
  ASSERT_EQ(sent("profile").size(), 1u);
  answer("profile", profile);
  EXPECT_EQ(gameData::getData()->name, "Zed");
  EXPECT_EQ(board->cityBox->getText(), "Lima");
  EXPECT_EQ(board->countryBox->getText(), "Peru");
  EXPECT_EQ(board->statusLabel->getString(), "Successfully fetched profile data!");
}

TEST_F(Leaderboard, LogoutNeedsNoRequestAndPostScoreKeepsWhatWasTyped) {
  gameData::getData()->pid = "p1";
  LeaderboardScene* board = open();
  EXPECT_EQ(board->loginLabel->getString(), "Logout");
  // Logging out just clears the pid locally, so the host sees no request.
  board->loginCallback(nullptr);
  EXPECT_EQ(gameData::getData()->pid, "");
  EXPECT_EQ(board->loginLabel->getString(), "Login");
  EXPECT_TRUE(sent().empty());

  board->nameBox->setText("Newname");
  // The boxes are saved to the record before the backup is built, so both hold the typed name.
  board->postScoreCallback(nullptr);
  EXPECT_EQ(gameData::getData()->name, "Newname");
  ASSERT_EQ(sent("backup").size(), 1u);
  EXPECT_EQ(lastBody("backup")["name"].GetString(), std::string("Newname"));
}

TEST_F(Leaderboard, PendingActionRunsOnceAfterALogin) {
  LeaderboardScene* board = open();
  // With no pid the sync cannot be sent, so it is kept as the pending action and the login form
  // opens.
  board->syncCallback(nullptr);
  EXPECT_EQ(board->pendingAction, LeaderboardScene::kSyncProfile);
  ASSERT_NE(board->loginDialog, nullptr);
  EXPECT_TRUE(board->dialogOpen);
  // The pid must be in place before the notification, since the pending request is sent from it
  // and reads the pid then.
  gameData::getData()->pid = "p5";
  engine::NotificationCenter::instance().postText("userloggedin", "1");
  EXPECT_EQ(board->loginLabel->getString(), "Logout");
  ASSERT_EQ(sent("profile").size(), 1u);
  EXPECT_EQ(sent("profile")[0].body, R"({"pid":"p5"})");
  // A later, unrelated login does not run the old action again.
  engine::NotificationCenter::instance().postText("userloggedin", "1");
  // The pending action is cleared when it runs; left set, each later login would fetch the profile
  // again.
  EXPECT_EQ(sent("profile").size(), 1u);
}

TEST_F(Leaderboard, LoginFormHidesAndShowsTheSubmitScreen) {
  LeaderboardScene* board = open();
  board->loginCallback(nullptr);
  EXPECT_FALSE(board->nameBox->isVisible());
  EXPECT_FALSE(board->loginLabel->isVisible());
  // The form's notification with "1" brings the hidden submit controls back.
  engine::NotificationCenter::instance().postText("enabledisbalelead", "1");
  EXPECT_TRUE(board->nameBox->isVisible());
}

TEST_F(Leaderboard, BackClosesTheAccountFormFirst) {
  LeaderboardScene* board = open();
  board->loginCallback(nullptr);
  ASSERT_NE(board->loginDialog, nullptr);
  board->onKeyReleased(engine::KeyCode::Back, nullptr);
  // Back must release the form, drop the gate and show the submit controls again, the same state
  // the form leaves when it closes itself.
  EXPECT_EQ(board->loginDialog, nullptr);
  EXPECT_FALSE(board->dialogOpen);
  EXPECT_TRUE(board->nameBox->isVisible());
}

TEST(ServerAnswerReading, EnvelopesThatAreNotObjectsReadAsEmpty) {
  // An answer is JSON within JSON: an object whose "data" is a string that is parsed in its turn.
  // Tried here are no text, an array, null, data that is an object, data that is not JSON, and an
  // envelope cut off in the middle of a string.
  for (const char* envelope : {"", "[]", "null", R"({"command":3,"data":{}})", R"({"data":"x"})", "{\"data\":\"\\"}) {
    ServerAnswer answer{std::string(envelope)};
    EXPECT_FALSE(answer.success()) << envelope;
    EXPECT_EQ(answer.text("status"), "") << envelope;
    EXPECT_TRUE(answer.rows("list").empty()) << envelope;
  }
  // A successful answer whose "list" is an object rather than an array still gives no rows.
  ServerAnswer ok{std::string(R"({"command":"myrank","data":"{\"status\":\"success\",\"list\":{}}"})")};
  EXPECT_TRUE(ok.success());
  EXPECT_EQ(ok.command(), "myrank");
  EXPECT_TRUE(ok.rows("list").empty());
  EXPECT_FLOAT_EQ(leadingNumber("inf"), 0);
  EXPECT_FLOAT_EQ(leadingNumber(""), 0);
  // Reading skips the blank, takes the sign and exponent, -3.25 * 10 = -32.5, and stops at the x.
  EXPECT_FLOAT_EQ(leadingNumber(" -3.25e1x"), -32.5f);
}

TEST_F(Leaderboard, AnUnknownDeviceIsRegisteredAgainOnceAndTheRequestSentAgain) {
  const std::string refused = R"({"status":"failed","error":"unknown device, register it first"})";
  struct Case {
    const char* command;
    std::function<void(LeaderboardScene*)> send;
    // The name under which the request carries the device key: myrank says devID, the others did.
    const char* keyMember;
  };
  const std::vector<Case> cases = {
      {"topscores", [](LeaderboardScene* board) { board->showScreen(LeaderboardScene::kToday); }, "did"},
      {"myrank", [](LeaderboardScene*) { ScoreService::instance().getMyLeaderboardRank(); }, "devID"},
      {"backup", [](LeaderboardScene* board) { board->postScoreCallback(nullptr); }, "did"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // The renewed registration is allowed once a run, so each case needs the service reset to get
    // its own.
    background();
    gameData::getData()->devid = "dev-old";
    recorder().calls.clear();
    director()->reset();
    LeaderboardScene* board = open();
    c.send(board);
    ASSERT_EQ(sent(c.command).size(), 1u);
    answer(c.command, refused);
    ASSERT_EQ(sent("devkey").size(), 1u) << "a new key is asked for";
    // The list label does not exist until a list screen has been shown, so two of the cases
    // compare an empty text.
    EXPECT_EQ(board->listStatusLabel ? board->listStatusLabel->getString() : "",
              c.command == std::string("topscores") ? "Loading info..." : "")
        << "the refusal is not shown while it heals";
    answer("devkey", R"({"status":"success","devid":"dev-new"})");
    EXPECT_EQ(gameData::getData()->devid, "dev-new");
    auto again = sent(c.command);
    // At least two, because storing a new key can send a backup of its own besides the repeated
    // request.
    ASSERT_GE(again.size(), 2u) << "sent again";
    rapidjson::Document body;
    body.Parse(again[1].body.c_str());
    EXPECT_EQ(body[c.keyMember].GetString(), std::string("dev-new"));
    // Refused again: shown, and no third key.
    answer(c.command, refused);
    // The count stays at one because this case's single renewal is spent, so a second refusal
    // cannot start an endless round of keys and retries.
    EXPECT_EQ(sent("devkey").size(), 1u);
  }
  // Once a run: a later refusal is shown instead of asking for yet another key.
  director()->reset();
  // background() is deliberately not called here: the renewal spent in the last case still counts,
  // and so does its devkey request, the one found below.
  LeaderboardScene* board = open();
  board->showScreen(LeaderboardScene::kWeek);
  answer("topscores", refused);
  EXPECT_EQ(board->listStatusLabel->getString(), "Error! while retrieving list");
  EXPECT_EQ(sent("devkey").size(), 1u);
}

}  // namespace
