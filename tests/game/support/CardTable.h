#pragma once
// Shared by the card-game screen tests: the card games' pictures at their
// real sizes (so taps land where a player's would), a count of "scoreupdate"
// posts, and the screen's dump state parsed back into JSON.
#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "game/ui/GraphicsBase.h"

namespace gametest {

// Registers every picture of the folder "videopoker/" the card games use.
void registerCardGamePictures();

// Counts "scoreupdate" posts while it lives.
class ScoreUpdates {
 public:
  ScoreUpdates();
  ~ScoreUpdates();
  ScoreUpdates(const ScoreUpdates&) = delete;
  ScoreUpdates& operator=(const ScoreUpdates&) = delete;
  int count = 0;
};

// What the screen's inspect() writes, as a document.
rapidjson::Document stateOf(const GraphicsBase& screen);

// The deck indices (suit × 13 + value − 1) of a "cards" array; −1 for null.
std::vector<int> deckIndicesOf(const rapidjson::Value& cards);

// The texts of the screen's visible labels, for a message a player would see.
std::vector<std::string> visibleTexts(const engine::Node& root);

}  // namespace gametest
