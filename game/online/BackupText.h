#pragma once
// Reading a score backup text ({"score":…,"gamecount":…,"sound":"1"}) before
// it replaces anything in the player record.
#include <optional>
#include <string>

struct BackupText {
  float score = 0;
  float gamecount = 0;
  bool sound = true;

  // The backup, or nothing when the text is not an object whose "score" and
  // "gamecount" are finite numbers of at least 0 (in the 32-bit float range).
  static std::optional<BackupText> read(const std::string& text);
};
