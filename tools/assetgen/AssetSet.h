#pragma once
// The set being written: every file goes through here, so the manifest, the
// contact sheet and the size checks see exactly what the game will load.
#include "Canvas.h"

#include <cairo.h>

#include <filesystem>
#include <string>
#include <vector>

namespace assetgen {

enum class Kind { Background, Picture, Font, Sound };

struct Entry {
    std::string name;  // as the game asks for it
    std::string path;  // file under the assets folder
    Kind kind;
    int width = 0, height = 0;
    cairo_surface_t* thumbnail = nullptr;  // pictures only, for the contact sheet
};

const char* kindName(Kind kind);

class AssetSet {
public:
    explicit AssetSet(std::filesystem::path root);
    ~AssetSet();
    AssetSet(const AssetSet&) = delete;
    AssetSet& operator=(const AssetSet&) = delete;

    const std::filesystem::path& root() const { return root_; }

    // Where a name the game loads lives: cross-promotion pictures in "ads1/",
    // other pictures in "gfx/", fonts and sounds under their own folders.
    static std::string pathFor(const std::string& name);

    void png(const std::string& name, const Canvas& canvas, Kind kind = Kind::Picture);
    void jpeg(const std::string& name, const Canvas& canvas, int quality);
    // A file made outside the picture code (sounds, fonts): listed, checked later.
    void listed(const std::string& name, Kind kind);
    // A file that is written by the generator but not loaded under a game name.
    std::filesystem::path file(const std::string& relative);

    // A comment line for the manifest's header (what a picture shows, for the game's code).
    void note(const std::string& line) { notes_.push_back(line); }
    void fail(const std::string& message);
    bool ok() const { return errors_.empty(); }
    const std::vector<std::string>& errors() const { return errors_; }
    const std::vector<Entry>& entries() const { return entries_; }

    bool writeManifest();

private:
    void add(const std::string& name, const Canvas& canvas, Kind kind);

    std::filesystem::path root_;
    std::vector<Entry> entries_;
    std::vector<std::string> errors_;
    std::vector<std::string> notes_;
};

}  // namespace assetgen
