// assetgen OUTPUT_DIR: draws every picture and the bitmap font of the game into
// OUTPUT_DIR, writes the manifest (pictures, fonts and the sounds that
// tools/assetgen/sounds.sh makes), the contact sheet and the wheel's segment
// table, and checks the size limits of the pictures.
#include "Art.h"
#include "BitmapFont.h"
#include "ContactSheet.h"
#include "Preview.h"

#include <cstdio>
#include <filesystem>

using namespace assetgen;

namespace {

// Sounds and fonts that scripts/gen-assets puts beside the pictures.
void listFilesMadeByScript(AssetSet& set) {
    for (const char* sound : {"sfx/menu_option.mp3", "sfx/bet.mp3", "sfx/coinso2.wav", "sfx/bonus_hole.mp3",
                              "sfx/cashreg.wav", "sfx/spin2.wav"})
        set.listed(sound, Kind::Sound);
    set.listed("fonts/advertregular.ttf", Kind::Font);
    set.listed("fonts/LiberationSans-Bold.ttf", Kind::Font);
    set.note("fonts/LiberationSans-Bold.ttf is the bundled font for the system name \"Arial Bold\"");
}

void checkBackgrounds(AssetSet& set) {
    constexpr std::uintmax_t limit = 400 * 1024;
    for (const auto& e : set.entries()) {
        if (e.kind != Kind::Background) continue;
        const auto bytes = std::filesystem::file_size(set.root() / e.path);
        if (bytes > limit) set.fail(e.path + " is " + std::to_string(bytes) + " bytes, over the 400 KB limit");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--preview") return writePreviews(argv[2], argv[3]) ? 0 : 1;
    if (argc != 2) {
        std::fprintf(stderr, "usage: assetgen OUTPUT_DIR | assetgen --preview ASSETS_DIR PREVIEW_DIR\n");
        return 2;
    }
    std::string error;
    if (!loadFonts(error)) {
        std::fprintf(stderr, "assetgen: %s\n", error.c_str());
        return 1;
    }
    AssetSet set(argv[1]);
    drawSlotMachine(set);
    drawShell(set);
    drawOnline(set);
    drawBonusHub(set);
    drawWheel(set);
    drawCardGames(set);
    writeBitmapFont(set);
    listFilesMadeByScript(set);
    checkBackgrounds(set);
    if (!set.writeManifest()) set.fail("cannot write the manifest");
    writeContactSheet(set);
    releaseFonts();
    for (const auto& e : set.errors()) std::fprintf(stderr, "assetgen: %s\n", e.c_str());
    if (!set.ok()) return 1;
    std::printf("assetgen: %zu assets listed in %s/manifest.txt\n", set.entries().size(), argv[1]);
    return 0;
}
