/*
 * Writes one card as a single JSON value, or null for a null pointer, leaving any key to the
 * caller.
 */
#include "game/bonus/CardDump.h"

#include <string>

namespace bonus {

void writeCard(engine::JsonWriter& out, const card* shown) {
  if (!shown) {
    out.Null();
    return;
  }
  const std::string suit(shown->suitName());
  out.StartObject();
  out.Key("value");
  out.Int(shown->value);
  out.Key("suit");
  out.String(suit.c_str());
  out.EndObject();
}

}  // namespace bonus
