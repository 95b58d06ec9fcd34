/*
 * Writes the generated pictures to disk and keeps a record of each asset for the manifest. png()
 * and jpeg() save a canvas and then pass it to add(), which stores its size and a small thumbnail;
 * listed() records files made elsewhere. Problems are collected in errors_ rather than stopping
 * the run, so one pass can report several. writeManifest() belongs last, as it prints only the
 * entries and notes gathered so far.
 */
#include "AssetSet.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace assetgen {

const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::Background: return "background";
        case Kind::Picture: return "picture";
        case Kind::Font: return "font";
        case Kind::Sound: return "sound";
    }
    return "?";
}

AssetSet::AssetSet(std::filesystem::path root) : root_(std::move(root)) {}

AssetSet::~AssetSet() {
    for (auto& e : entries_)
        if (e.thumbnail) cairo_surface_destroy(e.thumbnail);
}

std::string AssetSet::pathFor(const std::string& name) {
    // rfind with position 0 is a prefix test. "fonts/font.png" stays as it is, "crossad1.png"
    // becomes "ads1/crossad1.png", and "bonus/a.png" becomes "gfx/bonus/a.png".
    if (name.rfind("fonts/", 0) == 0 || name.rfind("sfx/", 0) == 0) return name;
    static const char* crossPromotion[] = {"crossadmain1.png", "crossad1.png", "crossad2.png", "crossad3.png",
                                           "crossad4.png",     "adclose1.png", "adbar1.png"};
    for (const char* n : crossPromotion)
        if (name == n) return "ads1/" + name;
    return "gfx/" + name;
}

// Creates the parent folders too, so callers can open the returned path for writing straight away.
std::filesystem::path AssetSet::file(const std::string& relative) {
    auto path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    return path;
}

void AssetSet::fail(const std::string& message) { errors_.push_back(message); }

void AssetSet::add(const std::string& name, const Canvas& canvas, Kind kind) {
    // A repeated name is reported but still added, so it appears twice in the manifest as well.
    for (const auto& e : entries_)
        if (e.name == name) fail("picture drawn twice: " + name);
    Entry e{name, pathFor(name), kind, canvas.width(), canvas.height(), nullptr};
    // keep a thumbnail no larger than 120 x 120 for the contact sheet
    const double s = std::min({1.0, 120.0 / canvas.width(), 120.0 / canvas.height()});
    // An 800 x 480 canvas gets s = 0.15 and a 120 x 72 thumbnail. The floor of 1 matters for thin
    // pictures: at 800 x 2 the height would round to 0.
    const int tw = std::max(1, static_cast<int>(std::lround(canvas.width() * s)));
    const int th = std::max(1, static_cast<int>(std::lround(canvas.height() * s)));
    // The entry owns this surface until the destructor of the set releases it; the cairo context
    // is only needed for the drawing.
    e.thumbnail = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tw, th);
    cairo_t* t = cairo_create(e.thumbnail);
    cairo_scale(t, s, s);
    cairo_set_source_surface(t, canvas.surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(t), CAIRO_FILTER_GOOD);
    cairo_paint(t);
    cairo_destroy(t);
    entries_.push_back(std::move(e));
}

void AssetSet::png(const std::string& name, const Canvas& canvas, Kind kind) {
    std::string error;
    if (!canvas.writePng(file(pathFor(name)).string(), error)) fail(error);
    add(name, canvas, kind);
}

void AssetSet::jpeg(const std::string& name, const Canvas& canvas, int quality) {
    std::string error;
    if (!canvas.writeJpeg(file(pathFor(name)).string(), quality, error)) fail(error);
    add(name, canvas, Kind::Background);
}

void AssetSet::listed(const std::string& name, Kind kind) {
    // Width 0 marks an entry without a picture size, which writeManifest prints as "-".
    entries_.push_back(Entry{name, pathFor(name), kind, 0, 0, nullptr});
}

bool AssetSet::writeManifest() {
    std::vector<const Entry*> sorted;
    // Sorts pointers, so entries_ keeps its drawing order; they stay valid because nothing is
    // added meanwhile.
    for (const auto& e : entries_) sorted.push_back(&e);
    std::sort(sorted.begin(), sorted.end(), [](const Entry* a, const Entry* b) { return a->path < b->path; });
    std::ofstream out(file("manifest.txt"), std::ios::binary);
    out << "# Every asset the game loads, written by tools/assetgen (scripts/gen-assets).\n"
        << "# name the game asks for <TAB> file under assets/ <TAB> kind <TAB> width x height (pictures)\n";
    for (const auto& n : notes_) out << "# " << n << '\n';
    for (const Entry* e : sorted) {
        out << e->name << '\t' << e->path << '\t' << kindName(e->kind) << '\t';
        if (e->width)
            out << e->width << 'x' << e->height;
        else
            out << '-';
        out << '\n';
    }
    return static_cast<bool>(out);
}

}  // namespace assetgen
