/*
 * Turns numbers, image patterns and notification objects into strings, and derives the caption
 * unit from the design width. Both formatters run snprintf twice, first to measure and then to
 * fill, so no fixed buffer limits the length.
 */
#include "game/ui/ScreenText.h"

#include <cstdio>

#include "engine/core/Ref.h"
#include "engine/runtime/Director.h"

std::string wholeText(double value) {
  const int length = std::snprintf(nullptr, 0, "%.0f", value);
  if (length <= 0) return "0";
  // The extra byte takes the terminator snprintf writes: 1234 measures 4, fills 5 and is cut back
  // to 4.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%.0f", value);
  text.resize(static_cast<size_t>(length));
  return text;
}

std::string imageName(const char* pattern, std::string_view folder) {
  const std::string folderText(folder);
  const int length = std::snprintf(nullptr, 0, pattern, folderText.c_str());
  if (length <= 0) return {};
  std::string name(static_cast<size_t>(length) + 1, '\0');
  std::snprintf(name.data(), name.size(), pattern, folderText.c_str());
  name.resize(static_cast<size_t>(length));
  return name;
}

float captionUnit(float designWidth) { return designWidth / 480.f * 21.f; }

float captionUnit() { return captionUnit(engine::Director::getInstance()->getVisibleSize().width); }

const std::string& notificationText(const engine::Ref* object) {
  // Static, so the returned reference stays valid after the call.
  static const std::string none;
  const auto* text = dynamic_cast<const engine::TextRef*>(object);
  return text ? text->text() : none;
}
