/*
 * Turns an envelope text into a command word and a parsed answer. Both constructors go through
 * read(), which parses twice: first the envelope, then the JSON text held in its "data". Later
 * lookups check the type before reading, so a malformed answer gives defaults instead of failing.
 * Rows refer to values inside the parsed answer, so they must not outlive the ServerAnswer that
 * made them.
 */
#include "game/online/ServerAnswer.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/Ref.h"
#include "game/ui/ScreenText.h"

namespace {

std::string member(const rapidjson::Value& object, const char* key) {
  if (!object.IsObject()) return {};
  auto found = object.FindMember(key);
  if (found == object.MemberEnd() || !found->value.IsString()) return {};
  return std::string(found->value.GetString(), found->value.GetStringLength());
}

}  // namespace

ServerAnswer::ServerAnswer(const engine::Ref* envelope) { read(notificationText(envelope)); }

ServerAnswer::ServerAnswer(const std::string& envelopeText) { read(envelopeText); }

void ServerAnswer::read(const std::string& envelopeText) {
  rapidjson::Document envelope;
  // Answers come from outside: the iterative parse keeps its nesting on the
  // heap, so no depth of brackets can exhaust the game thread's stack.
  envelope.Parse<rapidjson::kParseIterativeFlag>(envelopeText.c_str(), envelopeText.size());
  if (!envelope.HasParseError()) {
    command_ = member(envelope, "command");
    data_ = member(envelope, "data");
  }
  // Empty data fails this parse as well, so a lost connection and broken JSON both leave a null
  // answer, from which text() and rows() return their defaults.
  answer_.Parse<rapidjson::kParseIterativeFlag>(data_.c_str(), data_.size());
  if (answer_.HasParseError()) answer_.SetNull();
}

std::string ServerAnswer::text(const char* key) const { return member(answer_, key); }

std::string ServerAnswer::Row::text(const char* key) const { return member(item_, key); }

int32_t ServerAnswer::Row::integer(const char* key) const {
  // FindMember needs an object; rows() ensures this by building a Row from object items alone.
  auto found = item_.FindMember(key);
  if (found == item_.MemberEnd() || !found->value.IsInt()) return 0;
  return found->value.GetInt();
}

std::vector<ServerAnswer::Row> ServerAnswer::rows(const char* key) const {
  std::vector<Row> out;
  if (!answer_.IsObject()) return out;
  auto found = answer_.FindMember(key);
  if (found == answer_.MemberEnd() || !found->value.IsArray()) return out;
  for (const auto& item : found->value.GetArray())
    if (item.IsObject()) out.emplace_back(item);
  return out;
}

// " 12.5abc" gives 12.5. "1e99" overflows to infinity and so becomes 0, as do "inf" and "nan".
float leadingNumber(const std::string& text) {
  const float value = std::strtof(text.c_str(), nullptr);
  return std::isfinite(value) ? value : 0.0f;
}
