#pragma once
// The JSON writer type the scene dump hands to nodes and screens that describe
// themselves (Node::describe, Layer::inspect). A number that is not finite
// (NaN, an infinity) has no JSON form: it is written as null, so the dump
// stays valid JSON whatever a screen holds.
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>

namespace engine {

class JsonWriter : public rapidjson::Writer<rapidjson::StringBuffer> {
 public:
  using rapidjson::Writer<rapidjson::StringBuffer>::Writer;
  bool Double(double value) {
    return std::isfinite(value) ? rapidjson::Writer<rapidjson::StringBuffer>::Double(value) : Null();
  }
};

}  // namespace engine
