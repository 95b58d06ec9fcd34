#pragma once
// The support screen (feedback to the support team and the game's forum, read
// page by page) and, as a second instance over it, the forum's post dialog.
// SupportScene::ScreenView decides at initialisation which one an instance
// becomes: 0 the support screen, 1 nothing yet (its creator then builds the
// post dialog with getPostMessageLayer).
//
// Sending needs an account: without a stored player id the screen opens the
// login form and finishes the action itself when a valid "login" answer
// arrives while that form is still open and logging in.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/TableView.h"
#include "game/online/LoginDialog.h"
#include "game/online/supportmessage.h"
#include "game/ui/FormWidgets.h"
#include "game/ui/GraphicsBase.h"

class ServerAnswer;

class SupportScene : public GraphicsBase,
                     public engine::EditBoxDelegate,
                     public engine::TableViewDataSource,
                     public engine::TableViewDelegate,
                     public LoginOwner {
 public:
  // The support screen handles its own login answers; the forms only need
  // a screen to be shown over.
  GraphicsBase& loginScreen() override { return *this; }

  static int32_t ScreenView;
  static constexpr const char* pref = "leaderboard/";

  // Message kinds on the message service.
  static constexpr int32_t kForumMessage = 1;
  static constexpr int32_t kFeedback = 2;
  static constexpr int32_t kPageSize = 10;
  // What a valid login is followed by.
  enum PendingAction : int32_t { kNoAction = 0, kOpenPostDialog = 1, kSendFeedback = 2 };

  static engine::Ptr<engine::Scene> scene();
  ~SupportScene() override;
  bool init() override;

  // --- requests ----------------------------------------------------------
  static void getMessages(const std::string& game, int32_t type, int32_t thid, int32_t index, int32_t count);
  static void createMessage(const std::string& game, const std::string& pid, int32_t type, int32_t thid,
                            const std::string& message);

  // --- support screen ------------------------------------------------------
  void getBackGroundLayer();
  void showScreen(int32_t n);
  std::vector<engine::Node*> getSubmitLayer();
  std::vector<engine::Node*> getListLayer();
  void feedbackCallback(engine::Ref* sender);
  void forumCallback(engine::Ref* sender);
  void closeCallback(engine::Ref* sender);
  void sendMessageCallback(engine::Ref* sender);
  void prevCallback(engine::Ref* sender);
  void nextCallback(engine::Ref* sender);
  void postMessageCallback(engine::Ref* sender);
  void forumMessagePosted(engine::Ref* text);

  // --- post dialog -----------------------------------------------------------
  void getPostMessageLayer();
  void postMessageDlgCallback(engine::Ref* sender);
  void closeDlgCallback(engine::Ref* sender);

  void requestResponse(engine::Ref* envelope);

  // --- entry box and table -------------------------------------------------
  void editBoxTextChanged(engine::EditBox* box, const std::string& text) override;
  engine::Size cellSizeForTable(engine::TableView* table) override;
  engine::Ptr<engine::TableViewCell> tableCellAtIndex(engine::TableView* table, ssize_t idx) override;
  ssize_t numberOfCellsInTableView(engine::TableView* table) override;

  void inspect(engine::JsonWriter& out) const override;

  // --- state (read by tests) -------------------------------------------------
  std::map<std::string, std::vector<engine::Node*>> screens;
  int32_t currentScreen = -1;
  // The login form this screen opened, while it is open (the screen owns it
  // as a child; an answer arriving after it closed finds no form).
  ScreenHandle<LoginDialog> loginDialog;
  engine::MenuItemImage* selectedTab = nullptr;
  engine::MenuItemImage* feedbackTab = nullptr;
  engine::MenuItemImage* forumTab = nullptr;
  engine::MenuItemImage* closeTab = nullptr;
  engine::MenuItemImage* prevButton = nullptr;
  engine::MenuItemImage* nextButton = nullptr;
  engine::EditBox* messageBox = nullptr;
  engine::Label* postStatus = nullptr;
  engine::TableView* table = nullptr;
  engine::Label* listStatus = nullptr;
  std::vector<engine::Ptr<supportmessage>> messages;
  int32_t pageIndex = 0;
  int32_t pendingAction = kNoAction;
  engine::Size cellSize{770, 125};
  bool isPostDialog = false;

 private:
  static void setTabLook(engine::MenuItemImage* tab, bool selected);
  static void showStatus(engine::Label* label, const std::string& text, bool error);
  void requestPage();
  void sendFeedback();
  // Makes and places the post dialog over this screen; zoomed opens it with
  // the toolkit's zoom.
  void openPostDialog(bool zoomed);
  void openLoginForm(int32_t action);
  // The login form this screen opened, while it is still shown.
  bool loginFormOpen() const;
  void answerMessages(const ServerAnswer& answer);
  void answerLogin(const ServerAnswer& answer);
  void stopObserving();

  std::unique_ptr<FormWidgets> widgets;
  bool observing = false;
};
