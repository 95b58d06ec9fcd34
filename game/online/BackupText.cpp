/*
 * Parses a score backup's JSON and returns a filled record only when both numbers pass their
 * checks, so a caller never gets a half-read one.
 */
#include "game/online/BackupText.h"

#include <cmath>
#include <limits>

#include <rapidjson/document.h>

namespace {

std::optional<float> count(const rapidjson::Value& object, const char* key) {
  auto found = object.FindMember(key);
  if (found == object.MemberEnd() || !found->value.IsNumber()) return std::nullopt;
  const double value = found->value.GetDouble();
  // Checked as a double before narrowing: 1e39 is a finite double but lies beyond the float range.
  if (!std::isfinite(value) || value < 0 || value > std::numeric_limits<float>::max()) return std::nullopt;
  return static_cast<float>(value);
}

}  // namespace

std::optional<BackupText> BackupText::read(const std::string& text) {
  rapidjson::Document document;
  // A decoded backup is outside data: parsed iteratively, whatever its nesting.
  document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
  if (document.HasParseError() || !document.IsObject()) return std::nullopt;
  const auto score = count(document, "score");
  const auto games = count(document, "gamecount");
  if (!score || !games) return std::nullopt;
  BackupText backup;
  backup.score = *score;
  backup.gamecount = *games;
  auto sound = document.FindMember("sound");
  // Only the string "0" turns sound off; a missing member, the number 0 or any other text leaves
  // it on.
  backup.sound = !(sound != document.MemberEnd() && sound->value.IsString() &&
                   std::string(sound->value.GetString()) == "0");
  return backup;
}
