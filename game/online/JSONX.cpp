/*
 * Collects named values in a RapidJSON document and writes them out as text on request. The typed
 * add methods each wrap their value and hand it to addMember, and getJSON reads the document
 * without changing it, so it can be called repeatedly.
 */
#include "game/online/JSONX.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace {

rapidjson::SizeType sizeOf(std::string_view text) { return static_cast<rapidjson::SizeType>(text.size()); }

}  // namespace

// A fresh Document holds null, and AddMember requires an object, so this has to come before the
// first add.
JSONX::JSONX() { document_.SetObject(); }

void JSONX::addMember(std::string_view key, rapidjson::Value value) {
  auto& allocator = document_.GetAllocator();
  document_.AddMember(rapidjson::Value(key.data(), sizeOf(key), allocator), value, allocator);
}

void JSONX::add(std::string_view key, std::string_view value) {
  addMember(key, rapidjson::Value(value.data(), sizeOf(value), document_.GetAllocator()));
}

void JSONX::addInt(std::string_view key, int32_t value) { addMember(key, rapidjson::Value(value)); }

void JSONX::addfloat(std::string_view key, float value) {
  addMember(key, rapidjson::Value(static_cast<double>(value)));
}

std::string JSONX::getJSON() const {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  document_.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}
