/*
 * Turns a spin in flight into one JSON text and back. Writing emits each field under a fixed key,
 * and reading looks up the same keys, so a key must change on both sides together. Reading checks
 * types and ranges and gives back either a complete spin or nothing, never a partly filled one.
 */
#include "game/slot/PendingSpin.h"

#include <cmath>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace slot {

std::string PendingSpin::text() const {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> out(buffer);
  out.StartObject();
  out.Key("symbols");
  out.StartArray();
  for (int symbol : grid.cells) out.Int(symbol);
  out.EndArray();
  out.Key("bet");
  out.Int(bet);
  out.Key("lines");
  out.Int(lines);
  // A float converts to a double exactly and reads back with the same bits.
  out.Key("jackpot");
  out.Double(static_cast<double>(jackpot));
  out.Key("r1");
  // Unsigned, because a draw may use all 32 bits and exceed the largest int.
  out.Uint(draws.r1);
  out.Key("r2");
  out.Uint(draws.r2);
  out.Key("started");
  out.Double(startedAt);
  out.EndObject();
  return buffer.GetString();
}

std::optional<PendingSpin> PendingSpin::read(const std::string& text) {
  rapidjson::Document doc;
  // Full precision: the jackpot must read back with the bits it was written with.
  doc.Parse<rapidjson::kParseFullPrecisionFlag>(text.c_str(), text.size());
  if (doc.HasParseError() || !doc.IsObject()) return {};
  // The pointer returned refers into doc and is valid only while doc lives and is unchanged.
  auto member = [&doc](const char* key) -> const rapidjson::Value* {
    auto found = doc.FindMember(key);
    return found == doc.MemberEnd() ? nullptr : &found->value;
  };
  // Both bounds are inclusive. A number written with a fraction, such as 3.0, is not an int here
  // and is refused.
  auto intIn = [&member](const char* key, int low, int high) -> std::optional<int> {
    const rapidjson::Value* value = member(key);
    if (!value || !value->IsInt() || value->GetInt() < low || value->GetInt() > high) return {};
    return value->GetInt();
  };
  auto draw = [&member](const char* key) -> std::optional<uint32_t> {
    const rapidjson::Value* value = member(key);
    if (!value || !value->IsUint()) return {};
    return value->GetUint();
  };
  // Accepts whole numbers as well as fractions, but nothing infinite or NaN.
  auto number = [&member](const char* key) -> std::optional<double> {
    const rapidjson::Value* value = member(key);
    if (!value || !value->IsNumber() || !std::isfinite(value->GetDouble())) return {};
    return value->GetDouble();
  };

  PendingSpin spin;
  const rapidjson::Value* symbols = member("symbols");
  // The exact size is checked first, since the loop below writes cells by the array's index.
  if (!symbols || !symbols->IsArray() || symbols->Size() != spin.grid.cells.size()) return {};
  for (rapidjson::SizeType i = 0; i < symbols->Size(); ++i) {
    const rapidjson::Value& symbol = (*symbols)[i];
    // Symbols later index the pay tables: a 10 in first place would give tripleIndex 1000, one
    // past the last of 1000 entries.
    if (!symbol.IsInt() || symbol.GetInt() < 0 || symbol.GetInt() >= kSymbolCount) return {};
    spin.grid.cells[i] = symbol.GetInt();
  }
  const auto bet = intIn("bet", kMinBet, kMaxBet);
  const auto lines = intIn("lines", 1, kLineCount);
  const auto jackpot = number("jackpot");
  const auto r1 = draw("r1"), r2 = draw("r2");
  const auto started = number("started");
  // These test presence, not value, so a draw of 0 passes.
  if (!bet || !lines || !jackpot || !r1 || !r2 || !started) return {};
  // Only a value a float holds, in the jackpot's range, is one we wrote.
  const auto asFloat = static_cast<float>(*jackpot);
  // Comparing as doubles exposes rounding: 0.5 survives the trip through float, while 0.1 comes
  // back slightly different and is refused. The second test refuses a value that sanitizedJackpot
  // would alter.
  if (static_cast<double>(asFloat) != *jackpot || sanitizedJackpot(asFloat) != asFloat) return {};
  spin.bet = *bet;
  spin.lines = *lines;
  spin.jackpot = asFloat;
  spin.draws = {*r1, *r2};
  spin.startedAt = *started;
  return spin;
}

}  // namespace slot
