/*
 * Reads an answer in two passes: the envelope is parsed first, and its "data" text is then parsed
 * as a JSON document of its own. The lookups work on that inner document and fall back to defaults
 * instead of failing.
 */
#include "game/online/ResponseEnvelope.h"

#include "engine/core/Ref.h"

namespace {

std::string stringMember(const rapidjson::Value& object, const char* key) {
  if (!object.IsObject()) return "";
  auto found = object.FindMember(key);
  if (found == object.MemberEnd() || !found->value.IsString()) return "";
  // Built with the explicit length, so a text with a zero character inside is not cut short.
  return std::string(found->value.GetString(), found->value.GetStringLength());
}

}  // namespace

ResponseEnvelope::ResponseEnvelope(const engine::Ref* envelope) {
  if (const auto* text = dynamic_cast<const engine::TextRef*>(envelope)) read(text->text());
}

ResponseEnvelope::ResponseEnvelope(const std::string& envelopeText) { read(envelopeText); }

void ResponseEnvelope::read(const std::string& envelopeText) {
  rapidjson::Document envelope;
  envelope.Parse(envelopeText.data(), envelopeText.size());
  if (envelope.HasParseError()) return;
  command_ = stringMember(envelope, "command");
  data_ = stringMember(envelope, "data");
  // Without data answer_ stays a null value with no parse error, which text() and items() read as
  // empty.
  if (!data_.empty()) answer_.Parse(data_.data(), data_.size());
}

std::string ResponseEnvelope::text(const char* key) const {
  if (answer_.HasParseError()) return "";
  return stringMember(answer_, key);
}

// Each Item refers into answer_, so the items must not outlive this envelope.
std::vector<ResponseEnvelope::Item> ResponseEnvelope::items(const char* key) const {
  std::vector<Item> found;
  if (answer_.HasParseError() || !answer_.IsObject()) return found;
  auto member = answer_.FindMember(key);
  if (member == answer_.MemberEnd() || !member->value.IsArray()) return found;
  for (const auto& item : member->value.GetArray())
    if (item.IsObject()) found.emplace_back(item);
  return found;
}

std::string ResponseEnvelope::Item::text(const char* key) const { return stringMember(value_, key); }

// FindMember needs an object; items() makes an Item only from one.
int32_t ResponseEnvelope::Item::integer(const char* key) const {
  auto found = value_.FindMember(key);
  if (found == value_.MemberEnd() || !found->value.IsInt()) return 0;
  return found->value.GetInt();
}
