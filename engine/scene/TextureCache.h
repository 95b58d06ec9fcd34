#pragma once
// Loads each image once and shares it. Images are found through FileUtils,
// decoded by SDL_image and kept as ARGB8888. A missing or undecodable image
// yields null and one log line per file name (Sprite then stays empty).
// Textures drawn by code can be registered under a name and are then found by
// addImage(name) like files.
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/scene/Texture2D.h"

namespace engine {

class TextureCache {
 public:
  static TextureCache* getInstance();

  Ptr<Texture2D> addImage(const std::string& file);
  void addTexture(const std::string& name, const Ptr<Texture2D>& texture);
  Ptr<Texture2D> getTextureForKey(const std::string& file) const;
  // Drops every texture that nothing but the cache holds.
  void removeUnusedTextures();
  void removeTextureForKey(const std::string& file);
  void removeAllTextures();
  size_t textureCount() const { return byPath_.size() + byName_.size(); }

 private:
  std::unordered_map<std::string, Ptr<Texture2D>> byPath_;
  std::unordered_map<std::string, Ptr<Texture2D>> byName_;
  std::unordered_set<std::string> reportedMissing_;
};

}  // namespace engine
