// The support screen and its forum post dialog driven through the Director,
// with the server's answers delivered as "httpresponse" envelopes.
#include "game/online/SupportScene.h"

#include <gtest/gtest.h>

#include "engine/platform/NotificationCenter.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "game/state/gameData.h"
#include "tests/game/OnlineFixture.h"

namespace {

constexpr engine::Color4B kRed(255, 0, 0, 255);
constexpr engine::Color4B kGreen(0, 128, 0, 255);

// Each test starts with the support screen pushed over an empty root scene and then plays both
// sides. It calls the screen's callbacks directly instead of tapping, reads what went out through
// sent(), and hands back a reply with answer(). Since answer() needs no earlier request, a test
// can also deliver replies the screen never asked for.
class SupportSceneTest : public gametest::OnlineFixture {
 protected:
  SupportSceneTest() {
    // The pictures are registered before the screen is built, because the tests later tell tabs
    // and stripes apart by texture name.
    for (const char* name :
         {"bg.png", "header.png", "board.png", "popupheader.png", "liststripe1.png", "liststripe2.png",
          "supportedit.png", "button1.png", "button3.png", "buttonfocus1.png", "buttondisabled1.png"})
      image(std::string("leaderboard/") + name, 160, 85);
    // The root scene runs first so that the support screen is pushed on top of something, which
    // leaves a scene to return to when the close test pops it.
    auto root = engine::Scene::create();
    run(root.get());
    director()->pushScene(SupportScene::scene());
    frames(1);
    // SupportScene::scene() wraps the screen in a scene, as its first child. The cast gives null
    // if that child is something else, which the first test asserts against. The pointer owns
    // nothing, so it must not be used once the scene has been popped.
    support = dynamic_cast<SupportScene*>(director()->getRunningScene()->getChildren().front().get());
  }

  // Builds a successful list answer in which each field follows from the running number, so a test
  // can tell which page it sees. page(10, 5) yields ids 10 to 14, and its first entry is pid "p10"
  // with "Message 10".
  static std::string page(int first, int count) {
    std::string items;
    for (int i = 0; i < count; ++i) {
      const int n = first + i;
      if (i) items += ",";
      items += "{\"id\":" + std::to_string(n) + ",\"thid\":0,\"pid\":\"p" + std::to_string(n) +
               "\",\"name\":\"Player " + std::to_string(n) + "\",\"msg\":\"Message " + std::to_string(n) + "\"}";
    }
    return "{\"status\":\"success\",\"itemlist\":[" + items + "]}";
  }
  // A null node, a node that is no sprite and a sprite without a texture all give "", so a missing
  // picture fails the comparison instead of crashing the test.
  static std::string imageOf(engine::Node* node) {
    auto* sprite = dynamic_cast<engine::Sprite*>(node);
    return sprite && sprite->getTexture() ? sprite->getTexture()->getName() : "";
  }
  // Keeps the labels in child order and skips children of other types, such as the stripe sprite.
  static std::vector<std::string> cellTexts(engine::TableViewCell* cell) {
    std::vector<std::string> texts;
    for (const auto& child : cell->getChildren())
      if (auto* label = dynamic_cast<engine::Label*>(child.get())) texts.push_back(label->getString());
    return texts;
  }
  SupportScene* openForum() {
    support->forumCallback(nullptr);
    return support;
  }

  SupportScene* support = nullptr;
};

TEST_F(SupportSceneTest, OpensOnTheFeedbackScreenAndBuildsTheForumOnceWhenAskedFor) {
  ASSERT_NE(support, nullptr);
  EXPECT_EQ(support->currentScreen, 0);
  EXPECT_EQ(support->selectedTab, support->feedbackTab);
  EXPECT_EQ(imageOf(support->feedbackTab->getNormalImage()), "leaderboard/button1.png");
  EXPECT_EQ(imageOf(support->forumTab->getNormalImage()), "leaderboard/button3.png");
  // The list label does not exist until the forum is first opened, so a test must open the forum
  // before it reads listStatus.
  EXPECT_EQ(support->listStatus, nullptr);
  ASSERT_NE(support->messageBox, nullptr);
  EXPECT_EQ(support->messageBox->getMaxLength(), 255);

  openForum();
  EXPECT_EQ(support->currentScreen, 2);
  EXPECT_EQ(imageOf(support->forumTab->getNormalImage()), "leaderboard/button1.png");
  EXPECT_EQ(imageOf(support->feedbackTab->getNormalImage()), "leaderboard/button3.png");
  ASSERT_NE(support->listStatus, nullptr);
  EXPECT_EQ(support->listStatus->getString(), "Loading messages...");
  EXPECT_FALSE(support->prevButton->isEnabled());
  EXPECT_FALSE(support->messageBox->isVisible()) << "the feedback screen is hidden";

  answer("messages", page(0, 10));
  // The table's address is kept across the tab change. Finding the same pointer afterwards shows
  // that the forum was hidden and shown again, not rebuilt.
  engine::TableView* table = support->table;
  support->feedbackCallback(nullptr);
  EXPECT_TRUE(support->messageBox->isVisible());
  EXPECT_FALSE(table->isVisible());
  openForum();
  EXPECT_EQ(support->table, table) << "switching tabs keeps the forum and its page";
  EXPECT_EQ(support->messages.size(), 10u);
  EXPECT_TRUE(table->isVisible());
}

TEST_F(SupportSceneTest, PagesForwardAndBackByTheMessagesHeld) {
  openForum();
  answer("messages", page(0, 10));
  ASSERT_EQ(support->messages.size(), 10u);
  EXPECT_EQ(support->listStatus->getString(), "");
  EXPECT_TRUE(support->nextButton->isEnabled());

  // The index moves on by the number of messages held, before the answer arrives: 0 + 10 = 10
  // here, and 10 + 5 = 15 after the short page.
  support->nextCallback(nullptr);
  EXPECT_EQ(support->pageIndex, 10);
  EXPECT_TRUE(support->prevButton->isEnabled());
  EXPECT_EQ(support->listStatus->getString(), "Loading messages...");
  answer("messages", page(10, 5));
  ASSERT_EQ(support->messages.size(), 5u);
  EXPECT_EQ(support->messages[0]->message, "Message 10");
  EXPECT_EQ(support->messages[0]->pid, "p10");
  EXPECT_EQ(support->messages[0]->id, 10);

  support->nextCallback(nullptr);
  EXPECT_EQ(support->pageIndex, 15);
  // A successful but empty list is the end marker. It turns the next button off and leaves the
  // five messages in place, while pageIndex stays at 15.
  answer("messages", "{\"status\":\"success\",\"itemlist\":[]}");
  EXPECT_FALSE(support->nextButton->isEnabled()) << "an empty page ends the forum";
  EXPECT_EQ(support->messages.size(), 5u) << "and keeps the page on screen";

  // Going back takes 15 to 5, a step of ten although five messages are held. The second step goes
  // from 5 to 0 and not below, and at 0 the previous button goes off.
  support->prevCallback(nullptr);
  EXPECT_EQ(support->pageIndex, 5);
  EXPECT_TRUE(support->prevButton->isEnabled());
  support->prevCallback(nullptr);
  EXPECT_EQ(support->pageIndex, 0);
  EXPECT_FALSE(support->prevButton->isEnabled());
}

TEST_F(SupportSceneTest, RequestsCarryTheirMembersInOrder) {
  openForum();
  ASSERT_EQ(sent("messages").size(), 1u) << "the forum asks for its first page once";
  EXPECT_EQ(sent("messages")[0].path, "/Message.svc/Rest/messages");
  // The whole body is compared as text, so the order of the members counts as well as their
  // values. Adding or moving a member in the request breaks this line.
  EXPECT_EQ(sent("messages")[0].body, R"({"game":"967390","type":1,"thid":0,"pid":0,"index":0,"count":10})");
  answer("messages", page(0, 10));
  support->nextCallback(nullptr);
  EXPECT_EQ(sent("messages").back().body, R"({"game":"967390","type":1,"thid":0,"pid":0,"index":10,"count":10})");
  support->feedbackCallback(nullptr);
  support->forumCallback(nullptr);
  // The two requests are the first page and the one from nextCallback; the tab changes in between
  // added none.
  EXPECT_EQ(sent("messages").size(), 2u) << "showing the forum again asks for nothing";

  // With a player id set, sending goes straight to the post. Without one the login form would open
  // instead.
  gameData::getData()->pid = "pid-7";
  support->feedbackCallback(nullptr);
  support->sendMessageCallback(nullptr);
  EXPECT_TRUE(sent("messagepost").empty()) << "an empty box sends nothing";
  EXPECT_EQ(support->postStatus->getString(), "");
  // The quotes in the text check that the body is escaped: they must arrive as \" inside the JSON
  // string.
  support->messageBox->setText("Say \"hi\"");
  support->sendMessageCallback(nullptr);
  ASSERT_EQ(sent("messagepost").size(), 1u);
  EXPECT_EQ(sent("messagepost")[0].path, "/Message.svc/Rest/message");
  // Feedback is posted with type 2, while the forum dialog further down posts to the same service
  // with type 1.
  EXPECT_EQ(sent("messagepost")[0].body, R"({"game":"967390","pid":"pid-7","message":"Say \"hi\"","type":2,"thid":0})");
  EXPECT_EQ(support->messageBox->getText(), "Say \"hi\"") << "the box keeps its text";

  support->forumCallback(nullptr);
  support->postMessageCallback(nullptr);
  frames(30);
  // The post dialog is a SupportScene too, with its own messageBox and callbacks. The cast would
  // give null if the login form had opened in its place.
  auto* dialog = dynamic_cast<SupportScene*>(support->openDialog());
  ASSERT_NE(dialog, nullptr);
  dialog->messageBox->setText("Tip");
  dialog->postMessageDlgCallback(nullptr);
  EXPECT_EQ(sent("messagepost").back().body, R"({"game":"967390","pid":"pid-7","message":"Tip","type":1,"thid":0})");
  // The record is reached through getData() and does not belong to the fixture, so the id is
  // cleared to keep it from leaking into later tests.
  gameData::getData()->pid.clear();
}

TEST_F(SupportSceneTest, AnExpiredLoginIsDroppedSoTheNextSendAsksForALogin) {
  gameData::getData()->pid = "pid-old";
  support->messageBox->setText("Thanks");
  support->sendMessageCallback(nullptr);
  ASSERT_EQ(sent("messagepost").size(), 1u);
  // The refusal's error text makes the difference: "please log in" drops the player id, while the
  // "unknown device" refusal in the next test leaves it alone.
  answer("messagepost", R"({"status":"failed","error":"please log in"})");
  EXPECT_EQ(support->postStatus->getString(), "Error! while postin message!");
  // Loading the record again shows that the id was dropped from the saved data too, not just from
  // memory.
  gameData::getData()->load();
  EXPECT_EQ(gameData::getData()->pid, "");
  // The box still holds "Thanks", so the missing player id is what stops this send, not an empty
  // text.
  support->sendMessageCallback(nullptr);
  EXPECT_EQ(sent("messagepost").size(), 1u) << "no second post with the dead login";
  EXPECT_NE(support->openDialog(), nullptr) << "the login form asks for a login";
}

// The message service knows players by their login, not their device: no
// support request carries a device key, so none can be refused for one and
// need the score service's re-registration. Should a server refuse a post
// that way all the same, the player sees the error and can send again.
TEST_F(SupportSceneTest, RequestsCarryNoDeviceKeyAndADeviceRefusalLeavesTheScreenUsable) {
  gameData::getData()->pid = "pid-7";
  // A recognisable key is put into the record so that searching the bodies for it means something;
  // with an empty devid the search could not show a leak.
  gameData::getData()->devid = "dev-3";
  openForum();
  support->feedbackCallback(nullptr);
  support->messageBox->setText("More wheels");
  support->sendMessageCallback(nullptr);
  // sent() without a command walks the forum's list request as well as the feedback post.
  for (const auto& request : sent()) {
    SCOPED_TRACE(request.command);
    EXPECT_EQ(request.body.find("dev-3"), std::string::npos) << request.body;
  }
  answer("messagepost", R"({"status":"failed","error":"unknown device, register it first"})");
  EXPECT_EQ(support->postStatus->getString(), "Error! while postin message!");
  EXPECT_EQ(gameData::getData()->pid, "pid-7") << "the login stays";
  EXPECT_TRUE(sent("devkey").empty()) << "nothing to register again";
  // No text is typed again: the box kept it after the refusal, and the kept player id lets the
  // post go out without a login form.
  support->sendMessageCallback(nullptr);
  EXPECT_EQ(sent("messagepost").size(), 2u) << "the next Send goes out";
  EXPECT_EQ(support->openDialog(), nullptr);
  gameData::getData()->pid.clear();
  gameData::getData()->devid.clear();
}

TEST_F(SupportSceneTest, AValidLoginSendsTheWaitingFeedbackWithoutASecondTap) {
  support->messageBox->setText("Thanks");
  // No player id is set in this test, so the tap opens the login form and the feedback waits
  // instead of being posted.
  support->sendMessageCallback(nullptr);
  EXPECT_TRUE(sent("messagepost").empty());
  frames(30);
  // The answer stores pid-5 first and then runs the waiting send, which is why the body below
  // already carries the new id.
  answer("login", R"({"status":"success","valid":"yes","pid":"pid-5"})");
  ASSERT_EQ(sent("messagepost").size(), 1u);
  EXPECT_EQ(sent("messagepost")[0].body, R"({"game":"967390","pid":"pid-5","message":"Thanks","type":2,"thid":0})");
  // The first answer used up the waiting action and closed the form, so a repeated one finds
  // nothing left to finish.
  answer("login", R"({"status":"success","valid":"yes","pid":"pid-5"})");
  EXPECT_EQ(sent("messagepost").size(), 1u) << "a second answer does not send it again";
  gameData::getData()->pid.clear();
}

TEST_F(SupportSceneTest, CellsAlternateStripesAndShowNameAndMessage) {
  openForum();
  answer("messages", page(0, 3));
  frames(1);
  for (ssize_t i = 0; i < 3; ++i) {
    // The cell is requested straight from the screen as the table's data source, so the check does
    // not depend on which rows are scrolled into view.
    auto cell = support->tableCellAtIndex(support->table, i);
    ASSERT_EQ(cell->getChildrenCount(), 3u);
    // The stripe must be the first child, beneath the two labels. Row 0 is even and gets
    // liststripe2, row 1 gets liststripe1, and row 2 gets liststripe2 again.
    EXPECT_EQ(imageOf(cell->getChildren().front().get()),
              i % 2 == 0 ? "leaderboard/liststripe2.png" : "leaderboard/liststripe1.png");
    const std::string n = std::to_string(i);
    EXPECT_EQ(cellTexts(cell.get()), (std::vector<std::string>{"Player " + n + " >", "Message " + n}));
  }
  EXPECT_EQ(support->table->numberOfCells(), 3);
}

TEST_F(SupportSceneTest, AnswersThatFailOrCannotBeReadShowTheirErrors) {
  // One row per answer: forum says whether to open the forum first, and onList which of the two
  // status labels must show the text.
  struct Case {
    const char* what;
    bool forum;
    const char* command;
    const char* data;
    bool onList;
    const char* shown;
    engine::Color4B colour;
  };
  // An empty answer means no connection. Data that is cut short or is an array instead of an
  // object ends in the same error as a plain refusal. The last row has a success status but an
  // empty devid, and that still counts as a failure.
  const Case cases[] = {
      {"no connection, feedback", false, "messagepost", "", false, "Error! unable to connect", kRed},
      {"no connection, forum", true, "messages", "", true, "Error! unable to connect", kRed},
      {"messages refused", true, "messages", "{\"status\":\"failed\"}", true, "Error! while retrieving profile", kRed},
      {"messages not an object", true, "messages", "[1,2]", true, "Error! while retrieving profile", kRed},
      {"post refused", false, "messagepost", "{\"status\":\"fail\"}", false, "Error! while postin message!", kRed},
      {"post garbage", false, "messagepost", "{\"status\":", false, "Error! while postin message!", kRed},
      {"post stored", false, "messagepost", "{\"status\":\"success\"}", false, "Message posted successfully", kGreen},
      {"devkey refused", true, "devkey", "{\"status\":\"success\",\"devid\":\"\"}", true, "Error in registering app",
       kRed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.forum) openForum();
    answer(c.command, c.data);
    // The label is looked up after the forum was opened, since listStatus is null before that.
    engine::Label* label = c.onList ? support->listStatus : support->postStatus;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), c.shown);
    // Comparing green and red is enough here: an error has 0 and 255, a stored post 128 and 0.
    EXPECT_EQ(label->getTextColor().g, c.colour.g);
    EXPECT_EQ(label->getTextColor().r, c.colour.r);
    // Going back to the feedback screen gives the next row the same starting point, whichever
    // screen this one used.
    support->feedbackCallback(nullptr);
  }
}

TEST_F(SupportSceneTest, MessagesWithWrongMemberTypesReadAsDefaults) {
  openForum();
  // The bare 7 is no object and is skipped, leaving two messages. In the first of them the number
  // given as name reads as "", the text given as id reads as 0, and 1e40, far beyond an int, reads
  // as 0 for thid. Its valid msg is kept.
  answer("messages",
         "{\"status\":\"success\",\"itemlist\":[7,{\"name\":5,\"msg\":\"hi\",\"id\":\"x\",\"thid\":1e40},"
         "{\"name\":\"Ann\",\"msg\":\"there\",\"id\":3}]}");
  ASSERT_EQ(support->messages.size(), 2u);
  EXPECT_EQ(support->messages[0]->name, "");
  EXPECT_EQ(support->messages[0]->message, "hi");
  EXPECT_EQ(support->messages[0]->id, 0);
  EXPECT_EQ(support->messages[0]->thid, 0);
  EXPECT_EQ(support->messages[1]->id, 3);
  // An itemlist that is no array acts like an empty page: the messages stay and the next button
  // goes off.
  answer("messages", "{\"status\":\"success\",\"itemlist\":\"none\"}");
  EXPECT_EQ(support->messages.size(), 2u);
  EXPECT_FALSE(support->nextButton->isEnabled());
}

TEST_F(SupportSceneTest, ADeviceKeyAnswerIsStored) {
  answer("devkey", "{\"status\":\"success\",\"devid\":\"dev-42\"}");
  EXPECT_EQ(gameData::getData()->devid, "dev-42");
  // Memory is cleared before load(), so the value found afterwards can only come from the saved
  // record.
  gameData::getData()->devid.clear();
  gameData::getData()->load();
  EXPECT_EQ(gameData::getData()->devid, "dev-42");
}

TEST_F(SupportSceneTest, PostingInsertsTheMessageAtTheTopWithThePlayersName) {
  gameData::getData()->pid = "pid-1";
  gameData::getData()->name = "Mara";
  openForum();
  answer("messages", page(0, 2));
  support->postMessageCallback(nullptr);
  frames(30);
  auto* dialog = dynamic_cast<SupportScene*>(support->openDialog());
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isPostDialog);
  // A screen number of -1 and an empty screens list set the dialog apart from the full screen,
  // which starts at 0.
  EXPECT_EQ(dialog->currentScreen, -1);
  EXPECT_TRUE(dialog->screens.empty()) << "the dialog builds no support screen";
  // A forum post is limited to 115 characters, against 255 for feedback.
  EXPECT_EQ(dialog->messageBox->getMaxLength(), 115);
  EXPECT_EQ(SupportScene::ScreenView, 0);

  dialog->postMessageDlgCallback(nullptr);
  EXPECT_EQ(support->messages.size(), 2u) << "an empty box posts nothing";
  dialog->messageBox->setText("Hold the sevens");
  dialog->postMessageDlgCallback(nullptr);
  // The new message appears in the list of the screen behind the dialog, at index 0, before the
  // server has answered the post.
  ASSERT_EQ(support->messages.size(), 3u);
  EXPECT_EQ(support->messages[0]->message, "Hold the sevens");
  EXPECT_EQ(support->messages[0]->name, "Mara");
  EXPECT_EQ(dialog->messageBox->getText(), "Hold the sevens");

  // Screen and dialog are both open when this answer arrives. The screen replaces its list, so the
  // locally inserted message goes and two remain.
  answer("messages", page(0, 2));
  EXPECT_EQ(support->messages.size(), 2u) << "the post dialog leaves the list answers to the screen";
  // The result of the post is shown on the dialog's own status label, where the player is looking.
  answer("messagepost", "{\"status\":\"success\"}");
  EXPECT_EQ(dialog->postStatus->getString(), "Message posted successfully");

  dialog->closeDlgCallback(nullptr);
  frames(30);
  EXPECT_FALSE(support->dialogOpen);
  EXPECT_EQ(support->openDialog(), nullptr);
  gameData::getData()->pid.clear();
}

TEST_F(SupportSceneTest, WithoutAnAccountTheLoginFormOpensAndAValidLoginFinishesTheAction) {
  gameData* record = gameData::getData();
  record->pid.clear();
  support->messageBox->setText("More wheels please");
  support->sendMessageCallback(nullptr);
  frames(30);
  ASSERT_TRUE(support->loginDialog);
  EXPECT_EQ(support->loginDialog->getParent(), support);
  // The interrupted action is remembered here while the form is open, so that a valid login knows
  // what to finish.
  EXPECT_EQ(support->pendingAction, SupportScene::kSendFeedback);

  // A typed login name is in the record while the request runs; the refused login must clear it
  // again.
  record->uid = "mara";
  answer("login", "{\"status\":\"failed\"}");
  EXPECT_EQ(record->uid, "");
  EXPECT_EQ(support->postStatus->getString(), "Error! while authentication");
  // A login needs a success status, "yes" for valid and a player id that is not empty. This answer
  // fails the second condition and the next one the third, and neither may change the record.
  answer("login", "{\"status\":\"success\",\"valid\":\"no\",\"pid\":\"pid-9\"}");
  EXPECT_TRUE(record->pid.empty());
  answer("login", "{\"status\":\"success\",\"valid\":\"yes\",\"pid\":\"\"}");
  EXPECT_TRUE(record->pid.empty()) << "a valid login without a player id is not a login";

  answer("login", "{\"status\":\"success\",\"valid\":\"yes\",\"pid\":\"pid-9\"}");
  EXPECT_EQ(record->pid, "pid-9");
  EXPECT_FALSE(support->loginDialog);
  EXPECT_FALSE(support->dialogOpen);
  EXPECT_EQ(support->pendingAction, SupportScene::kNoAction);
  EXPECT_TRUE(support->postStatus->isVisible());
  // The earlier authentication error is gone once the login succeeds, and the post that follows
  // has no answer yet.
  EXPECT_EQ(support->postStatus->getString(), "");
  record->pid.clear();
  record->load();
  EXPECT_EQ(record->pid, "pid-9") << "the player id is saved";

  // A later login answer, with no form open, changes nothing.
  record->pid = "";
  answer("login", "{\"status\":\"success\",\"valid\":\"yes\",\"pid\":\"pid-10\"}");
  EXPECT_EQ(record->pid, "");
}

TEST_F(SupportSceneTest, ALoginAnswerAfterTheFormClosedIsIgnoredAndAValidOneOpensThePostDialog) {
  gameData* record = gameData::getData();
  record->pid.clear();
  openForum();
  support->postMessageCallback(nullptr);
  frames(30);
  ASSERT_TRUE(support->loginDialog);
  // The form is removed without any login answer, as when the player closes it while a request is
  // still under way.
  GraphicsBase::removeDialogZoomed(support->loginDialog.get());
  frames(30);
  answer("login", "{\"status\":\"success\",\"valid\":\"yes\",\"pid\":\"pid-3\"}");
  EXPECT_TRUE(record->pid.empty()) << "the closed form is not touched";

  support->postMessageCallback(nullptr);
  frames(30);
  ASSERT_TRUE(support->loginDialog);
  // The form is open this time but busy with recovery, so the same valid answer must not log the
  // player in.
  support->loginDialog->currentAction = LoginDialog::kRecover;
  answer("login", "{\"status\":\"success\",\"valid\":\"yes\",\"pid\":\"pid-3\"}");
  EXPECT_TRUE(record->pid.empty()) << "a form that is not logging in is left alone";
  support->loginDialog->currentAction = LoginDialog::kLogin;
  answer("login", "{\"status\":\"success\",\"valid\":\"yes\",\"pid\":\"pid-3\"}");
  EXPECT_EQ(record->pid, "pid-3");
  // Here the action that waited was opening the post dialog, so the login form gives way to it
  // without a second tap.
  auto* dialog = dynamic_cast<SupportScene*>(support->openDialog());
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isPostDialog);
  record->pid.clear();
}

TEST_F(SupportSceneTest, CloseStopsListeningAndPopsTheScreen) {
  const size_t before = director()->getSceneCount();
  // The pop may free the screen, so after this call the test looks at the director and the
  // notification center and no longer at support.
  support->closeCallback(nullptr);
  frames(1);
  EXPECT_EQ(director()->getSceneCount(), before - 1);
  // An observer left behind would have its callback run on a screen that is gone.
  EXPECT_EQ(engine::NotificationCenter::instance().observerCount("forummsgposted"), 0u);
}

}  // namespace
