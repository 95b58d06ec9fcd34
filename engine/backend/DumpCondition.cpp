/*
 * Turns a one-line condition into a stored form and tests it against scene dumps, which arrive as
 * JSON text. parse comes first and settles the kind: it fills path_ for a state condition and
 * leaves it empty for a text one, and both holds and seen branch on that emptiness. State
 * conditions walk the dump's "state" member key by key; text conditions search the node tree under
 * "nodes". Each query parses the dump afresh and keeps nothing from it afterwards.
 */
#include "engine/backend/DumpCondition.h"

#include <rapidjson/document.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace engine {

namespace {

// The whole text has to be a finite number: "12" passes, "12px" fails because strtod stops before
// the end, and "inf" fails the finite check. value may be overwritten even when the result is
// false.
bool parseNumber(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end && *end == '\0' && std::isfinite(value);
}

// The member's JSON type decides how wanted is read: the string "3" matches only 3, while the
// number 3 also matches 3.0.
bool equals(const rapidjson::Value& member, const std::string& wanted) {
  if (member.IsString()) return wanted == member.GetString();
  if (member.IsBool()) return wanted == (member.GetBool() ? "true" : "false");
  if (member.IsNull()) return wanted == "null";
  if (member.IsNumber()) {
    double number = 0;
    return parseNumber(wanted, number) && number == member.GetDouble();
  }
  return false;  // arrays and objects are not compared
}

// Calls seen(text) for every visible node's text, depth first, until it
// returns true; true when it did.
template <class Seen>
bool visitVisibleTexts(const rapidjson::Value& nodes, const Seen& seen) {
  if (!nodes.IsArray()) return false;
  for (const auto& node : nodes.GetArray()) {
    if (!node.IsObject()) continue;
    auto visible = node.FindMember("visible");
    // A hidden node takes its whole subtree with it, even children marked visible. A node without
    // a boolean "visible" counts as shown.
    if (visible != node.MemberEnd() && visible->value.IsBool() && !visible->value.GetBool()) continue;
    auto text = node.FindMember("text");
    if (text != node.MemberEnd() && text->value.IsString() &&
        seen(std::string_view(text->value.GetString(), text->value.GetStringLength())))
      return true;
    auto children = node.FindMember("children");
    if (children != node.MemberEnd() && visitVisibleTexts(children->value, seen)) return true;
  }
  return false;
}

bool anyTextContains(const rapidjson::Value& nodes, const std::string& wanted) {
  return visitVisibleTexts(nodes, [&](std::string_view text) { return text.find(wanted) != std::string_view::npos; });
}

// The visitor answers false every time, so the walk never stops early and covers the whole visible
// tree.
void collectVisibleTexts(const rapidjson::Value& nodes, std::string& out) {
  visitVisibleTexts(nodes, [&](std::string_view text) {
    if (text.empty()) return false;
    if (!out.empty()) out += " | ";
    out += text;
    return false;
  });
}

std::string describe(const rapidjson::Value& value) {
  if (value.IsString()) return std::string("\"") + value.GetString() + "\"";
  if (value.IsBool()) return value.GetBool() ? "true" : "false";
  if (value.IsNull()) return "null";
  if (value.IsNumber()) {
    char number[32];
    // Seventeen significant digits keep unequal doubles apart in the message, so 0.1 prints as
    // 0.10000000000000001; the longest such text still fits the buffer.
    std::snprintf(number, sizeof number, "%.17g", value.GetDouble());
    return number;
  }
  return value.IsArray() ? "an array" : "an object";
}

}  // namespace

bool DumpCondition::parse(const std::string& text, DumpCondition& out, std::string& error) {
  out = DumpCondition();
  out.text_ = text;
  if (text.empty()) {
    error = "an empty condition";
    return false;
  }
  if (text.rfind("state.", 0) != 0) return true;
  // The first '=' splits the condition, so VALUE may itself contain '='.
  const size_t op = text.find('=');
  if (op == std::string::npos) {
    error = "state conditions read state.KEY=VALUE or state.KEY!=VALUE: " + text;
    return false;
  }
  out.negated_ = op > 0 && text[op - 1] == '!';
  // 6 is the length of "state.". In state.a.b!=x the '=' is at index 10, so 10 - 6 - 1 = 3
  // characters remain: "a.b".
  const std::string path = text.substr(6, op - 6 - (out.negated_ ? 1 : 0));
  out.value_ = text.substr(op + 1);
  size_t start = 0;
  // The <= matters for a trailing dot: with "a." the second round starts at the path's end, finds
  // an empty key and reports it.
  while (start <= path.size()) {
    const size_t dot = path.find('.', start);
    const std::string key = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (key.empty()) {
      error = "a state condition needs a key in every place: " + text;
      return false;
    }
    out.path_.push_back(key);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return true;
}

// The member the state path names, or null while it is missing.
const rapidjson::Value* DumpCondition::member(const rapidjson::Value& state) const {
  const rapidjson::Value* at = &state;
  for (const auto& key : path_) {
    if (at->IsArray()) {
      double index = -1;
      // An array key must be a whole number in range: with two elements, 0 and 1 work, while 2, -1
      // and 1.5 count as missing. The checks come before the cast, which would otherwise cut 1.5
      // down to 1.
      if (!parseNumber(key, index) || index < 0 || index != std::floor(index) || index >= at->Size()) return nullptr;
      at = &(*at)[static_cast<rapidjson::SizeType>(index)];
      continue;
    }
    if (!at->IsObject()) return nullptr;
    auto found = at->FindMember(key.c_str());
    if (found == at->MemberEnd()) return nullptr;
    at = &found->value;
  }
  return at;
}

bool DumpCondition::holds(const std::string& dumpJson) const {
  rapidjson::Document dump;
  dump.Parse(dumpJson.c_str(), dumpJson.size());
  if (dump.HasParseError() || !dump.IsObject()) return false;
  if (path_.empty()) {
    auto nodes = dump.FindMember("nodes");
    return nodes != dump.MemberEnd() && anyTextContains(nodes->value, text_);
  }
  auto state = dump.FindMember("state");
  if (state == dump.MemberEnd()) return false;
  const rapidjson::Value* at = member(state->value);
  // A missing member fails both = and !=. An array or object that is present never equals a value,
  // so != holds for it.
  return at && equals(*at, value_) != negated_;
}

std::string DumpCondition::seen(const std::string& dumpJson) const {
  constexpr size_t kMostBytes = 1500;
  rapidjson::Document dump;
  dump.Parse(dumpJson.c_str(), dumpJson.size());
  if (dump.HasParseError() || !dump.IsObject()) return "no readable dump";
  if (path_.empty()) {
    std::string texts;
    if (auto nodes = dump.FindMember("nodes"); nodes != dump.MemberEnd()) collectVisibleTexts(nodes->value, texts);
    if (texts.size() > kMostBytes) texts = texts.substr(0, kMostBytes) + "...";
    return "visible: " + (texts.empty() ? std::string("no text") : texts);
  }
  auto state = dump.FindMember("state");
  const rapidjson::Value* at = state == dump.MemberEnd() ? nullptr : member(state->value);
  return at ? path_.back() + " is " + describe(*at) : path_.back() + " is missing";
}

}  // namespace engine
