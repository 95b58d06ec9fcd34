/*
 * Turns the text of the amount box and the player's balances into either a refusal carrying a
 * message or a filled-in operation. cashOut and cashIn both read the text through amountOf, run
 * their checks in order and return at the first one that fails, so the order decides which message
 * the player sees. No balance is changed here; the result just describes what would move.
 */
#include "game/online/CashOperation.h"

#include <cstdlib>
#include <limits>

namespace {

CashOperation refuse(CashOperation::Kind kind, std::string message) {
  CashOperation operation;
  operation.kind = kind;
  operation.refusal = std::move(message);
  return operation;
}

}  // namespace

int64_t CashOperation::amountOf(const std::string& text) {
  // strtoll stops at the limits of long long when the digits run past them, so even very long text
  // reaches the clamps below with the right sign.
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return value;
}

CashOperation CashOperation::cashOut(double credits, const std::string& amountText) {
  const int64_t amount = amountOf(amountText);
  if (amount < 1) return refuse(kCashOut, "Enter a valid amount to cashout");
  if (credits - static_cast<double>(amount) < 0) return refuse(kCashOut, "Insufficient credits to cashout!");
  // Coins are whole, so 2500 is refused (remainder 500), while 3000 gives 3 coins, 3000 credits
  // and the crd text "3".
  if (amount % conversionRate != 0) return refuse(kCashOut, "Enter multiple of " + std::to_string(conversionRate));
  CashOperation operation;
  operation.kind = kCashOut;
  operation.coins = static_cast<int32_t>(amount / conversionRate);
  operation.credits = static_cast<int32_t>(amount);
  operation.crd = std::to_string(operation.coins);
  return operation;
}

CashOperation CashOperation::cashIn(double credits, int32_t coinCount, const std::string& amountText) {
  if (credits >= cashInThreshold) return refuse(kCashIn, "You have sufficient credits, no need to cashin");
  const int64_t amount = amountOf(amountText);
  if (amount < 1) return refuse(kCashIn, "Enter a valid amount to cashin");
  if (coinCount < amount) return refuse(kCashIn, "Insufficient coins in store! re-enter the amount");
  // The product is taken in 64 bits, so an amount clamped to the 32-bit maximum cannot overflow
  // it. 3 coins make 3000 and pass; 4 make 4000 and are refused.
  if (amount * conversionRate > cashInThreshold)
    return refuse(kCashIn, "you can not cashin more than " + std::to_string(cashInCoinLimit) + " Coins");
  CashOperation operation;
  operation.kind = kCashIn;
  operation.coins = static_cast<int32_t>(amount);
  operation.credits = static_cast<int32_t>(amount * conversionRate);
  // Sent as typed: the checks use its value, the server reads the text.
  operation.crd = amountText;
  return operation;
}
