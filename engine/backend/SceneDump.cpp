/*
 * Serialises the running scene and the audio state to JSON. dumpScene opens the object, lets the
 * running screen fill in its state, then has writeNode walk the tree from the scene's children
 * down, handing visibility and opacity from parent to child. Children are sorted before they are
 * read, so a dump may reorder the live lists.
 */
#include "engine/backend/SceneDump.h"

#include <cmath>

#include "engine/core/Json.h"
#include "engine/platform/Audio.h"
#include "engine/runtime/Director.h"
#include "engine/scene/Layer.h"

namespace engine {

namespace {

// Keeps two decimals: 12.3456 becomes 12.35.
double rounded(float v) { return std::round(static_cast<double>(v) * 100.0) / 100.0; }

void writeNode(JsonWriter& out, Node& node, bool parentVisible, uint8_t parentOpacity, float designHeight) {
  const bool visible = parentVisible && node.isVisible();
  // Adding 127 rounds to the nearest step instead of down: 128 under 128 gives 16511 / 255 = 64,
  // and 255 under 255 stays 255.
  const auto opacity = static_cast<uint8_t>((node.getOpacity() * parentOpacity + 127) / 255);
  out.StartObject();
  out.Key("type");
  out.String(node.typeName());
  out.Key("tag");
  out.Int(node.getTag());
  out.Key("z");
  out.Int(node.getLocalZOrder());
  out.Key("visible");
  out.Bool(visible);
  const Rect box = node.getWorldBoundingBox();
  out.Key("rect");
  out.StartArray();
  out.Double(rounded(box.getMinX()));
  // The y-up top edge becomes a distance from the top: with a height of 640, a maximum y of 600
  // gives 40.
  out.Double(rounded(designHeight - box.getMaxY()));
  out.Double(rounded(box.size.width));
  out.Double(rounded(box.size.height));
  out.EndArray();
  if (opacity < 255) {
    out.Key("opacity");
    out.Int(opacity);
  }
  // Called while the node's object is open, so describe() has to add whole key and value pairs.
  node.describe(out);
  node.sortAllChildren();
  if (node.dumpsChildren() && node.getChildrenCount() > 0) {
    out.Key("children");
    out.StartArray();
    for (const auto& child : node.getChildren()) writeNode(out, *child, visible, opacity, designHeight);
    out.EndArray();
  }
  out.EndObject();
}

constexpr size_t kRecentSounds = 16;

void writeAudio(JsonWriter& out) {
  const Audio& audio = *Audio::getInstance();
  out.StartObject();
  out.Key("music");
  if (audio.currentMusic().empty()) {
    out.Null();
  } else {
    out.String(audio.currentMusic());
  }
  out.Key("playing");
  out.Bool(audio.isBackgroundMusicPlaying());
  out.Key("recent");
  out.StartArray();
  const auto& history = audio.history();
  // Starts at the last sixteen entries: 20 give index 4, while 5 start at 0, as the unsigned
  // subtraction would wrap.
  for (size_t i = history.size() > kRecentSounds ? history.size() - kRecentSounds : 0; i < history.size(); ++i) {
    out.StartObject();
    out.Key("event");
    out.String(history[i].event);
    if (!history[i].file.empty()) {
      out.Key("file");
      out.String(history[i].file);
    }
    out.Key("frame");
    out.Uint(history[i].frame);
    out.EndObject();
  }
  out.EndArray();
  out.EndObject();
}

}  // namespace

// Sorts first, so the first Layer is meant in sorted order. The scene keeps ownership of the
// result.
Layer* runningScreen(Director& director) {
  Scene* scene = director.getRunningScene();
  if (!scene) return nullptr;
  scene->sortAllChildren();
  for (const auto& child : scene->getChildren())
    if (auto* layer = dynamic_cast<Layer*>(child.get())) return layer;
  return nullptr;
}

std::string dumpScene(Director& director) {
  rapidjson::StringBuffer buffer;
  JsonWriter out(buffer);
  Scene* scene = director.getRunningScene();
  Layer* screen = runningScreen(director);
  out.StartObject();
  out.Key("frame");
  out.Uint(director.getTotalFrames());
  out.Key("scene");
  if (screen) {
    out.String(screen->typeName());
  } else if (scene) {
    out.String(scene->typeName());
  } else {
    out.Null();
  }
  out.Key("state");
  out.StartObject();
  if (screen) screen->inspect(out);
  out.EndObject();
  out.Key("nodes");
  out.StartArray();
  if (scene) {
    const float height = director.getVisibleSize().height;
    scene->sortAllChildren();
    // The scene gets no entry of its own; its visibility and opacity still reach the nodes as the
    // parent's values.
    for (const auto& child : scene->getChildren())
      writeNode(out, *child, scene->isVisible(), scene->getOpacity(), height);
  }
  out.EndArray();
  out.Key("audio");
  writeAudio(out);
  out.EndObject();
  return buffer.GetString();
}

}  // namespace engine
