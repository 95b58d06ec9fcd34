/*
 * Checks request members for type, size and range, and builds JSON answers. A body is parsed
 * first, then read member by member; a reader that meets a problem returns an empty or zero value
 * and keeps the reason, so a handler can read several members and test ok() once before using
 * them. An Answer opens its object on construction and streams members into one string until
 * text() closes it.
 */
#include "server/api/Json.h"

#include <cmath>
#include <cstdio>
#include <optional>

namespace ornaly::api {

Fields::Fields()
    : valuePool_(values_, sizeof values_),
      stackPool_(stack_, sizeof stack_),
      doc_(&valuePool_, sizeof stack_ / 4, &stackPool_) {}

// Members may be read only after this returns true, since finding one needs an object. The
// iterative parser keeps open levels on its own stack, so deep nesting cannot exhaust the thread's
// call stack.
bool Fields::parse(std::string_view body, std::string& error) {
  // Anything but white space after the root value is a parse error too.
  doc_.Parse<rapidjson::kParseIterativeFlag>(body.data(), body.size());
  if (doc_.HasParseError()) {
    error = "malformed JSON";
    return false;
  }
  if (!doc_.IsObject()) {
    error = "the body must be a JSON object";
    return false;
  }
  return true;
}

void Fields::fail(std::string reason) {
  if (error_.empty()) error_ = std::move(reason);
}

const Fields::Document::ValueType* Fields::member(const char* key) {
  auto it = doc_.FindMember(key);
  if (it == doc_.MemberEnd()) {
    fail(std::string("missing \"") + key + "\"");
    return nullptr;
  }
  return &it->value;
}

bool Fields::has(const char* key) const { return doc_.HasMember(key); }

std::string Fields::text(const char* key, std::size_t maxBytes) { return std::string(textView(key, maxBytes)); }

std::string_view Fields::textView(const char* key, std::size_t maxBytes) {
  const Document::ValueType* value = member(key);
  if (!value) return {};
  if (!value->IsString()) {
    fail(std::string("\"") + key + "\" must be a string");
    return {};
  }
  std::string_view text(value->GetString(), value->GetStringLength());
  if (text.size() > maxBytes) {
    fail(std::string("\"") + key + "\" is too long (at most " + std::to_string(maxBytes) + " bytes)");
    return {};
  }
  if (!cleanText(text)) {
    fail(std::string("\"") + key + "\" holds characters that are not allowed");
    return {};
  }
  return text;
}

// The 0 returned on failure may lie outside the range asked for, so it means nothing until ok() is
// tested.
std::int64_t Fields::integer(const char* key, std::int64_t low, std::int64_t high) {
  const Document::ValueType* value = member(key);
  if (!value) return 0;
  std::optional<std::int64_t> whole;
  if (value->IsInt64()) {
    whole = value->GetInt64();
  } else if (value->IsDouble()) {
    double d = value->GetDouble();
    // Below 9e15, which is under 2^53, doubles hold whole numbers exactly and the cast cannot
    // overflow: 500.0 gives 500, while 500.5 leaves whole empty and is refused.
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9e15) whole = static_cast<std::int64_t>(d);
  }
  if (!whole || *whole < low || *whole > high) {
    fail(std::string("\"") + key + "\" must be a whole number from " + std::to_string(low) + " to " +
         std::to_string(high));
    return 0;
  }
  return *whole;
}

double Fields::number(const char* key, double low, double high) {
  const Document::ValueType* value = member(key);
  if (!value) return 0;
  if (!value->IsNumber() || !std::isfinite(value->GetDouble()) || value->GetDouble() < low ||
      value->GetDouble() >= high) {
    fail(std::string("\"") + key + "\" must be a number of at least " + formatScore(low) + " and below " +
         formatScore(high));
    return 0;
  }
  return value->GetDouble();
}

bool cleanText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) return false;
    if (c < 0x80) {
      ++i;
      continue;
    }
    int extra;
    std::uint32_t code;
    if ((c & 0xe0) == 0xc0) {
      extra = 1;
      code = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
      extra = 2;
      code = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
      extra = 3;
      code = c & 0x07;
    } else {
      return false;
    }
    // The sequence's last byte is at i + extra: a two-byte character at 0 needs a size of at least
    // 2.
    if (i + static_cast<std::size_t>(extra) >= text.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) return false;
      code = (code << 6) | (next & 0x3f);
    }
    // The smallest code for each count of extra bytes, which refuses overlong forms: c0 af decodes
    // to 0x2f, below 0x80. Surrogate halves are not valid in UTF-8 either.
    static constexpr std::uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    if (code < kMinimum[extra] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
    if (code >= 0x80 && code < 0xa0) return false;  // C1 controls
    i += extra + 1;
  }
  return true;
}

Answer::Answer(std::string_view status) : levelPool_(levels_, sizeof levels_), writer_(out_, &levelPool_) {
  out_.text.reserve(64);  // a rank answer or a short failure in one allocation
  writer_.StartObject();
  add("status", status);
}

Answer& Answer::add(const char* key, std::string_view value) {
  writer_.Key(key);
  writer_.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
  return *this;
}

Answer& Answer::addInt(const char* key, std::int64_t value) {
  writer_.Key(key);
  writer_.Int64(value);
  return *this;
}

Answer& Answer::beginArray(const char* key) {
  writer_.Key(key);
  writer_.StartArray();
  inArray_ = true;
  return *this;
}

// Closes the row before it; the last one is closed by endArray(), which leaves an array without
// rows as [].
Answer& Answer::row() {
  if (inRow_) writer_.EndObject();
  writer_.StartObject();
  inRow_ = true;
  return *this;
}

Answer& Answer::endArray() {
  if (inRow_) writer_.EndObject();
  inRow_ = false;
  writer_.EndArray();
  inArray_ = false;
  return *this;
}

// To be called once, as it moves the string out. It closes an array still open, so a handler may
// finish right after its last row.
std::string Answer::text() {
  if (inArray_) endArray();
  writer_.EndObject();
  return std::move(out_.text);
}

std::string formatScore(double score) {
  char text[64];
  if (std::fabs(score) < 1e15 && std::trunc(score) == score) {
    std::snprintf(text, sizeof text, "%.0f", score);
  } else {
    // Seventeen significant digits read back as the same double: 0.1 is written
    // 0.10000000000000001.
    std::snprintf(text, sizeof text, "%.17g", score);
  }
  return text;
}

}  // namespace ornaly::api
