/*
 * Sends the score and coin requests and works through their answers for the whole run. Each
 * "httpresponse" goes to dispatch, which first tries to heal a refused device key, then settles
 * the key, rank and cash state, and last tells the listeners. Senders that carry a device key
 * leave a closure in deviceRequests_, so that answerDevKey can repeat them with a new key. The
 * sets and flags around it limit the healing to one renewal, and one resend a command, until
 * reset().
 */
#include "game/online/ScoreService.h"
#include "game/host/JavaInvoke.h"

#include <algorithm>
#include <utility>

#include "engine/core/Log.h"
#include "engine/platform/NotificationCenter.h"
#include "game/online/BackupText.h"
#include "game/online/JSONX.h"
#include "game/online/ServerAnswer.h"
#include "game/online/TextLimits.h"
#include "game/online/base64.h"
#include "game/state/gameData.h"

namespace {

constexpr const char* kTag = "ScoreService";

}  // namespace

// --- registrations -------------------------------------------------------------------

ScoreService::Registration::Registration(Registration&& other) noexcept
    : service_(std::exchange(other.service_, nullptr)), id_(other.id_) {}

// Gives up its own registration before taking the other's, or the old entry would stay listed with
// nobody left to remove it.
ScoreService::Registration& ScoreService::Registration::operator=(Registration&& other) noexcept {
  if (this != &other) {
    reset();
    service_ = std::exchange(other.service_, nullptr);
    id_ = other.id_;
  }
  return *this;
}

// Clearing service_ first makes a second call do nothing. The entry is found by id, not by
// listener, so a listener registered twice loses only this registration.
void ScoreService::Registration::reset() {
  ScoreService* service = std::exchange(service_, nullptr);
  if (!service) return;
  auto& all = service->listeners_;
  all.erase(std::remove_if(all.begin(), all.end(), [this](const Entry& e) { return e.id == id_; }), all.end());
}

// Only the listener's address is kept, so the listener must outlive its Registration. Ids are not
// reused, which lets tellListeners notice that an entry has gone.
ScoreService::Registration ScoreService::listen(Listener& listener) {
  const uint64_t id = nextId_++;
  listeners_.push_back({id, &listener});
  return Registration(this, id);
}

// --- the service ---------------------------------------------------------------------

ScoreService& ScoreService::instance() {
  static ScoreService service;
  return service;
}

// The service subscribes itself when it is made, so answers are handled only from the first
// instance() call on.
ScoreService::ScoreService() {
  engine::NotificationCenter::instance().addObserver(
      this, [this](engine::Ref* envelope) { dispatch(ServerAnswer(envelope)); }, "httpresponse");
}

ScoreService::~ScoreService() { engine::NotificationCenter::instance().removeAllObservers(this); }

// Forgets pending and refused requests but keeps the listeners and their ids. The cash is loaded
// here at once, so cash() does not load it again.
void ScoreService::reset() {
  cash_.load();
  cashLoaded_ = true;
  deviceRequests_.clear();
  awaitingNewKey_.clear();
  resentWithNewKey_.clear();
  keyRenewed_ = false;
  deviceKeyPending_ = false;
  rankPending_ = false;
  rankAwaitsKey_ = false;
}

// dispatch drops a command that is not listed here, so a new request needs its word added or its
// answer is never seen.
bool ScoreService::isScoreCommand(const std::string& command) {
  static const char* const kCommands[] = {"devkey",   "myrank",    "topscores", "richest", "profile",    "backup",
                                          "activate", "postscore", "restore",   "coins",   "coinsupdate"};
  return std::any_of(std::begin(kCommands), std::end(kCommands),
                     [&command](const char* known) { return command == known; });
}

void ScoreService::dispatch(const ServerAnswer& answer) {
  if (!isScoreCommand(answer.command())) return;
  engine::logf(engine::LogLevel::Debug, kTag, "response: %s (%zu bytes)", answer.command().c_str(), answer.dataSize());
  // A refused device key is renewed and the request sent again: the screens
  // see only the second answer.
  if (healsUnknownDevice(answer)) return;
  // An answer without data leaves the pending flags as they are, but the cash steps and the
  // listeners below still get it.
  if (answer.connected()) {
    if (answer.command() == "devkey") answerDevKey(answer);
    if (answer.command() == "myrank") answerMyRank(answer);
  }
  if (answer.command() == "coinsupdate") lastCashOutcome_ = cash().apply(answer);
  if (answer.command() == "coins") lastBalanceCurrent_ = cash().balanceAnswered();
  // Runs before the listeners are told, so they get loggedOut first and find the pid already
  // cleared when scoreAnswer comes.
  healExpiredLogin(answer);
  tellListeners([&answer](Listener& listener) { listener.scoreAnswer(answer); });
}

template <class Tell>
void ScoreService::tellListeners(const Tell& tell) {
  // A listener may leave (or make another leave) while it is told: each is
  // looked up again before it is called.
  std::vector<uint64_t> ids;
  // With the ids copied first, a listener that joins during the telling is not told until the next
  // answer.
  for (const Entry& entry : listeners_) ids.push_back(entry.id);
  for (uint64_t id : ids) {
    auto found = std::find_if(listeners_.begin(), listeners_.end(), [id](const Entry& e) { return e.id == id; });
    if (found != listeners_.end()) tell(*found->listener);
  }
}

CashLedger& ScoreService::cash() {
  // Read from the record's store on first use, once the data folder is known.
  if (!std::exchange(cashLoaded_, true)) cash_.load();
  return cash_;
}

void ScoreService::resendPendingCash() { cash().resend(); }

// One closure is kept for each command: a later request replaces the earlier one, and only the
// latest can be sent again.
void ScoreService::rememberDeviceRequest(const std::string& command, std::function<void(const std::string& did)> send) {
  deviceRequests_[command] = std::move(send);
}

// Say "topscores" is refused: it joins awaitingNewKey_ and a "devkey" request goes out. If
// "postscore" is refused while that key is pending, it only joins the set. Once the key arrives,
// answerDevKey sends both again.
bool ScoreService::healsUnknownDevice(const ServerAnswer& answer) {
  const std::string& command = answer.command();
  // rfind at position 0 tests for a prefix, so the server may add details after the known error
  // text.
  if (!answer.connected() || answer.success() || answer.text("error").rfind(kUnknownDevice, 0) != 0) return false;
  // A command with no stored closure, or one already sent again, is not held back; its refusal
  // goes on to the listeners.
  if (!deviceRequests_.count(command) || resentWithNewKey_.count(command)) return false;
  // One new key a run: a server that refuses the new one too is not healed by a third.
  if (keyRenewed_ && !deviceKeyPending_) return false;
  awaitingNewKey_.insert(command);
  if (!keyRenewed_) {
    keyRenewed_ = true;
    engine::logMessage(engine::LogLevel::Warn, kTag, "the server does not know this device; registering it again");
    requestDeviceKey(gameData::gameName);
  }
  return true;
}

void ScoreService::healExpiredLogin(const ServerAnswer& answer) {
  if (!answer.connected() || answer.success() || answer.text("error") != kPleaseLogIn) return;
  gameData* record = gameData::getData();
  // An empty pid means the logout has already been handled, so several refusals in a row report it
  // only once.
  if (record->pid.empty()) return;
  engine::logMessage(engine::LogLevel::Info, kTag, "the server no longer knows the login; logged out");
  record->pid.clear();
  record->save();
  const std::string command = answer.command();
  tellListeners([&command](Listener& listener) { listener.loggedOut(command); });
}

// Does nothing while the record holds a key. The healing calls requestDeviceKey directly, because
// the refused key is still stored at that point.
void ScoreService::getUniqueKey() {
  if (!gameData::getData()->devid.empty()) return;
  requestDeviceKey(gameData::gameName);
}

void ScoreService::requestDeviceKey(const std::string& game) {
  // Raised before sending: answerDevKey ignores a key that was not asked for, so calling
  // sendDevKey alone would store nothing.
  deviceKeyPending_ = true;
  sendDevKey(game);
}

void ScoreService::getMyLeaderboardRank() {
  // Without a device key the server cannot rank this player: ask once the
  // registration has answered.
  if (gameData::getData()->devid.empty()) {
    rankAwaitsKey_ = true;
    return;
  }
  // Raised here and in the resend closure, not in sendMyRank itself. When no rank is pending, a
  // direct sendMyRank still reaches the listeners but posts no "rankupdate".
  rankPending_ = true;
  sendMyRank(gameData::gameName, gameData::getData()->devid, "all", 0);
}

void ScoreService::answerDevKey(const ServerAnswer& answer) {
  // Taking the flag down at once means that a duplicate "devkey" answer changes nothing here.
  if (!std::exchange(deviceKeyPending_, false)) return;
  const std::string devid = answer.text("devid");
  // A success without a key is no registration.
  const bool registered = answer.success() && !devid.empty();
  if (registered) {
    gameData* record = gameData::getData();
    record->devid = devid;
    engine::logf(engine::LogLevel::Debug, kTag, "devkey: %s", "stored");
    record->save();
    sendRecordBackup("");
  }
  tellListeners([registered](Listener& listener) { listener.deviceKeyAnswered(registered); });
  // The exchange runs only after a success, so after a failed registration the rank request goes
  // on waiting for a later key.
  if (registered && std::exchange(rankAwaitsKey_, false)) getMyLeaderboardRank();
  // The requests the old key was refused for go out again, once, with the new one.
  const std::set<std::string> refused = std::exchange(awaitingNewKey_, {});
  // The waiting set has been emptied by now even on failure, so a later key does not send those
  // requests again.
  if (!registered) return;
  for (const std::string& command : refused) {
    resentWithNewKey_.insert(command);
    // A copy: sending remembers the request anew, replacing the stored one.
    if (auto again = deviceRequests_.find(command); again != deviceRequests_.end()) {
      const auto send = again->second;
      send(devid);
    }
  }
}

void ScoreService::answerMyRank(const ServerAnswer& answer) {
  // A failure keeps the request open: a later answer may still bring the rank.
  if (!rankPending_ || !answer.success()) return;
  rankPending_ = false;
  const std::string rank = answer.text("rank");
  // An empty rank still closes the request, but nothing is posted and no backup goes out.
  if (rank.empty()) return;
  engine::NotificationCenter::instance().postText("rankupdate", rank);
  sendRecordBackup(backupText());
}

// --- backups -------------------------------------------------------------------------

std::string ScoreService::backupText() {
  const gameData* record = gameData::getData();
  JSONX backup;
  backup.addfloat("score", static_cast<float>(record->score));
  backup.addfloat("gamecount", static_cast<float>(record->games));
  backup.add("sound", "1");
  return backup.getJSON();
}

bool ScoreService::applyBackup(const std::string& text) {
  // A backup that cannot be read never replaces the saved credits and games.
  const auto backup = BackupText::read(text);
  if (!backup) return false;
  // Only the score, games and sound are replaced; the device key and the login in the record stay
  // as they are.
  gameData* record = gameData::getData();
  record->score = backup->score;
  record->games = backup->gamecount;
  record->sound = backup->sound;
  record->save();
  return true;
}

// Everything but the text is read from the record at this moment, so changes must be stored there
// before the call, as answerDevKey does with a new devid.
void ScoreService::sendRecordBackup(const std::string& text) {
  const gameData* record = gameData::getData();
  sendBackup(gameData::gameName, record->devid, record->name, record->city, record->country,
             static_cast<float>(record->score), text);
}

// --- requests ------------------------------------------------------------------------

void ScoreService::sendDevKey(const std::string& game) {
  JSONX body;
  body.add("game", game);
  javaInvoke::executeHTTPRequest("devkey", "/Score.svc/Rest/devid", body.getJSON());
}

void ScoreService::sendMyRank(const std::string& game, const std::string& devID, const std::string& report,
                              int32_t asc) {
  // The closure holds copies of the arguments and takes only the key afresh. It raises
  // rankPending_ again, or answerMyRank could pass over the second answer.
  instance().rememberDeviceRequest("myrank", [=](const std::string& did) {
    instance().rankPending_ = true;
    sendMyRank(game, did, report, asc);
  });
  JSONX body;
  body.add("game", game);
  body.add("devID", devID);
  body.addInt("asc", asc);
  body.addInt("ahead", 2);
  body.add("report", report);
  javaInvoke::executeHTTPRequest("myrank", "/Score.svc/Rest/myrank", body.getJSON());
}

void ScoreService::sendTopScores(const std::string& game, int32_t count, int32_t asc, const std::string& report,
                                 const std::string& did, int32_t cat) {
  // The resend runs through this same method and so stores its closure again; what stops a loop is
  // resentWithNewKey_, not an empty map.
  instance().rememberDeviceRequest(
      "topscores", [=](const std::string& newDid) { sendTopScores(game, count, asc, report, newDid, cat); });
  JSONX body;
  body.add("game", game);
  body.add("report", report);
  body.add("did", did);
  body.addInt("count", count);
  body.addInt("asc", asc);
  body.addInt("cat", cat);
  javaInvoke::executeHTTPRequest("topscores", "/Score.svc/Rest/topscores", body.getJSON());
}

// Identified by pid and not by device key, so there is nothing to renew and no closure is kept;
// sendRestore and sendCoins work the same way.
void ScoreService::sendRichest(const std::string& pid) {
  JSONX body;
  body.add("pid", pid);
  javaInvoke::executeHTTPRequest("richest", "/users.svc/Rest/richest", body.getJSON());
}

void ScoreService::sendPostScore(const std::string& game, const std::string& did, float scr, int32_t ahead) {
  instance().rememberDeviceRequest("postscore",
                                   [=](const std::string& newDid) { sendPostScore(game, newDid, scr, ahead); });
  JSONX body;
  body.add("game", game);
  body.add("did", did);
  body.addfloat("scr", scr);
  body.addInt("ahead", ahead);
  javaInvoke::executeHTTPRequest("postscore", "/Score.svc/Rest/score", body.getJSON());
}

void ScoreService::sendBackup(const std::string& game, const std::string& did, const std::string& name,
                              const std::string& city, const std::string& cont, float scr, const std::string& data) {
  instance().rememberDeviceRequest(
      "backup", [=](const std::string& newDid) { sendBackup(game, newDid, name, city, cont, scr, data); });
  JSONX body;
  body.add("game", game);
  body.add("did", did);
  body.add("name", utf8Prefix(name, kNameBytes));
  body.add("city", utf8Prefix(city, kCityBytes));
  body.add("cont", utf8Prefix(cont, kCountryBytes));
  // Base64 keeps the quotes of the backup's own JSON out of the request body; an empty text
  // bypasses the encoder and goes out as an empty member.
  body.add("data", data.empty() ? std::string()
                                : base64::base64_encode(reinterpret_cast<const unsigned char*>(data.data()),
                                                        static_cast<uint32_t>(data.size())));
  body.addfloat("scr", scr);
  javaInvoke::executeHTTPRequest("backup", "/Score.svc/Rest/backup", body.getJSON());
}

void ScoreService::sendActivate(const std::string& game, const std::string& did, const std::string& pid) {
  // The pid is captured with the rest, so a resend names the same account as the first request,
  // whatever the record holds by then.
  instance().rememberDeviceRequest("activate", [=](const std::string& newDid) { sendActivate(game, newDid, pid); });
  JSONX body;
  body.add("game", game);
  body.add("did", did);
  body.add("pid", pid);
  javaInvoke::executeHTTPRequest("activate", "/Score.svc/Rest/activate", body.getJSON());
}

void ScoreService::sendRestore(const std::string& game, const std::string& pid) {
  JSONX body;
  body.add("game", game);
  body.add("pid", pid);
  javaInvoke::executeHTTPRequest("restore", "/Score.svc/Rest/restore", body.getJSON());
}

void ScoreService::sendCoins(const std::string& pid) {
  // Pairs with balanceAnswered() in dispatch, so a balance request sent without this call would
  // leave the ledger with an answer it was not told to expect.
  instance().cash().balanceAsked();
  JSONX body;
  body.add("pid", pid);
  javaInvoke::executeHTTPRequest("coins", "/users.svc/Rest/coins", body.getJSON());
}
