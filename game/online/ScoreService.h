#pragma once
// The score service: the game's conversation with the score side of the
// server, with no screen of its own. It builds every score, backup and coin
// request, registers the device for its key, asks for the player's rank (and
// backs up after it), and hands each answer to the screens that listen.
//
// One instance serves the run (instance()); the splash starts its device-key
// registration, the machine asks it for the rank, and the leaderboard and the
// coin store listen to it while they are open. It observes "httpresponse"
// for its whole life and acts on its own answers ("devkey", "myrank") only
// while one of its requests is unanswered, so a repeated or stray answer
// changes nothing.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/online/CashLedger.h"

class ServerAnswer;

class ScoreService {
 public:
  // A screen that wants the service's answers. Connection errors arrive as
  // answers too (ServerAnswer::connected() false).
  class Listener {
   public:
    virtual ~Listener() = default;
    // Every answer to a score, list, profile, backup or coin request.
    virtual void scoreAnswer(const ServerAnswer& answer) = 0;
    // A device-key answer has been applied (the key is stored when true).
    virtual void deviceKeyAnswered(bool /*registered*/) {}
    // The server no longer knows the account's login (it expired or was
    // revoked): the record's "pid" is cleared; command is the refused request.
    virtual void loggedOut(const std::string& /*command*/) {}
  };

  // A listener's place in the service; leaving it (destroying or resetting
  // the registration) stops the deliveries, so a screen that holds one as a
  // member can never be reached after it is gone.
  class Registration {
   public:
    Registration() = default;
    Registration(Registration&& other) noexcept;
    Registration& operator=(Registration&& other) noexcept;
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    ~Registration() { reset(); }
    void reset();
    explicit operator bool() const { return service_ != nullptr; }

   private:
    friend class ScoreService;
    Registration(ScoreService* service, uint64_t id) : service_(service), id_(id) {}
    ScoreService* service_ = nullptr;
    uint64_t id_ = 0;
  };

  // The one service of the run.
  static ScoreService& instance();

  ScoreService();
  ~ScoreService();
  ScoreService(const ScoreService&) = delete;
  ScoreService& operator=(const ScoreService&) = delete;

  [[nodiscard]] Registration listen(Listener& listener);

  // --- what the service does by itself ----------------------------------------
  // Registers the device unless a key is stored.
  void getUniqueKey();
  // Sends the device-key request (also from a submit screen without a key);
  // the answer stores the key, saves the record and sends the backup that
  // follows a registration.
  void requestDeviceKey(const std::string& game);
  // Asks for the player's rank; without a device key, once the key arrives.
  // The answer posts "rankupdate" and is followed by a backup.
  void getMyLeaderboardRank();
  // Forgets unanswered requests (a test's fresh start).
  void reset();

  // --- backups -------------------------------------------------------------------
  // The backup text of the player record: {"score","gamecount","sound"}.
  static std::string backupText();
  // Applies a decoded backup text to the player record and saves it; false,
  // changing nothing, when it is not a readable backup.
  static bool applyBackup(const std::string& text);
  // A backup of the player record under its name, city and country.
  static void sendRecordBackup(const std::string& text);

  // --- requests (members in the order the server documents) ------------------------
  static void sendDevKey(const std::string& game);
  static void sendMyRank(const std::string& game, const std::string& devID, const std::string& report, int32_t asc);
  static void sendTopScores(const std::string& game, int32_t count, int32_t asc, const std::string& report,
                            const std::string& did, int32_t cat);
  static void sendRichest(const std::string& pid);
  static void sendPostScore(const std::string& game, const std::string& did, float scr, int32_t ahead);
  // data is the backup text before its base64 encoding.
  static void sendBackup(const std::string& game, const std::string& did, const std::string& name,
                         const std::string& city, const std::string& cont, float scr, const std::string& data);
  static void sendActivate(const std::string& game, const std::string& did, const std::string& pid);
  static void sendRestore(const std::string& game, const std::string& pid);
  static void sendCoins(const std::string& pid);
  // The cash operations' request is the ledger's (CashLedger::sendRequest).

  // The server's refusals that the service heals: a device key it does not
  // know (registered anew once a run, the refused requests sent again once
  // with the new key) and a login it no longer knows (the player is logged out).
  static constexpr const char* kUnknownDevice = "unknown device";
  static constexpr const char* kPleaseLogIn = "please log in";

  // The command words whose answers the service hands to its listeners.
  static bool isScoreCommand(const std::string& command);

  // The coin store's operations; their answers are applied here, whether or
  // not the store is open.
  CashLedger& cash();
  // What the last "coinsupdate" answer did (read by the store as it shows it).
  CashLedger::Outcome lastCashOutcome() const { return lastCashOutcome_; }
  // Whether the balance of the last "coins" answer is current (see CashLedger).
  bool lastBalanceCurrent() const { return lastBalanceCurrent_; }
  // Sends the pending cash operation of the stored record again (at start).
  void resendPendingCash();

  // What the dump and tests read.
  bool awaitingDeviceKey() const { return deviceKeyPending_; }
  bool awaitingRank() const { return rankPending_; }

 private:
  void dispatch(const ServerAnswer& answer);
  template <class Tell>
  void tellListeners(const Tell& tell);
  void answerDevKey(const ServerAnswer& answer);
  void answerMyRank(const ServerAnswer& answer);
  // Remembers how to send a device-keyed request again with another key.
  void rememberDeviceRequest(const std::string& command, std::function<void(const std::string& did)> send);
  // True when the answer was a refusal of the device key that is being healed
  // (the request goes out again once the new key arrives).
  bool healsUnknownDevice(const ServerAnswer& answer);
  void healExpiredLogin(const ServerAnswer& answer);

  struct Entry {
    uint64_t id;
    Listener* listener;
  };
  std::vector<Entry> listeners_;
  CashLedger cash_;
  bool cashLoaded_ = false;
  std::map<std::string, std::function<void(const std::string&)>> deviceRequests_;
  std::set<std::string> awaitingNewKey_;  // refused requests to send again with the new key
  std::set<std::string> resentWithNewKey_;
  bool keyRenewed_ = false;  // once a run
  CashLedger::Outcome lastCashOutcome_ = CashLedger::Outcome::Ignored;
  bool lastBalanceCurrent_ = true;
  uint64_t nextId_ = 1;
  bool deviceKeyPending_ = false;
  bool rankPending_ = false;
  // The rank was asked for before the device had a key.
  bool rankAwaitsKey_ = false;
};
