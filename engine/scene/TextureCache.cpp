/*
 * Loads images once and shares them. Textures added by name are looked up first; otherwise the
 * name is resolved to a path, which keys the loaded files, so two names for one path share a
 * texture.
 */
#include "engine/scene/TextureCache.h"

#include <SDL_image.h>

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"

namespace engine {

TextureCache* TextureCache::getInstance() {
  static TextureCache* instance = new TextureCache;
  return instance;
}

Ptr<Texture2D> TextureCache::addImage(const std::string& file) {
  if (auto named = byName_.find(file); named != byName_.end()) return named->second;
  const std::string path = FileUtils::getInstance()->fullPathForFilename(file);
  if (path.empty()) {
    // insert reports true only the first time, which limits the warning to one per name.
    if (reportedMissing_.insert(file).second) logf(LogLevel::Warn, "engine", "image not found: %s", file.c_str());
    return nullptr;
  }
  if (auto cached = byPath_.find(path); cached != byPath_.end()) return cached->second;
  // A failed load passes null through createWithSurface. Failures are not cached, so a later call
  // tries again.
  auto texture = Texture2D::createWithSurface(IMG_Load(path.c_str()), file);
  if (!texture) {
    if (reportedMissing_.insert(file).second)
      logf(LogLevel::Warn, "engine", "image unreadable: %s (%s)", file.c_str(), IMG_GetError());
    return nullptr;
  }
  byPath_[path] = texture;
  return texture;
}

void TextureCache::addTexture(const std::string& name, const Ptr<Texture2D>& texture) {
  if (texture) byName_[name] = texture;
}

Ptr<Texture2D> TextureCache::getTextureForKey(const std::string& file) const {
  if (auto named = byName_.find(file); named != byName_.end()) return named->second;
  const std::string path = FileUtils::getInstance()->fullPathForFilename(file);
  auto cached = byPath_.find(path);
  return cached == byPath_.end() ? nullptr : cached->second;
}

void TextureCache::removeUnusedTextures() {
  // A count of 1 means only this map holds the texture. Textures added by name stay.
  std::erase_if(byPath_, [](const auto& entry) { return entry.second->referenceCount() == 1; });
}

void TextureCache::removeTextureForKey(const std::string& file) {
  byName_.erase(file);
  byPath_.erase(FileUtils::getInstance()->fullPathForFilename(file));
}

// Forgetting the reported names lets their warnings appear again.
void TextureCache::removeAllTextures() {
  byPath_.clear();
  byName_.clear();
  reportedMissing_.clear();
}

}  // namespace engine
