/*
 * Takes one coin operation at a time from the player's confirmation to the server's answer,
 * keeping a stored record so that it survives a restart. begin saves that record together with the
 * changed credits and then sends; after a restart load reads it back, and the caller must use
 * resend to repeat it. apply matches an answer to the operation and lets settle change the credits
 * and erase the record in one transaction. pending_ mirrors the stored record, while inFlight_
 * tells whether a request is still awaiting its answer.
 */
#include "game/online/CashLedger.h"

#include <cstdio>
#include <random>

#include <rapidjson/document.h>

#include "engine/core/Log.h"
#include "engine/platform/KeyValueStore.h"
#include "game/host/JavaInvoke.h"
#include "game/online/JSONX.h"
#include "game/online/ServerAnswer.h"
#include "game/state/gameData.h"
#include "game/ui/GraphicsBase.h"

namespace {

constexpr const char* kTag = "CoinStore";
constexpr const char* kDamagedKey = "cashpending.damaged";

// Accepts exactly what newOpid writes, so upper-case hex is refused too.
bool isOpid(const std::string& text) {
  if (text.size() != 32) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// A whole, non-negative number of coins written as decimal text.
std::optional<int32_t> coinsOf(const std::string& text) {
  // At most nine digits, so the largest value, 999999999, fits int32_t and stol cannot overflow.
  // Signs, spaces and fractions are refused.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return {};
  return static_cast<int32_t>(std::stol(text));
}

}  // namespace

// --- the stored form -------------------------------------------------------------

std::string PendingCash::text() const {
  JSONX out;
  out.add("opid", opid);
  out.addInt("op", kind);
  out.addInt("coins", coins);
  out.addInt("credits", credits);
  out.add("crd", crd);
  out.add("pid", pid);
  return out.getJSON();
}

// All or nothing: one missing or mistyped member refuses the whole record, since resending a
// partly read operation could move the wrong amount.
std::optional<PendingCash> PendingCash::read(const std::string& text) {
  rapidjson::Document doc;
  doc.Parse(text.c_str(), text.size());
  if (doc.HasParseError() || !doc.IsObject()) return {};
  auto string = [&doc](const char* key) -> const char* {
    // The returned pointer belongs to doc, so the texts are copied into cash before doc goes out
    // of scope.
    auto found = doc.FindMember(key);
    return found != doc.MemberEnd() && found->value.IsString() ? found->value.GetString() : nullptr;
  };
  auto integer = [&doc](const char* key) -> std::optional<int32_t> {
    auto found = doc.FindMember(key);
    // IsInt also refuses fractions and numbers outside the 32-bit range.
    if (found == doc.MemberEnd() || !found->value.IsInt()) return {};
    return found->value.GetInt();
  };
  PendingCash cash;
  const char* opid = string("opid");
  const char* crd = string("crd");
  const char* pid = string("pid");
  auto op = integer("op"), coins = integer("coins"), credits = integer("credits");
  if (!opid || !crd || !pid || !op || !coins || !credits) return {};
  cash.opid = opid;
  cash.crd = crd;
  cash.pid = pid;
  cash.coins = *coins;
  cash.credits = *credits;
  // Tested before the cast, so kind can hold only one of the two real operations.
  if (*op != CashOperation::kCashOut && *op != CashOperation::kCashIn) return {};
  cash.kind = static_cast<CashOperation::Kind>(*op);
  // The credits must be what the coins are worth, or the record was not ours.
  if (!isOpid(cash.opid) || cash.coins <= 0 || cash.credits != cash.coins * CashOperation::conversionRate ||
      cash.pid.empty())
    return {};
  return cash;
}

// --- the ledger ------------------------------------------------------------------

void CashLedger::load() {
  // Cleared first, so nothing of a previously loaded record survives when the store has no pending
  // operation. With inFlight_ false, a loaded operation may be resent.
  pending_.reset();
  inFlight_ = false;
  balance_.reset();
  engine::KeyValueStore& store = engine::KeyValueStore::shared();
  if (!store.has(kStoreKey)) return;
  const std::string text = store.getString(kStoreKey);
  pending_ = PendingCash::read(text);
  if (pending_) return;
  engine::logf(engine::LogLevel::Error, kTag, "the pending cash operation is unreadable; kept aside as %s",
               kDamagedKey);
  // The original is erased only after the copy was written, as && stops at the first failure.
  store.transaction([&] { return store.setString(kDamagedKey, text) && store.erase(kStoreKey); });
}

std::string CashLedger::newOpid() {
  std::random_device source;
  std::string opid;
  for (int word = 0; word < 4; ++word) {
    // Eight digits and the terminator. Zero padding keeps each word at full width (0x1f gives
    // "0000001f"), so four words make the 32 characters that isOpid demands.
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(source()));
    opid += hex;
  }
  return opid;
}

bool CashLedger::begin(const CashOperation& operation, const std::string& pid) {
  // An empty pid is refused here because read would reject the stored record at the next start.
  if (pending_ || operation.refused() || operation.kind == CashOperation::kNone || pid.empty()) return false;
  PendingCash cash;
  cash.opid = newOpid();
  cash.kind = operation.kind;
  cash.coins = operation.coins;
  cash.credits = operation.credits;
  cash.crd = operation.crd;
  cash.pid = pid;
  gameData* record = gameData::getData();
  const double creditsBefore = record->score;
  // A cash out holds its credits from here on; both are stored together.
  if (cash.kind == CashOperation::kCashOut) record->score -= cash.credits;
  engine::KeyValueStore& store = engine::KeyValueStore::shared();
  // Example at 1000 credits per coin: cashing out 2 coins from 5000 credits stores a score of 3000
  // and a pending record of 2000 credits together. If only one were stored, a restart could lose
  // the credits or return ones never taken.
  const bool saved = store.transaction([&] { return store.setString(kStoreKey, cash.text()) && record->save(); });
  if (!saved) {
    record->score = creditsBefore;
    engine::logf(engine::LogLevel::Error, kTag, "the cash operation could not be saved; nothing was sent");
    return false;
  }
  // Set only after the save succeeded, so no request goes out for an operation that a restart
  // would forget.
  pending_ = cash;
  send();
  return true;
}

bool CashLedger::resend() {
  if (!pending_ || inFlight_) return false;
  send();
  return true;
}

void CashLedger::send() {
  // Set before the request leaves, so that an answer finds the ledger already waiting for it.
  inFlight_ = true;
  sendRequest(pending_->pid, pending_->crd, pending_->kind, pending_->opid);
}

void CashLedger::sendRequest(const std::string& pid, const std::string& crd, int32_t op, const std::string& opid) {
  JSONX body;
  body.add("pid", pid);
  body.add("crd", crd);
  body.addInt("op", op);
  if (!opid.empty()) body.add("opid", opid);
  // The command word comes back with the response and marks it as an answer for apply.
  javaInvoke::executeHTTPRequest("coinsupdate", "/users.svc/Rest/credits", body.getJSON());
}

// Ends the pending operation, adding creditsBack to the score; 0 just removes the record. pending_
// must be set. On failure the score is restored and pending_ kept, so the operation can be sent
// again.
bool CashLedger::settle(int32_t creditsBack) {
  gameData* record = gameData::getData();
  const double creditsBefore = record->score;
  record->score += creditsBack;
  engine::KeyValueStore& store = engine::KeyValueStore::shared();
  if (!store.transaction([&] { return store.erase(kStoreKey) && record->save(); })) {
    // Still pending in the store: the next start settles it again from there.
    record->score = creditsBefore;
    engine::logf(engine::LogLevel::Error, kTag, "the settled cash operation could not be saved");
    return false;
  }
  // Read before the reset below, which discards the operation.
  lastKind_ = pending_->kind;
  pending_.reset();
  inFlight_ = false;
  // The screen that shows the credits may be the machine, not the store (an
  // operation settled at start).
  if (creditsBack != 0 && GraphicsBase::scoreCallBack) {
    char credits[64];
    std::snprintf(credits, sizeof credits, "%.0f", record->score);
    GraphicsBase::scoreCallBack->notificationScore(3, credits);
  }
  return true;
}

CashLedger::Outcome CashLedger::apply(const ServerAnswer& answer) {
  if (!pending_) return Outcome::Ignored;
  if (!answer.connected()) {
    // With no request out, a connection error says nothing new about the operation.
    if (!inFlight_) return Outcome::Ignored;
    inFlight_ = false;
    return Outcome::Unknown;
  }
  const std::string opid = answer.text("opid");
  if (answer.success()) {
    // Only this operation's own confirmation settles it.
    if (opid != pending_->opid) return Outcome::Ignored;
    // A cash in of 2 coins now earns its 2000 credits; a cash out gets 0, because begin already
    // took its credits.
    const int32_t back = pending_->kind == CashOperation::kCashIn ? pending_->credits : 0;
    if (!settle(back)) {
      // The server has applied the operation but the store has not recorded it. Clearing the flag
      // lets resend ask again, and the same opid brings back the first result.
      inFlight_ = false;
      return Outcome::Unknown;
    }
    // Becomes empty when the answer carries no readable number, rather than keeping an older
    // balance.
    balance_ = coinsOf(answer.text("crd"));
    // Makes earlier balance fetches stale: one asked at count 0 no longer matches once the count
    // is 1. A refusal moves no coins and leaves the count alone.
    ++settlements_;
    return Outcome::Settled;
  }
  // Only a plain refusal is one: "unavailable", a damaged or foreign body (a
  // proxy's page) may follow an operation the server applied.
  if (answer.text("status") != "failed" || answer.text("error") == "unavailable") {
    if (!inFlight_) return Outcome::Ignored;
    inFlight_ = false;
    return Outcome::Unknown;
  }
  // A refusal names the operation it refuses; one without an opid can only be
  // the answer to the request that is out.
  if (opid.empty() ? !inFlight_ : opid != pending_->opid) return Outcome::Ignored;
  // The reverse of the success case: a refused cash out returns the credits it held, while a
  // refused cash in returns 0, as none were given.
  const int32_t back = pending_->kind == CashOperation::kCashOut ? pending_->credits : 0;
  if (!settle(back)) {
    inFlight_ = false;
    return Outcome::Unknown;
  }
  return Outcome::Refused;
}
