#pragma once
// Reading a request body and writing an answer. Readers are strict: a member
// of the wrong type, out of range or too long makes the request fail with one
// user-safe reason, and the first problem is the one reported.
//
// The game strips spaces from its bodies and writes whole numbers as 500.0:
// integers are accepted as any JSON number with no fractional part.
#include <rapidjson/document.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace ornaly::api {

// A request body's members. The parsed document lives in memory of the
// object itself (spilling to the heap only for large bodies), so reading a
// request allocates nothing here; keep one on the stack for one request.
class Fields {
 public:
  Fields();
  Fields(const Fields&) = delete;
  Fields& operator=(const Fields&) = delete;

  // false (reason in error) unless body is one JSON object.
  bool parse(std::string_view body, std::string& error);

  // Whether the body has the member at all (for members older games omit).
  bool has(const char* key) const;
  // A required string member of at most maxBytes bytes of valid UTF-8 with no
  // control characters.
  std::string text(const char* key, std::size_t maxBytes);
  // The same, without a copy: valid while this object lives.
  std::string_view textView(const char* key, std::size_t maxBytes);
  // A required number with an integral value in [low, high].
  std::int64_t integer(const char* key, std::int64_t low, std::int64_t high);
  // A required finite number in [low, high).
  double number(const char* key, double low, double high);

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  void fail(std::string reason);

 private:
  using Pool = rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator>;
  using Document = rapidjson::GenericDocument<rapidjson::UTF8<>, Pool, Pool>;

  const Document::ValueType* member(const char* key);

  // Room for the values of a game body and for the parser's stack.
  alignas(16) char values_[4096];
  alignas(16) char stack_[4096];
  Pool valuePool_;
  Pool stackPool_;
  Document doc_;
  std::string error_;
};

// Valid UTF-8 without control characters (tab and line breaks excluded too).
bool cleanText(std::string_view text);

// An answer object: "status" first, then members in the order added,
// written straight into the string text() hands over.
class Answer {
 public:
  explicit Answer(std::string_view status);
  Answer& add(const char* key, std::string_view value);
  Answer& addInt(const char* key, std::int64_t value);
  // Starts an array member of objects; each row() opens one object, and
  // endArray() closes the array.
  Answer& beginArray(const char* key);
  Answer& row();
  Answer& endArray();
  std::string text();

 private:
  // rapidjson's output stream over a std::string.
  struct Out {
    using Ch = char;
    std::string text;
    void Put(char c) { text.push_back(c); }
    void Flush() {}
  };
  using Pool = rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator>;
  Out out_;
  // The writer's stack of open objects and arrays, in memory of this object.
  alignas(16) char levels_[1024];
  Pool levelPool_;
  rapidjson::Writer<Out, rapidjson::UTF8<>, rapidjson::UTF8<>, Pool> writer_;
  bool inRow_ = false;
  bool inArray_ = false;
};

// A score as the lists carry it: whole numbers without a fraction.
std::string formatScore(double score);

}  // namespace ornaly::api
