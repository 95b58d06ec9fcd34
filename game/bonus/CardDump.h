#pragma once
// A card on the table as the scene dump shows it: {"value":1..13,"suit":"…"},
// or null for a card face down or not dealt.
#include "engine/core/Json.h"
#include "game/bonus/Card.h"

namespace bonus {

void writeCard(engine::JsonWriter& out, const card* shown);

}  // namespace bonus
