/*
 * Turns the text of a .fnt into glyph, kerning and page tables and answers lookups on them. load()
 * resolves the name, keeps its results in a map that lasts for the whole run, and hands new files
 * to parse(). parse() routes each line by its first word, checks that the essential parts are
 * there, and only then asks TextureCache for the page images. Any failure there yields null plus a
 * reason in `error`, so callers do not receive a half-filled font.
 */
#include "engine/scene/BMFont.h"

#include <filesystem>
#include <map>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/TextureCache.h"

namespace engine {

namespace {

// "key=value key2="quoted value"" after the line's tag.
std::map<std::string, std::string> fieldsOf(const std::string& line, size_t from) {
  std::map<std::string, std::string> fields;
  size_t i = from;
  // One pair is read per pass. From `id=0 file="my font.png"` the first pass gives id → 0 and
  // stops at the space; the second sees the quote and keeps the space inside `my font.png`. An
  // unclosed quote takes the rest of the line.
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const size_t eq = line.find('=', i);
    if (eq == std::string::npos) break;
    std::string key = line.substr(i, eq - i);
    i = eq + 1;
    std::string value;
    if (i < line.size() && line[i] == '"') {
      const size_t close = line.find('"', i + 1);
      value = line.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
      i = close == std::string::npos ? line.size() : close + 1;
    } else {
      const size_t end = line.find(' ', i);
      value = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
      i = end == std::string::npos ? line.size() : end;
    }
    // A key repeated on the line keeps its last value.
    fields[std::move(key)] = std::move(value);
  }
  return fields;
}

// A missing field leaves `out` untouched, so callers can preset a default. Text that does not
// start with a number also returns false, but sets `out` to 0. Trailing characters are ignored:
// "12px" reads as 12.
bool number(const std::map<std::string, std::string>& fields, const char* key, float& out) {
  auto it = fields.find(key);
  if (it == fields.end()) return false;
  char* end = nullptr;
  out = std::strtof(it->second.c_str(), &end);
  return end != it->second.c_str();
}

}  // namespace

std::shared_ptr<BMFont> BMFont::parse(const std::string& text, const std::string& fullPath, std::string& error) {
  auto font = std::make_shared<BMFont>();
  std::istringstream lines(text);
  std::string line;
  bool common = false;
  // Collected first and loaded after the loop, so a file with malformed text fails before any
  // image is requested.
  std::map<int, std::string> pageFiles;
  while (std::getline(lines, line)) {
    // getline() leaves the '\r' of a CRLF file, which would otherwise end up in the last unquoted
    // value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t space = line.find(' ');
    const std::string tag = line.substr(0, space);
    // Empty lines and tags without fields carry nothing to read.
    if (space == std::string::npos) continue;
    const auto fields = fieldsOf(line, space + 1);
    if (tag == "common") {
      common = number(fields, "lineHeight", font->lineHeight_) && number(fields, "base", font->base_);
    } else if (tag == "page") {
      float id = 0;
      auto file = fields.find("file");
      if (!number(fields, "id", id) || file == fields.end()) {
        error = "bad page line";
        return nullptr;
      }
      pageFiles[static_cast<int>(id)] = file->second;
    } else if (tag == "char") {
      float id = 0, x = 0, y = 0, w = 0, h = 0, page = 0;
      BMGlyph g;
      if (!number(fields, "id", id) || !number(fields, "x", x) || !number(fields, "y", y) ||
          !number(fields, "width", w) || !number(fields, "height", h) || !number(fields, "xadvance", g.xAdvance)) {
        error = "bad char line";
        return nullptr;
      }
      // These three are optional: the results are ignored and a missing field stays 0.
      number(fields, "xoffset", g.xOffset);
      number(fields, "yoffset", g.yOffset);
      number(fields, "page", page);
      g.source = Rect(x, y, w, h);
      g.page = static_cast<int>(page);
      font->glyphs_[static_cast<uint32_t>(id)] = g;
    } else if (tag == "kerning") {
      float first = 0, second = 0, amount = 0;
      // An incomplete kerning line is skipped rather than failing the font. The first character
      // fills the upper 32 bits of the key and the second the lower, so the pair 65, 86 is stored
      // under 65 << 32 | 86. kerning() must build its key the same way.
      if (number(fields, "first", first) && number(fields, "second", second) && number(fields, "amount", amount))
        font->kernings_[static_cast<uint64_t>(first) << 32 | static_cast<uint32_t>(second)] = amount;
    }
  }
  if (!common || font->lineHeight_ <= 0) {
    error = "no common line with lineHeight and base";
    return nullptr;
  }
  if (pageFiles.empty() || font->glyphs_.empty()) {
    error = "no pages or no glyphs";
    return nullptr;
  }
  const std::string folder = std::filesystem::path(fullPath).parent_path().string();
  for (const auto& [id, file] : pageFiles) {
    // The id becomes a vector index, so this bound caps the table at 65 slots. Gaps are allowed:
    // ids 0 and 2 give three slots with a null in the middle, which page() returns as null.
    if (id < 0 || id > 64) {
      error = "page id out of range";
      return nullptr;
    }
    if (font->pages_.size() <= static_cast<size_t>(id)) font->pages_.resize(static_cast<size_t>(id) + 1);
    font->pages_[static_cast<size_t>(id)] = TextureCache::getInstance()->addImage(folder.empty() ? file
                                                                                                 : folder + "/" + file);
    if (!font->pages_[static_cast<size_t>(id)]) {
      error = "page image missing: " + file;
      return nullptr;
    }
  }
  return font;
}

std::shared_ptr<const BMFont> BMFont::load(const std::string& fntFile) {
  static std::map<std::string, std::shared_ptr<const BMFont>> loaded;
  auto* files = FileUtils::getInstance();
  const std::string path = files->fullPathForFilename(fntFile);
  // Keyed by the resolved path, so two names for one file share a font; a name that cannot be
  // resolved is its own key.
  if (auto it = loaded.find(path.empty() ? fntFile : path); it != loaded.end()) return it->second;
  std::string error = "file not found";
  std::shared_ptr<const BMFont> font;
  if (!path.empty()) font = parse(files->getStringFromFile(path), path, error);
  if (!font) logf(LogLevel::Error, "engine", "bitmap font %s unusable: %s", fntFile.c_str(), error.c_str());
  // Failures are remembered too, so a broken font is reported once.
  loaded[path.empty() ? fntFile : path] = font;
  return font;
}

// The pointer refers into the font's own table, so the caller must keep the font alive while using
// it.
const BMGlyph* BMFont::glyph(uint32_t codepoint) const {
  auto it = glyphs_.find(codepoint);
  return it == glyphs_.end() ? nullptr : &it->second;
}

float BMFont::kerning(uint32_t first, uint32_t second) const {
  auto it = kernings_.find(static_cast<uint64_t>(first) << 32 | second);
  return it == kernings_.end() ? 0 : it->second;
}

Texture2D* BMFont::page(int index) const {
  return index >= 0 && static_cast<size_t>(index) < pages_.size() ? pages_[static_cast<size_t>(index)].get() : nullptr;
}

}  // namespace engine
