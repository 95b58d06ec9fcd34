#pragma once
// Reading one "httpresponse" envelope and the server's answer inside it. The
// envelope's "command" and "data" and every member of the answer read as
// their defaults (empty text, 0, no rows) when absent or of the wrong type; a
// root that is not an object counts as a failure.
#include <cstdint>
#include <string>
#include <vector>

#include <rapidjson/document.h>

namespace engine {
class Ref;
}

class ServerAnswer {
 public:
  // Reads the envelope posted with "httpresponse" (a TextRef; anything else
  // reads as an empty envelope) and parses its "data".
  explicit ServerAnswer(const engine::Ref* envelope);
  explicit ServerAnswer(const std::string& envelopeText);

  const std::string& command() const { return command_; }
  // False when "data" is empty: no connection.
  bool connected() const { return !data_.empty(); }
  size_t dataSize() const { return data_.size(); }
  // "status" is exactly "success" (and the answer is an object).
  bool success() const { return text("status") == "success"; }

  // A string member of the answer, or the empty text.
  std::string text(const char* key) const;

  // The object items of an array member, each read through Row.
  class Row {
   public:
    explicit Row(const rapidjson::Value& item) : item_(item) {}
    std::string text(const char* key) const;
    // An integer member; one out of the 32-bit range or of another kind reads as 0.
    int32_t integer(const char* key) const;

   private:
    const rapidjson::Value& item_;
  };
  std::vector<Row> rows(const char* key) const;

 private:
  void read(const std::string& envelopeText);

  std::string command_;
  std::string data_;
  rapidjson::Document answer_;
};

// Reads a number the way the list rows expect: leading white space skipped,
// stopping at the first character that cannot continue a number, 0 for none.
float leadingNumber(const std::string& text);
