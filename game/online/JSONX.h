#pragma once
// Builder of one compact JSON object, the body of a server request. Keys and
// string values are copied, members keep the order they were added in, and a
// key added twice is written twice.
#include <cstdint>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

class JSONX {
 public:
  JSONX();
  JSONX(const JSONX&) = delete;
  JSONX& operator=(const JSONX&) = delete;

  void add(std::string_view key, std::string_view value);
  void addInt(std::string_view key, int32_t value);
  // Written as a double, so a whole number keeps a fractional part (500.0).
  void addfloat(std::string_view key, float value);

  // No white space; strings escaped per JSON, other bytes passed through.
  std::string getJSON() const;

 private:
  void addMember(std::string_view key, rapidjson::Value value);

  rapidjson::Document document_;
};
