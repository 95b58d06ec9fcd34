#pragma once
// The leaderboard and coin-store screen. The conversation with the server is
// the score service's (ScoreService: the requests, the device key, the rank);
// this screen listens to it while it is open, shows its answers (silent mode
// holds them back) and opens the account forms it needs (LoginOwner).
//
// Layouts by UIType: 0 the leaderboard (submit screen and list screens),
// 1 the coin store, 3 none.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/TableView.h"
#include "game/online/CashOperation.h"
#include "game/online/LoginOwner.h"
#include "game/online/ScoreService.h"
#include "game/online/score.h"
#include "game/ui/FormWidgets.h"
#include "game/ui/GraphicsBase.h"

class ServerAnswer;
class LeaderboardScene;
class LoginDialog;

// A new scene holding the coin store (UIType 1).
engine::Ptr<engine::Scene> coinStoreScene();

class LeaderboardScene : public GraphicsBase,
                         public engine::EditBoxDelegate,
                         public engine::TableViewDataSource,
                         public engine::TableViewDelegate,
                         public ScoreService::Listener,
                         public LoginOwner {
 public:
  static int32_t UIType;
  static bool bRichest;
  static constexpr const char* pref = "leaderboard/";
  static constexpr const char* fontName = "Arial Bold";

  // What a login is followed by (pendingAction).
  enum PendingAction : int32_t {
    kNoAction = -1,
    kSyncProfile = 1,
    kRestoreScore = 2,
    kBackupScore = 3,
    kFetchCoins = 4,
  };
  // Screen indices of the leaderboard.
  enum ScreenIndex : int32_t { kSubmit = 0, kToday, kWeek, kAheadPlayers, kAllTime, kRichest, kScreenCount };

  static engine::Ptr<engine::Scene> scene();
  LeaderboardScene();
  ~LeaderboardScene() override;
  bool init() override;

  // --- requests (the score service's, under the names the screens use) ------
  void getDevKey(const std::string& game);
  static void getMyRank(const std::string& game, const std::string& devID, const std::string& report, int32_t asc);
  static void getTopScorer(const std::string& game, int32_t count, int32_t asc, const std::string& report,
                           const std::string& did, int32_t cat);
  static void getRichestList(const std::string& pid);
  static void postScore(const std::string& game, const std::string& did, float scr, int32_t ahead);
  // The score backup, which also posts the score to the leaderboard; data is
  // the backup text before its base64 encoding.
  static void backupdata(const std::string& game, const std::string& did, const std::string& name,
                         const std::string& city, const std::string& cont, float scr, const std::string& data);
  static void restoreRequest(const std::string& game, const std::string& pid);
  // Attaches the device's backup to the account (pid may be empty).
  static void activateBackup(const std::string& game, const std::string& did, const std::string& pid);

  // --- score service -----------------------------------------------------
  // The run's score service does these (ScoreService::instance()).
  void getUniqueKey();
  void getMyLeaderboardRank();
  // The dispatcher: an envelope read and handed to scoreAnswer.
  void requestResponse(engine::Ref* envelope);
  void scoreAnswer(const ServerAnswer& answer) override;
  void deviceKeyAnswered(bool registered) override;
  // Shows the player logged out and asks for a login, to be followed by what
  // the refused request was for.
  void loggedOut(const std::string& command) override;
  void scoreUpdateNotification(engine::Ref* text);
  std::string getBackupData() override;
  // Applies a decoded backup text; false, changing nothing, when it is not
  // a readable backup.
  bool restoreData(const std::string& data) override;

  // --- leaderboard layout --------------------------------------------------
  void getBackGroundLayer(bool flag, const std::string& scoreText);
  void showScreen(int32_t index);
  std::vector<engine::Node*> getSubmitLayer();
  std::vector<engine::Node*> getListLayer(int32_t index);
  void submitScoreCallback(engine::Ref* sender);
  void todayCallback(engine::Ref* sender);
  void weekCallback(engine::Ref* sender);
  void aheadPlayersCallback(engine::Ref* sender);
  void allCallback(engine::Ref* sender);
  void richestCallback(engine::Ref* sender);
  void loginCallback(engine::Ref* sender);
  void syncCallback(engine::Ref* sender);
  void postScoreCallback(engine::Ref* sender);
  void backupCallback(engine::Ref* sender);
  void restoreCallback(engine::Ref* sender);
  void closeCallback(engine::Ref* sender);
  void userloggedin(engine::Ref* result);
  void enabledisbalelead(engine::Ref* text);
  // Opens the login form over this screen, the given action to follow.
  void openLogin(int32_t action);

  // --- coin store (UIType 1) ----------------------------------------------
  static constexpr int32_t conversionRate = CashOperation::conversionRate;
  void getCoins(const std::string& pid);
  // A balance was asked for here since the last cash operation started: its
  // answers may take the status line (an operation's own lines are not
  // replaced by a fetch that crossed it).
  bool balanceMessageDue = false;
  static void updateCredits(const std::string& pid, const std::string& crd, int32_t op);
  void getCoinStoreLayer(const std::string& score);
  void coinStoreCallback(engine::Ref* sender);
  int32_t coinCount = 0;
  // True from a confirmed cash operation until its outcome is known: the
  // store's buttons, Close and Back do nothing, and the status line says so.
  bool cashWaiting() const;
  // Whether this layout's status line shows the outcome of a command's answer.
  bool showsAnswerOf(const std::string& command) const;
  engine::Label* totalCoinsLabel = nullptr;
  engine::Label* creditsLabel = nullptr;
  engine::EditBox* amountBox = nullptr;
  engine::MenuItemImage* cashOutButton = nullptr;
  engine::MenuItemImage* cashInButton = nullptr;
  engine::MenuItemImage* closeButton = nullptr;

  // --- entry boxes and the table -------------------------------------------
  void editBoxTextChanged(engine::EditBox* box, const std::string& text) override;
  engine::Size cellSizeForTable(engine::TableView* table) override;
  engine::Ptr<engine::TableViewCell> tableCellAtIndex(engine::TableView* table, ssize_t idx) override;
  ssize_t numberOfCellsInTableView(engine::TableView* table) override;

  void inspect(engine::JsonWriter& out) const override;
  // Back closes the top account form, or else the scene (as Close does).
  void onKeyReleased(engine::KeyCode key, engine::Event* event) override;

  // --- the account forms' owner ---------------------------------------------
  GraphicsBase& loginScreen() override { return *this; }
  void holdAccountAnswers(bool on) override { silent = on; }

  // --- state (read by the coin store and tests) ----------------------------
  bool silent = false;
  int32_t pendingAction = kNoAction;
  std::string scoreText;
  float textSize = 0;
  engine::Label* statusLabel = nullptr;
  engine::Label* listStatusLabel = nullptr;
  engine::Label* rankLabel = nullptr;
  engine::Label* loginLabel = nullptr;
  engine::Label* myScoreLabel = nullptr;
  engine::MenuItemImage* loginButton = nullptr;
  engine::MenuItemImage* postScoreButton = nullptr;
  engine::MenuItemImage* backupScoreButton = nullptr;
  engine::EditBox* nameBox = nullptr;
  engine::EditBox* cityBox = nullptr;
  engine::EditBox* countryBox = nullptr;
  engine::TableView* listTable = nullptr;
  std::vector<engine::Ptr<score>> scoreList;
  std::map<std::string, std::vector<engine::Node*>> controls;
  int32_t currentScreen = -1;
  engine::MenuItemImage* currentTab = nullptr;
  std::array<engine::MenuItemImage*, kScreenCount> tabs{};
  // The login form this screen opened last, while it is open (the screen owns it as a child).
  ScreenHandle<LoginDialog> loginDialog;

 protected:
  // The answers of one command word. The table holds every command word the
  // scene answers; a layout adds its own (the coin store's "coins" and
  // "coinsupdate", the backup's "backup", "activate", "postscore" and
  // "restore") with a member of the same shape.
  using AnswerHandler = void (LeaderboardScene::*)(const ServerAnswer& answer);
  static const std::map<std::string, AnswerHandler>& answerHandlers();

  // Answers the score service has applied already; the screen shows only a
  // connection error for them.
  void answerApplied(const ServerAnswer& /*answer*/) {}
  void answerList(const ServerAnswer& answer);
  void answerProfile(const ServerAnswer& answer);
  void answerBackup(const ServerAnswer& answer);
  void answerCoins(const ServerAnswer& answer);
  void answerCoinsUpdate(const ServerAnswer& answer);
  void fetchCoinsAfterLogin();
  // Sends (or sends again) the cash operation and shows the waiting state.
  void startCash(bool resend, const CashOperation& operation);
  // The store's buttons and labels as the pending operation leaves them.
  void showCashState();
  engine::Label* addStoreText(float y, const std::string& text, float size, float boxWidth = 0, float boxHeight = 0);
  void answerRestore(const ServerAnswer& answer);

  // Listens to the score service once (a second call does not add a second
  // delivery).
  void listenForAnswers();
  void stopListening();
  // Shows a message on the status line in red (error) or green.
  static void showMessage(engine::Label* label, const std::string& text, bool error);
  void sendProfileRequest();
  void runPendingAction();

  std::unique_ptr<FormWidgets> widgets;
  ScoreService::Registration answers;
  // Set while this scene's own profile request (Sync Profile) is unanswered:
  // the account dialog's profile answers are not the submit screen's.
  bool awaitingProfile = false;
};
