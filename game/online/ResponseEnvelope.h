#pragma once
// Reads one "httpresponse" envelope for the support screens: its "command",
// its "data" and the server's answer inside. Every member reads as its
// default (empty text, 0, no items) when absent or of the wrong type, and an
// answer whose root is not an object counts as a failure.
#include <cstdint>
#include <string>
#include <vector>

#include <rapidjson/document.h>

namespace engine {
class Ref;
}

class ResponseEnvelope {
 public:
  // The envelope is the text object posted with "httpresponse"; any other
  // object reads as an empty envelope.
  explicit ResponseEnvelope(const engine::Ref* envelope);
  explicit ResponseEnvelope(const std::string& envelopeText);

  const std::string& command() const { return command_; }
  // False when "data" is empty: the request never reached the server.
  bool connected() const { return !data_.empty(); }
  size_t size() const { return data_.size(); }
  bool success() const { return text("status") == "success"; }

  std::string text(const char* key) const;

  // The object items of an array member; other items are skipped.
  class Item {
   public:
    explicit Item(const rapidjson::Value& value) : value_(value) {}
    std::string text(const char* key) const;
    // An integer member; a number out of the 32-bit range or of another kind reads as 0.
    int32_t integer(const char* key) const;

   private:
    const rapidjson::Value& value_;
  };
  std::vector<Item> items(const char* key) const;

 private:
  void read(const std::string& envelopeText);

  std::string command_;
  std::string data_;
  rapidjson::Document answer_;
};
