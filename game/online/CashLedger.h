#pragma once
// The coin store's cash operations as money that must neither be made nor
// lost. One operation at a time: when the player confirms, it gets an
// operation id ("opid", 128 random bits as 32 lowercase hex characters) and is
// saved beside the player record, in the same store transaction as the
// credits it holds back, before the request goes out. The server applies an
// opid at most once per account and answers a re-send with the first result,
// so an operation whose answer was lost (a closed store, a quit, a dropped
// connection) is simply sent again with the same opid, at the next start or
// store opening, and settled exactly once:
//
// - cash out: the credits are taken when the player confirms (held for the
//   operation) and given back only on a definite refusal, so a late success
//   never needs credits the player has meanwhile spent;
// - cash in: the credits are given only on success.
//
// An answer settles the operation only when it carries its opid; "unavailable"
// and connection errors leave it pending. Credits + 1000 x coins moved is
// conserved across every operation.
#include <cstdint>
#include <optional>
#include <string>

#include "game/online/CashOperation.h"

class ServerAnswer;

struct PendingCash {
  std::string opid;
  CashOperation::Kind kind = CashOperation::kNone;
  int32_t coins = 0;
  int32_t credits = 0;
  std::string crd;  // the request's "crd" text
  std::string pid;  // the account it moves coins for

  // The stored form (one JSON text), and reading it back.
  std::string text() const;
  static std::optional<PendingCash> read(const std::string& text);
};

class CashLedger {
 public:
  // The store key of the pending operation, beside the player record's keys.
  static constexpr const char* kStoreKey = "cashpending";

  // What an answer did to the pending operation.
  enum class Outcome {
    Ignored,  // not this operation's answer
    Settled,  // applied by the server; the credits change is done
    Refused,  // not applied; credits held for a cash out are back
    Unknown,  // no outcome (unavailable, no connection): still pending
  };

  // Reads the pending operation of the stored record (a damaged one is moved
  // aside under "cashpending.damaged" with an error logged).
  void load();
  const std::optional<PendingCash>& pending() const { return pending_; }
  // A request for the pending operation is out and unanswered.
  bool inFlight() const { return inFlight_; }

  // Starts a checked operation for the account: saves it (and, for a cash
  // out, the credits it takes) and sends it. False, sending and changing
  // nothing, while another operation is pending or when the store cannot
  // save it.
  bool begin(const CashOperation& operation, const std::string& pid);
  // Sends the pending operation again with its opid; false when there is none
  // or its request is still out.
  bool resend();
  // Applies a "coinsupdate" answer (or a connection error for it).
  Outcome apply(const ServerAnswer& answer);

  // The kind of the operation the last answer settled or refused.
  CashOperation::Kind lastKind() const { return lastKind_; }
  // The account's coin balance the last settled answer reported.
  std::optional<int32_t> balance() const { return balance_; }

  // Balance fetches ("coins") and operations travel on separate
  // connections: a fetch answered with the balance from before an operation
  // can arrive after the operation's own answer. A fetch answer is current
  // unless an operation settled since the latest fetch went out (a later
  // fetch corrects an earlier stale one; a lost answer blocks nothing).
  void balanceAsked() { fetchSentAt_ = settlements_; }
  bool balanceAnswered() const { return settlements_ == fetchSentAt_; }

  // The "coinsupdate" request: "pid", "crd" (text), "op" (1 cash out, 2 cash
  // in) and "opid"; an empty opid sends the form of older games, without it.
  static void sendRequest(const std::string& pid, const std::string& crd, int32_t op, const std::string& opid);

  // A new operation id: 128 bits from the system's random source.
  static std::string newOpid();

 private:
  bool settle(int32_t creditsBack);
  void send();

  std::optional<PendingCash> pending_;
  bool inFlight_ = false;
  std::optional<int32_t> balance_;
  CashOperation::Kind lastKind_ = CashOperation::kNone;
  std::uint64_t settlements_ = 0;
  std::uint64_t fetchSentAt_ = 0;
};
