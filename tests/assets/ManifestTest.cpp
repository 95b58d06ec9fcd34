// The committed asset set holds every file the game loads, each in a form the
// engine can read, within the size limits of the phone build.
#include "AssetFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>

namespace assets_test {
namespace {

// Names exactly as the game's code forms them (folder + format string).
std::set<std::string> namesTheGameLoads() {
    // These strings are compared exactly with the manifest's name column, so letter case and odd
    // spellings such as "doller.png" have to stay as they are. A name is not a path: the wheel
    // picture is "bonus/wheel/wheelfortune.png" here, while its file lies under gfx/.
    std::set<std::string> names = {"loadingbg.png",
                                   "coin.png",
                                   "settingbg.png",
                                   "settingstext.png",
                                   "closenormal.png",
                                   "closefocus.png",
                                   "gui/chekbox.png",
                                   "gui/chekboxnonfocus.png",
                                   "gui/Trackslider.png",
                                   "gui/Progressslider.png",
                                   "gui/Thumbslider.png",
                                   "gui/consent.png",
                                   "Paytable.png",
                                   "privacy.png",
                                   "crossadmain1.png",
                                   "adclose1.png",
                                   "adbar1.png",
                                   "slotbg.png",
                                   "leaderboard/btexit.png",
                                   "leaderboard/btcancel.png",
                                   "games/gamebase.png",
                                   "theme1/Top.png",
                                   "theme1/middle.png",
                                   "theme1/slotbackactive.png",
                                   "theme1/bottom.png",
                                   "theme1/wheel1.png",
                                   "theme1/trans1.png",
                                   "hold.png",
                                   "held.png",
                                   "nudge.png",
                                   "jackpot2.png",
                                   "freespins.png",
                                   "banner.png",
                                   "gift.png",
                                   "giftopen.png",
                                   "hand.png",
                                   "coin11.png",
                                   "gold.png",
                                   "gems.png",
                                   "doller.png",
                                   "videopoker/rules.png",
                                   "videopoker/closebutton.png",
                                   "fonts/advertregular.ttf",
                                   "fonts/font.fnt",
                                   "sfx/menu_option.mp3",
                                   "sfx/bet.mp3",
                                   "sfx/coinso2.wav",
                                   "sfx/bonus_hole.mp3",
                                   "sfx/cashreg.wav",
                                   "sfx/spin2.wav"};
    // Each key is put straight in front of its file names, so it has to keep its trailing slash:
    // "bonus/wheel/" and "point.png" give "bonus/wheel/point.png".
    const std::map<std::string, std::vector<std::string>> byFolder = {
        {"theme1/",
         {"BG.png", "hold.png", "goback.png", "CashOut1.png", "CashOut2.png", "SingleLine1.png", "SingleLine2.png",
          "Bet1.png", "Bet2.png", "Spin1.png", "Spin2.png"}},
        {"leaderboard/",
         {"button1.png", "buttonfocus1.png", "buttondisabled1.png", "button3.png", "button4.png", "buttonfocus4.png",
          "editbox1.png", "supportedit.png", "bg.png", "header.png", "board.png", "popupheader.png", "liststripe1.png",
          "liststripe2.png", "loginbg.png", "pause.png", "leaderlogo.png"}},
        {"bonus/",
         {"pop-bg.png", "close-nor.png", "close-focus.png", "closebonus.png", "iconvideopoker.png", "wheelicon.png",
          "bigbet.png"}},
        {"bonus/wheel/",
         {"bgwof.png", "bgwofstrip.png", "closewof.png", "new-spin-nor.png", "new-spin-focus.png",
          "new-spin-disable.png", "spinagain-nor.png", "spinagain-focus.png", "spinagain-disable.png", "nospins.png",
          "starwof1.png", "boxwof.png", "starwof.png", "wheel-back.png", "wheelfortune.png", "point.png"}},
        {"videopoker/",
         {"gamebg.png",       "banner.png",        "videopokertext.png",   "screen.png",         "screenshine.png",
          "lock.png",         "lockdisable.png",   "unlock.png",           "unlockdisable.png",  "bottompanel.png",
          "gamedisplay.png",  "star41.png",        "setting41.png",        "help41.png",         "chat41.png",
          "cashout1.png",     "cashout1press.png", "cashout1disabled.png", "bet1.png",           "bet1pressed.png",
          "bet1disabled.png", "betmax.png",        "betmaxpressed.png",    "betmaxdisabled.png", "deal.png",
          "dealpressed.png",  "dealdisabled.png",  "paiddisplay.png",      "betdisplay.png",     "creditdisplay.png",
          "bgmataka.jpg",     "cardback1.png"}},
    };
    for (const auto& [folder, files] : byFolder)
        for (const auto& f : files) names.insert(folder + f);
    // One buffer serves all the loops below, since insert copies the text into the set. The
    // longest name built is 19 characters, as in "videopoker/c414.png", and snprintf would cut a
    // longer one short instead of writing past the end.
    char name[64];
    for (int frame = 1; frame <= 4; ++frame) {
        std::snprintf(name, sizeof name, "loading%d.png", frame);
        names.insert(name);
        std::snprintf(name, sizeof name, "crossad%d.png", frame);
        names.insert(name);
    }
    // The first number stays 1 and no separator follows it, so the names run from item11.png to
    // item19.png and then item110.png.
    for (int item = 1; item <= 10; ++item) {
        std::snprintf(name, sizeof name, "item%d%d.png", 1, item);
        names.insert(name);
    }
    // 4 suits by 13 ranks give 52 card names. Suit and rank stand side by side without padding:
    // suit 1 with rank 2 is c12.png, suit 1 with rank 14 is c114.png. They stay distinct because
    // the suit is one digit.
    for (int suit = 1; suit <= 4; ++suit)
        for (int rank = 2; rank <= 14; ++rank) {
            std::snprintf(name, sizeof name, "%sc%d%d.png", "videopoker/", suit, rank);
            names.insert(name);
        }
    // The %02d pads to two digits, so the first is icon01.png and the last icon20.png.
    for (int icon = 1; icon <= 20; ++icon) {
        std::snprintf(name, sizeof name, "games/icon%02d.png", icon);
        names.insert(name);
    }
    return names;
}

bool startsWith(const std::vector<uint8_t>& bytes, std::initializer_list<uint8_t> magic) {
    // The size is tested first, so a file shorter than the magic gives false and std::equal never
    // reads past its end.
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

// Width and height from a JPEG's start-of-frame segment.
bool jpegSize(const std::vector<uint8_t>& b, int& w, int& h) {
    // Skips the two-byte start marker ff d8, which the caller has already checked.
    size_t i = 2;
    // The furthest byte read below is b[i + 8], so this bound keeps each read inside the data. A
    // file that ends before a frame header falls out of the loop and gives false.
    while (i + 9 < b.size()) {
        // Every segment starts with 0xff. Any other byte means the walk is no longer on a segment
        // boundary, and the lengths read from there would be meaningless.
        if (b[i] != 0xff) return false;
        const uint8_t marker = b[i + 1];
        const size_t length = (b[i + 2] << 8) | b[i + 3];
        // After the two marker bytes come two of length and one of sample precision, then height
        // before width, each with the high byte first. Bytes 02 d0 at i + 5 therefore mean a
        // height of 720.
        if (marker >= 0xc0 && marker <= 0xc3) {
            h = (b[i + 5] << 8) | b[i + 6];
            w = (b[i + 7] << 8) | b[i + 8];
            return true;
        }
        // The stored length counts its own two bytes but not the marker's two: a length of 16
        // moves i on by 18. Even a length of 0 moves it by 2, so the loop always ends.
        i += 2 + length;
    }
    return false;
}

// The check runs one way: a manifest entry the game does not load passes. EXPECT lets one run
// report all the missing names.
TEST(AssetManifest, ListsEveryNameTheGameLoads) {
    std::set<std::string> listed;
    for (const auto& e : readManifest()) listed.insert(e.name);
    for (const auto& name : namesTheGameLoads()) EXPECT_TRUE(listed.count(name)) << name << " is not in the manifest";
}

TEST(AssetManifest, EveryListedFileExistsInTheFormItsNameSays) {
    const auto entries = readManifest();
    // Without a floor, an empty or cut-off manifest would leave the loop little or nothing to
    // check and the test would still pass.
    ASSERT_GT(entries.size(), 200u);
    for (const auto& e : entries) {
        SCOPED_TRACE(e.path);
        const auto file = assetsDir() / e.path;
        // A failed ASSERT leaves the whole test, so entries after the first missing file are not
        // looked at, whereas a wrong size below is reported and the loop goes on.
        ASSERT_TRUE(std::filesystem::is_regular_file(file)) << "missing";
        const auto bytes = readBytes(file);
        ASSERT_FALSE(bytes.empty());
        const std::string ext = file.extension().string();
        if (ext == ".png") {
            const auto picture = readPng(file);
            ASSERT_TRUE(picture) << "not a readable PNG";
            EXPECT_EQ(picture->width, e.width);
            EXPECT_EQ(picture->height, e.height);
        } else if (ext == ".jpg") {
            int w = 0, h = 0;
            // The order matters: jpegSize starts at byte 2 and relies on the ff d8 before it
            // having matched.
            ASSERT_TRUE(startsWith(bytes, {0xff, 0xd8}) && jpegSize(bytes, w, h)) << "not a JPEG";
            EXPECT_EQ(w, e.width);
            EXPECT_EQ(h, e.height);
        } else if (ext == ".wav") {
            // The size test comes before the string is built, so bytes 8 to 11 exist when they are
            // read. More than 44 bytes means there is something after a plain WAV header.
            EXPECT_TRUE(startsWith(bytes, {'R', 'I', 'F', 'F'}) && bytes.size() > 44 &&
                        std::string(bytes.begin() + 8, bytes.begin() + 12) == "WAVE");
        } else if (ext == ".mp3") {
            // an MPEG audio frame header (no ID3 tag is written)
            EXPECT_TRUE(bytes.size() > 4 && bytes[0] == 0xff && (bytes[1] & 0xe0) == 0xe0);
        } else if (ext == ".ttf") {
            EXPECT_TRUE(startsWith(bytes, {0x00, 0x01, 0x00, 0x00}));
        } else if (ext == ".fnt") {
            EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "info ");
        } else {
            // A new file type in the set fails here until it gets a branch of its own.
            ADD_FAILURE() << "unexpected kind of file";
        }
    }
}

TEST(AssetManifest, SetStaysWithinThePhoneBuildsLimits) {
    std::uintmax_t total = 0;
    // Walks the folder, not the manifest, so files nobody listed, and the manifest itself, count
    // towards the total.
    for (const auto& f : std::filesystem::recursive_directory_iterator(assetsDir()))
        if (f.is_regular_file()) total += f.file_size();
    EXPECT_LE(total, 15u * 1024 * 1024);
    int backgrounds = 0;
    for (const auto& e : readManifest()) {
        if (e.kind != "background") continue;
        ++backgrounds;
        EXPECT_LE(std::filesystem::file_size(assetsDir() / e.path), 400u * 1024) << e.path;
    }
    // Keeps the size check above from passing on nothing, for instance if the manifest's kind were
    // renamed.
    EXPECT_GE(backgrounds, 8);
}

TEST(AssetManifest, SoundsAreShort) {
    // 16-bit mono WAV data: seconds = data bytes / (rate * 2)
    for (const char* name : {"sfx/coinso2.wav", "sfx/cashreg.wav", "sfx/spin2.wav"}) {
        const auto b = readBytes(assetsDir() / name);
        // Makes the header reads below valid and keeps b.size() - 44, an unsigned subtraction,
        // from wrapping round.
        ASSERT_GT(b.size(), 44u) << name;
        // The sample rate is stored at offset 24, low byte first.
        const uint32_t rate = b[24] | (b[25] << 8) | (b[26] << 16) | (b[27] << 24);
        // At 22050 samples a second, a 44144-byte file holds 44100 data bytes, and 44100 / 44100
        // is 1 second. The 2.0 makes this a floating-point division, so fractions of a second
        // survive.
        const double seconds = (b.size() - 44) / (rate * 2.0);
        EXPECT_GT(seconds, 0.2) << name;
        EXPECT_LT(seconds, 2.5) << name;
    }
}

}  // namespace
}  // namespace assets_test
