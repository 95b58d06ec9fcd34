#pragma once
// The coin store's checks of one cash operation: what the player asked for,
// refused with the store's message or turned into the request to send.
#include <cstdint>
#include <string>

struct CashOperation {
  static constexpr int32_t conversionRate = 1000;                 // credits per coin
  static constexpr int32_t cashInThreshold = 3 * conversionRate;  // no cash in from here on
  static constexpr int32_t cashInCoinLimit = 3;                   // largest cash in
  static constexpr int32_t amountLength = 5;                      // characters of the amount box

  enum Kind : int32_t { kNone = 0, kCashOut = 1, kCashIn = 2 };

  Kind kind = kNone;
  std::string refusal;  // the message shown instead of sending, or empty
  int32_t coins = 0;    // coins the operation moves
  int32_t credits = 0;  // credits the operation moves
  std::string crd;      // the "crd" member of the request

  bool refused() const { return !refusal.empty(); }

  // The amount box's text read as a decimal integer (leading white space and
  // a sign accepted, stopping at the first non-digit, 0 when nothing
  // converts), held to the 32-bit range.
  static int64_t amountOf(const std::string& text);

  static CashOperation cashOut(double credits, const std::string& amountText);
  static CashOperation cashIn(double credits, int32_t coinCount, const std::string& amountText);
};
