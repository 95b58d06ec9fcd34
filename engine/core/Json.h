#pragma once
// The JSON writer type the scene dump hands to nodes and screens that describe
// themselves (Node::describe, Layer::inspect).
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace engine {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

}  // namespace engine
