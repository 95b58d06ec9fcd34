/*
 * Composes sample screens as PNG files by laying generated asset pictures and sample labels over
 * one another with cairo. A Screen holds one canvas and the pictures loaded for it; the drawing
 * functions place pictures on it by name, back to front, so the order of their calls decides what
 * covers what. writePreviews loads the fonts, runs one or more of these functions on a fresh
 * Screen per output file, saves it, and releases the fonts at the end. A picture that cannot be
 * read leaves a gap and a message on stderr, while a failed save turns the result to false.
 */
#include "Preview.h"

#include "AssetSet.h"
#include "Canvas.h"
#include "Draw.h"
#include "Text.h"

#include <jpeglib.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace assetgen {

namespace {

// Decodes with libjpeg one row at a time into a new cairo surface that the caller must destroy. A
// file that cannot be opened gives a surface in an error state instead of null, so load() can test
// this loader and cairo's PNG loader in the same way.
cairo_surface_t* readJpeg(const std::filesystem::path& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return cairo_image_surface_create(CAIRO_FORMAT_INVALID, 0, 0);
    jpeg_decompress_struct jpeg{};
    jpeg_error_mgr err{};
    jpeg.err = jpeg_std_error(&err);
    jpeg_create_decompress(&jpeg);
    jpeg_stdio_src(&jpeg, f);
    jpeg_read_header(&jpeg, TRUE);
    // Must stand between reading the header, which sets a default here, and starting the decoder.
    // RGB output means three bytes per pixel, which the size of `row` and the packing loop rely
    // on.
    jpeg.out_color_space = JCS_RGB;
    jpeg_start_decompress(&jpeg);
    const int w = static_cast<int>(jpeg.output_width), h = static_cast<int>(jpeg.output_height);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    unsigned char* data = cairo_image_surface_get_data(s);
    // Cairo chooses the distance between rows, so rows are found by stride and not by w * 4.
    const int stride = cairo_image_surface_get_stride(s);
    std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
    while (jpeg.output_scanline < jpeg.output_height) {
        // Taken before the read, because jpeg_read_scanlines moves output_scanline on to the next
        // row.
        const int y = static_cast<int>(jpeg.output_scanline);
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&jpeg, &r, 1);
        auto* px = reinterpret_cast<uint32_t*>(data + y * stride);
        // An RGB24 pixel is one native 32-bit word with red in bits 16 to 23, so the bytes 12 34
        // 56 (hex) become 0xff123456. Cairo ignores the top byte in this format.
        for (int x = 0; x < w; ++x) px[x] = 0xff000000u | (row[x * 3] << 16) | (row[x * 3 + 1] << 8) | row[x * 3 + 2];
    }
    jpeg_finish_decompress(&jpeg);
    jpeg_destroy_decompress(&jpeg);
    std::fclose(f);
    // The pixels were written straight into memory; cairo has to be told before it uses the
    // surface as a source.
    cairo_surface_mark_dirty(s);
    return s;
}

// One preview picture in the making. It owns the surfaces in its cache and frees them when it
// goes, so the drawing functions take it by reference.
class Screen {
public:
    Screen(const std::filesystem::path& assets, int w = 800, int h = 1280) : assets_(assets), canvas_(w, h) {
        setColor(cr(), rgb(0x000000));
        cairo_paint(cr());
    }
    ~Screen() {
        // Null entries from failed loads are in here too; cairo_surface_destroy ignores null.
        for (auto& [name, s] : cache_) cairo_surface_destroy(s);
    }
    cairo_t* cr() { return canvas_.cr(); }

    // A picture by its top-left corner, scaled and turned (clockwise) about its centre.
    void image(const std::string& name, double x, double y, double scaleX = 1, double turnDegrees = 0,
               double scaleY = -1) {
        cairo_surface_t* s = load(name);
        if (!s) return;
        const double w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        cairo_save(cr());
        // The origin moves to the centre of the unscaled picture, so scaling grows it evenly to
        // all sides. The 201 x 50 settings title placed at (299, 237) with scale 1.5 keeps its
        // centre at (399.5, 262) and becomes 301.5 wide.
        cairo_translate(cr(), x + w / 2, y + h / 2);
        cairo_rotate(cr(), turnDegrees * M_PI / 180);
        // A negative scaleY, the default, means "same as scaleX". To scale the two axes
        // differently a caller has to pass the turn as well, as settings() does for the consent
        // button.
        cairo_scale(cr(), scaleX, scaleY < 0 ? scaleX : scaleY);
        cairo_set_source_surface(cr(), s, -w / 2, -h / 2);
        // Paint respects the clip set by the caller, which slotMachine() and settings() use to cut
        // pictures off.
        cairo_paint(cr());
        cairo_restore(cr());
    }
    // A picture stretched into a box.
    void stretched(const std::string& name, double x, double y, double w, double h) {
        cairo_surface_t* s = load(name);
        if (!s) return;
        cairo_save(cr());
        cairo_translate(cr(), x, y);
        // The factors come from the picture's real size: a picture 285 wide stretched to 570 is
        // scaled by 2 across, whatever happens to its height.
        cairo_scale(cr(), w / cairo_image_surface_get_width(s), h / cairo_image_surface_get_height(s));
        cairo_set_source_surface(cr(), s, 0, 0);
        cairo_paint(cr());
        cairo_restore(cr());
    }
    // A text label centred on (x, y): `size` as the toolkit's creators take it.
    void text(const std::string& t, double x, double y, double size, Color c = rgb(0xffffff)) {
        TextStyle s;
        // Callers pass layout sizes, and the factor turns them into a TextStyle size: 20 becomes
        // 22. Code that needs an exact TextStyle size calls drawText itself.
        s.size = size * 1.1;
        s.fill = c;
        drawText(cr(), t, x, y, s);
    }
    // A bitmap-font number label centred on (x, y).
    void digits(const std::string& t, double x, double y, double size) {
        TextStyle s;
        // Converts the label size to a TextStyle size: 42 gives 30 * 42 * 1.06 / 35 = 38.16.
        s.size = 30 * size * 1.06 / 35;
        s.gold = true;
        s.outline = 3;
        s.outlineColor = rgb(0x2a1400);
        drawText(cr(), t, x, y, s);
    }
    // `ok` is set to false on failure and otherwise left alone, so one flag can gather the result
    // of many saves.
    void save(const std::filesystem::path& file, bool& ok) {
        std::string error;
        if (!canvas_.writePng(file.string(), error)) {
            std::fprintf(stderr, "preview: %s\n", error.c_str());
            ok = false;
        }
    }

private:
    // Returns a surface that stays owned by the cache, or null if the picture cannot be read.
    // Callers must not destroy it.
    cairo_surface_t* load(const std::string& name) {
        // A stored null counts as a hit, so an unreadable picture is tried and reported once per
        // Screen, however often it is drawn.
        if (auto it = cache_.find(name); it != cache_.end()) return it->second;
        const auto path = assets_ / AssetSet::pathFor(name);
        // The test looks at the mapped path and not at the name, so the choice of loader follows
        // the file that pathFor points to. Cairo itself can load PNG but not JPEG.
        cairo_surface_t* s = path.extension() == ".jpg" ? readJpeg(path)
                                                        : cairo_image_surface_create_from_png(path.c_str());
        // Cairo reports a failed load through the status of the surface, not through a null
        // pointer, and the failed surface still has to be destroyed.
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
            std::fprintf(stderr, "preview: cannot read %s\n", path.c_str());
            cairo_surface_destroy(s);
            return cache_[name] = nullptr;
        }
        return cache_[name] = s;
    }

    std::filesystem::path assets_;
    Canvas canvas_;
    // Surfaces by asset name, with null for a picture that failed to load.
    std::map<std::string, cairo_surface_t*> cache_;
};

// Draws the slot machine, either as a screen of its own or as the backdrop of the dialogs. `holds`
// adds the row of hold buttons; `spinning` adds the active reel back and the jackpot picture.
void slotMachine(Screen& s, bool holds, bool spinning = false) {
    s.image("theme1/BG.png", 0, 0);
    s.image("theme1/Top.png", 0, 0);
    s.image("theme1/middle.png", 0, 87);
    // Has to come before the wheels, or it would cover them.
    if (spinning) s.image("theme1/slotbackactive.png", -8, 204);
    s.image("theme1/bottom.png", -10, 724);
    // Symbol numbers count from 0 and file names from 1: 0 loads item11.png and 9 loads
    // item110.png. The middle row shows three of a kind.
    const int shown[3][3] = {{1, 6, 3}, {0, 0, 0}, {9, 4, 7}};
    // The wheels get a pass of their own. The symbol windows below are 318 wide but 161 apart, so
    // in a shared loop a later wheel could cover part of a neighbour's symbol.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const double top = 200 + 138.5 * r, left = 156.5 + 161 * c;
            s.image("theme1/wheel1.png", left - 33, top - 27, 0.78);
        }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const double top = 200 + 138.5 * r, left = 156.5 + 161 * c;
            // the reel's picture centre: its window starts 84 units left of the cell
            cairo_save(s.cr());
            // The window is 136 high and the rows are 138.5 apart, so a symbol cannot spill into
            // the row above or below.
            cairo_rectangle(s.cr(), left - 84, top, 318, 136);
            cairo_clip(s.cr());
            // 159 and 68 are half the window, 50 and 48 half of a 100 x 96 picture, so a picture
            // of that size lands in the middle; for the first cell that is (231.5, 268). At scale
            // 1.35 it is 129.6 high and still fits the window.
            s.image("item1" + std::to_string(shown[r][c] + 1) + ".png", left - 84 + 159 - 50, top + 68 - 48, 1.35);
            // Drops the clip. Clips intersect, so without this the windows of the next row would
            // come out empty.
            cairo_restore(s.cr());
        }
    // The middle reel is shown as held and the outer two as free, so both button pictures appear
    // in one preview.
    if (holds)
        for (int k = 0; k < 3; ++k) s.image(k == 1 ? "held.png" : "hold.png", 227 + 162 * k, 638.5, 2);
    s.text("MY RANK", 154.5, 60, 38);
    s.digits("[POST SCORE]", 560, 60, 49);
    s.image("theme1/CashOut1.png", 44, 1064);
    s.image("theme1/SingleLine1.png", 226, 1064);
    s.image("theme1/Bet1.png", 408, 1064);
    s.image("theme1/Spin1.png", 590, 1064);
    s.digits("12500", 192, 1003.3, 42);
    s.text("CREDITS", 205, 937, 28);
    s.digits("64", 366.5, 1003.3, 42);
    s.text("BET", 379.5, 937, 28);
    s.digits("8", 473.5, 1003.3, 42);
    s.text("LINES", 486.5, 937, 28);
    s.digits("1500", 630, 1003.3, 42);
    s.text("WIN PAID", 643, 937, 28);
    s.text("GAMES", 99, 862, 28);
    s.digits("137", 302, 859, 42);
    s.image("theme1/goback.png", 624, 828, 0.9);
    // Drawn last so that it lies over the machine.
    if (spinning) s.image("jackpot2.png", 255, 100, 2);
}

// Darkens what has been drawn so far with a quarter-strength black. It belongs between the machine
// and the dialog, or the dialog would be darkened too.
void dimmed(Screen& s) {
    cairo_rectangle(s.cr(), 0, 0, 800, 1280);
    setColor(s.cr(), rgb(0x000000, 0.25));
    cairo_fill(s.cr());
}

void settings(Screen& s) {
    // The 717 x 896 panel is centred on the 800 x 1280 screen: (1280 - 896) / 2 = 192, and 41.5
    // across, taken as 41. Positions below are relative to this corner.
    const double ox = 41, oy = 192;
    s.image("settingbg.png", ox, oy);
    s.image("settingstext.png", ox + 258, oy + 45, 1.5);
    s.image("closenormal.png", ox + 666, oy - 16);
    const char* rows[] = {"Sound", "Rank Improved", "Gift Notification"};
    for (int i = 0; i < 3; ++i) {
        // Rows at 255, 325 and 395 inside the panel, the centres of the bands painted into
        // settingbg.png; the two must move together.
        const double y = oy + 255 + 70 * i;
        TextStyle t;
        t.size = 29.17;
        t.fill = rgb(0x000000);
        const TextSize size = measure(s.cr(), rows[i], t);
        // drawText centres on x, so going back by half the measured width lines up the right edges
        // of the captions at ox + 400.
        drawText(s.cr(), rows[i], ox + 400 - size.width / 2, y, t);
        // Despite its name, chekboxnonfocus.png is the ticked box, so the first and third rows
        // appear switched on. The box is 50 high, hence y - 25.
        s.image(i == 1 ? "gui/chekbox.png" : "gui/chekboxnonfocus.png", ox + 490, y - 25);
    }
    s.text("Sound Volume", ox + 260, oy + 520, 26.5, rgb(0x000000));
    s.image("gui/Trackslider.png", ox + 360, oy + 505);
    cairo_save(s.cr());
    // Shows the first 150 units of the 250 wide filled bar over the empty one, a volume of 60
    // percent. The thumb below is centred on the same edge, 360 + 150 = 510, so both change
    // together.
    cairo_rectangle(s.cr(), ox + 360, oy + 505, 150, 30);
    cairo_clip(s.cr());
    s.image("gui/Progressslider.png", ox + 360, oy + 505);
    cairo_restore(s.cr());
    s.image("gui/Thumbslider.png", ox + 510 - 22, oy + 520 - 22);
    s.text("Ads Personalization: Personalized ads", ox + 358, oy + 620, 29, rgb(0x000000));
    s.image("gui/consent.png", ox + 248, oy + 670, 1.2, 0, 1);
}

// The help dialog uses the same panel corner as settings(). The text at 870 falls into the rows
// 846 to 896 that Paytable.png keeps free.
void help(Screen& s) {
    const double ox = 41, oy = 192;
    s.image("Paytable.png", ox, oy);
    s.image("privacy.png", ox, oy, 0.7);
    s.image("closenormal.png", ox + 666, oy - 16);
    s.text("Return to player: 96.1%", ox + 358, oy + 870, 20, rgb(0xf3e6c4));
}

void bonusHub(Screen& s) {
    s.image("bonus/pop-bg.png", 57, 159);
    s.image("bonus/close-nor.png", 523, 1021);
    s.image("bonus/closebonus.png", 673, 149);
    s.text("You got bonus games, tap on icon to play", 400, 259, 20, rgb(0x000000));
    const char* icons[] = {"bonus/iconvideopoker.png", "bonus/wheelicon.png", "bonus/bigbet.png"};
    const char* titles[] = {"Video Poker", "Wheel Of Fortune", "Big Bet"};
    // Icons and titles are paired by index and step by the same 200 units, so a caption stays
    // under its icon.
    for (int i = 0; i < 3; ++i) {
        s.image(icons[i], 163 + 200 * i, 369, 2);
        s.text(titles[i], 203 + 200 * i, 499, 15, rgb(0x000000));
    }
}

void gift(Screen& s) {
    s.image("gift.png", 300, 540);
    s.image("hand.png", 400, 309);
}

void videoPoker(Screen& s) {
    s.image("videopoker/gamebg.png", 0, 0);
    s.image("videopoker/banner.png", 0, 0);
    s.image("videopoker/videopokertext.png", 80, 69);
    s.image("videopoker/screen.png", 0, 170);
    const char* cards[] = {"videopoker/c114.png", "videopoker/c214.png", "videopoker/c313.png", "videopoker/c411.png",
                           "videopoker/cardback1.png"};
    // The first two cards sit 50 units higher than the rest. The lock pictures further down use
    // the same i < 2 test, so raised cards and closed locks agree.
    for (int i = 0; i < 5; ++i) s.image(cards[i], 50 + 140 * i, i < 2 ? 240 : 290);
    // The shine goes over the cards, so it has to follow them.
    s.image("videopoker/screenshine.png", 0, 170);
    for (int i = 0; i < 5; ++i) s.image(i < 2 ? "videopoker/lock.png" : "videopoker/unlock.png", 77 + 140 * i, 546);
    s.image("videopoker/bottompanel.png", 0, 606);
    s.text("MY RANK", 130, 680, 21, rgb(0x00aa00));
    s.text("[SUBMIT SCORE]", 450, 680, 23, rgb(0x00aa00));
    s.text("GAMES", 110, 783, 15);
    s.image("videopoker/gamedisplay.png", 180, 720);
    s.digits("42", 298, 783, 29);
    s.image("videopoker/star41.png", 427, 748);
    s.image("videopoker/setting41.png", 512, 748);
    s.image("videopoker/help41.png", 597, 748);
    s.image("videopoker/chat41.png", 682, 748);
    s.image("videopoker/cashout1.png", 24, 1023);
    s.image("videopoker/bet1.png", 200, 1023);
    s.image("videopoker/betmax.png", 376, 1023);
    s.image("videopoker/deal.png", 552, 997);
    s.image("videopoker/paiddisplay.png", 33, 851);
    s.image("videopoker/betdisplay.png", 272, 851);
    s.image("videopoker/creditdisplay.png", 454, 851);
    s.digits("0", 160, 911, 29);
    s.digits("20", 370, 911, 29);
    s.digits("12480", 610, 911, 29);
    s.text("WIN PAID", 160, 981, 15);
    s.text("BET", 370, 981, 15);
    s.text("CREDITS", 610, 981, 15);
    s.image("banner.png", 0, 1160);
}

void betweenCards(Screen& s) {
    s.image("videopoker/bgmataka.jpg", 0, 0);
    s.image("videopoker/c28.png", 166, 330);
    s.image("videopoker/c412.png", 533, 330);
    s.image("videopoker/c110.png", 350, 610);
    s.image("videopoker/cardback1.png", 640, 630);
    // These two lines go through drawText to get a size of exactly 18, without the factor that
    // Screen::text applies.
    TextStyle rules;
    rules.size = 18;
    rules.fill = rgb(0x000000);
    drawText(s.cr(), "Two cards will be dealt, you bet on third card; if third card", 430, 90, rules);
    drawText(s.cr(), "face value is between first two cards you win ...", 430, 112, rules);
    s.text("Jackpot: 100000 [3 drawn cards are face card]", 400, 260, 21, rgb(0x000000));
    s.text("You Win", 400, 580, 63, rgb(0x00a000));
    s.text("Credits: 12500", 180, 890, 21, rgb(0x000000));
    s.text("Bet: 1000", 150, 955, 21, rgb(0x000000));
    s.text("Win: 3000", 573, 950, 21, rgb(0x000000));
    s.image("videopoker/bet1.png", 100, 1010, 1.25);
    s.image("videopoker/deal.png", 535, 1000);
    s.image("banner.png", 0, 1160);
}

// Draws the wheel of fortune stopped at `segment`. Positions are offsets from the screen centre,
// except for the wheel parts, whose x is absolute.
void wheel(Screen& s, int segment) {
    const double cx = 400, cy = 640;
    s.image("theme1/BG.png", 0, 0);
    s.image("bonus/wheel/bgwof.png", cx - 343, cy - 261);
    s.image("bonus/wheel/bgwofstrip.png", cx - 286, cy - 309);
    s.text("Wheel Of Fortune", cx, cy - 269, 21, rgb(0x000000));
    s.image("bonus/wheel/closewof.png", cx + 306, cy - 261);
    s.image("bonus/wheel/new-spin-nor.png", cx + 113, cy + 181);
    s.image("bonus/wheel/nospins.png", cx + 201, cy + 152);
    s.text("2", cx + 223, cy + 171, 12);
    s.text("Jackpot", cx + 195, cy - 175, 21, rgb(0x000000));
    for (int i = 0; i < 3; ++i) s.image("bonus/wheel/starwof1.png", cx + 128 + 45 * i, cy - 135);
    s.image("bonus/wheel/boxwof.png", cx + 100, cy - 75);
    s.text("1800", cx + 195, cy - 46, 14);
    for (int row = 0; row < 3; ++row) {
        // The rows hold 3, 2 and 1 stars, next to the prizes 6000, 3000 and 1500.
        for (int i = 0; i < 3 - row; ++i) s.image("bonus/wheel/starwof.png", cx + 70 + 45 * i, cy - 5 + 50 * row);
        s.text(row == 0 ? "6000" : row == 1 ? "3000" : "1500", cx + 263, cy + 16 + 50 * row, 14, rgb(0x000000));
    }
    s.image("bonus/wheel/wheel-back.png", 100, cy - 213);
    // A segment is 360 / 16 = 22.5 degrees, and the added 16 is one full turn. Segment 1 gives
    // 382.5, cut to 382, which looks like 22 degrees; segment 8 gives 540, half a turn.
    s.image("bonus/wheel/wheelfortune.png", 51, cy - 153, 1, std::trunc((segment + 16) * 22.5));
    // The pointer is drawn after the wheel and is not turned with it.
    s.image("bonus/wheel/point.png", 212, cy - 198);
}

// Two screens share the background and the tabs: the list of players if `list` is set, otherwise
// the form for submitting a score.
void leaderboard(Screen& s, bool list) {
    s.stretched("leaderboard/bg.png", 0, 0, 800, 1280);
    s.stretched("leaderboard/header.png", 0, 0, 800, 130);
    const char* tabs[] = {"Submit", "Today", "Week", "Ahead Players", "AllTime"};
    for (int i = 0; i < 5; ++i) {
        // The tab of the current screen gets the other button picture: Today for the list, Submit
        // for the form.
        s.image((i == (list ? 1 : 0)) ? "leaderboard/button1.png" : "leaderboard/button3.png", -10 + 160 * i, 29);
        s.text(tabs[i], 70 + 160 * i, 71, 26, rgb(0x000000));
    }
    s.stretched("leaderboard/board.png", -50, 123, 900, 1155);
    if (!list) {
        s.text("Enter leaderboard display info or get it from your profile", 300, 180, 18, rgb(0xff0000));
        s.image("leaderboard/button1.png", 585, 140);
        s.text("Login", 665, 182, 26, rgb(0x000000));
        s.image("leaderboard/button1.png", 585, 240);
        s.text("Sync Profile", 665, 282, 22, rgb(0x000000));
        s.text("My Score:     12500", 170, 420, 28, rgb(0x000000));
        const char* fields[] = {"Name:", "City:", "Country:"};
        for (int i = 0; i < 3; ++i) {
            const double y = 520 + 107 * i;
            s.text(fields[i], 100, y, 28, rgb(0x000000));
            // Half of 570 and about half of 103 are taken off, so the box is centred on the point
            // where its text is drawn.
            s.stretched("leaderboard/editbox1.png", 470 - 285, y - 51, 570, 103);
            s.text(i == 0 ? "Ada" : "", 470, y, 28, rgb(0x000000));
            // Name is shown as filled in, in black, while City and Country carry white hints.
            if (i) s.text(i == 1 ? "Enter City" : "Enter Country", 470, y, 28, rgb(0xffffff));
        }
        const char* buttons[] = {"Post Score", "Backup Score", "Restore Score", "Close"};
        for (int i = 0; i < 4; ++i) {
            s.image("leaderboard/button1.png", 50 + 175 * i, 1025);
            s.text(buttons[i], 130 + 175 * i, 1067, 19, rgb(0x000000));
        }
        s.text("Score updated Successfully!", 400, 975, 28, rgb(0x00a000));
        // The form ends here; what follows belongs to the list.
        return;
    }
    s.image("leaderboard/popupheader.png", 35, 135);
    s.text("Score", 285, 170, 28);
    s.text("Player", 545, 170, 28);
    s.text("City / Country", 735, 170, 20);
    for (int r = 0; r < 8; ++r) {
        const double y = 250 + 65 * r;
        s.image(r % 2 ? "leaderboard/liststripe1.png" : "leaderboard/liststripe2.png", 35, y);
        s.text(std::to_string(r + 1) + ".", 60, y + 32, 22, rgb(0x000000));
        // Scores fall by 17000 per row, from 250000 down to 131000 in the eighth.
        s.text(std::to_string(250000 - r * 17000), 250, y + 32, 22, rgb(0x000000));
        s.text("Player" + std::to_string(r + 1), 440, y + 32, 22, rgb(0x000000));
        s.text("Lyon / France", 700, y + 32, 22, rgb(0x000000));
    }
    s.text("MY RANK: 12", 266, 1085, 28, rgb(0x000000));
    s.image("leaderboard/button1.png", 595, 1040);
    s.text("Close", 675, 1082, 28, rgb(0x000000));
}

void coinStore(Screen& s) {
    s.stretched("leaderboard/loginbg.png", 0, 0, 800, 1280);
    s.text("Kelvora Coin Store", 400, 35, 31, rgb(0x000000));
    s.text("Total Coins: 12", 400, 135, 31, rgb(0x000000));
    s.text("Game Credits: 2500", 400, 215, 31, rgb(0x000000));
    s.text("Enter amount you want to Cashin/ Cashout ...", 400, 500, 25, rgb(0x000000));
    s.text("Enter amount:", 150, 800, 28, rgb(0x000000));
    // The box is centred on (400, 880), the position of the hint drawn into it.
    s.stretched("leaderboard/editbox1.png", 400 - 285, 880 - 51, 570, 103);
    s.text("Tap to enter amount", 400, 880, 25, rgb(0xffffff));
    const char* buttons[] = {"Login", "Cash Out", "Cash In", "Close"};
    for (int i = 0; i < 4; ++i) {
        s.image("leaderboard/button1.png", 50 + 175 * i, 1025);
        s.text(buttons[i], 130 + 175 * i, 1067, 25, rgb(0x000000));
    }
    s.text("Successfully fetched coins!", 400, 975, 28, rgb(0x00a000));
}

void forum(Screen& s) {
    s.stretched("leaderboard/bg.png", 0, 0, 800, 1280);
    s.stretched("leaderboard/header.png", 0, 0, 800, 123);
    const char* tabs[] = {"Feedback", "Forum", "Close"};
    for (int i = 0; i < 3; ++i) {
        s.image(i == 1 ? "leaderboard/button1.png" : "leaderboard/button3.png", 89 + 207 * i, 7);
        s.text(tabs[i], 171 + 207 * i, 48, 28, rgb(0x000000));
    }
    s.stretched("leaderboard/board.png", -50, 123, 900, 1155);
    s.stretched("leaderboard/popupheader.png", 15, 135, 770, 65);
    s.text("Messages", 430, 170, 28);
    for (int i = 0; i < 6; ++i) {
        const double y = 207 + 125 * i;
        // Stripes are as high as the row step, 125, so they meet without a gap, and the two
        // pictures alternate.
        s.stretched(i % 2 ? "leaderboard/liststripe1.png" : "leaderboard/liststripe2.png", 15, y, 770, 125);
        s.text("Ada >", 110, y + 62, 22, rgb(0x0000ff));
        s.text("Three bells on the middle line!", 480, y + 62, 22, rgb(0x000000));
    }
    const char* buttons[] = {"<<", ">>", "Post"};
    for (int i = 0; i < 3; ++i) {
        // The button for going back uses the disabled picture, as on a first page.
        s.image(i == 0 ? "leaderboard/buttondisabled1.png" : "leaderboard/button1.png", 235 + 200 * i, 1060);
        s.text(buttons[i], 317 + 200 * i, 1101, 28, rgb(0x000000));
    }
}

// The login box is meant to lie over another screen: writePreviews draws the leaderboard form
// first.
void login(Screen& s) {
    s.image("leaderboard/pause.png", 0, 0);
    s.image("leaderboard/loginbg.png", 113, 280);
    s.image("leaderboard/leaderlogo.png", 271, 260, 0.7);
    s.text("Enter Kelvora User Name and Password. If you do not have,", 400, 590, 15, rgb(0x000000));
    s.text("signup to get it", 400, 612, 15, rgb(0x000000));
    s.stretched("leaderboard/editbox1.png", 400 - 187, 620 - 27, 375, 55);
    s.text("Enter User Name", 400, 620, 17, rgb(0x000000));
    s.stretched("leaderboard/editbox1.png", 400 - 187, 700 - 27, 375, 55);
    s.text("Enter Password", 400, 700, 17, rgb(0x000000));
    const struct {
        const char* t;
        double x, y;
    } b[] = {{"Login", 175, 830},
             {"Close", 345, 830},
             {"Modify Profile", 515, 830},
             {"Signup", 215, 920},
             {"Forgot Password", 385, 920}};
    // x and y are the top-left corner of the button and the label sits 75 right and 34 down, so
    // Login is written at (250, 864).
    for (auto x : b) {
        s.image("leaderboard/button4.png", x.x, x.y);
        s.text(x.t, x.x + 75, x.y + 34, 16, rgb(0x000000));
    }
}

void crossPromotion(Screen& s) {
    s.image("crossadmain1.png", 0, 0);
    s.image("adclose1.png", 730, -8, 0.6);
    s.image("adbar1.png", 0, 640);
    s.text("More Games", 400, 660, 19);
    const double at[4][2] = {{50, 630}, {450, 630}, {50, 930}, {450, 930}};
    // The tile files are 290 x 260 and lie on their side; the turn makes them upright. The first
    // keeps its centre at (50 + 145, 630 + 130) = (195, 760) and covers about 255 x 284 units.
    for (int i = 0; i < 4; ++i) s.image("crossad" + std::to_string(i + 1) + ".png", at[i][0], at[i][1], 0.98, 90);
}

void exitScreen(Screen& s) {
    s.image("slotbg.png", 0, 0);
    s.text("Exit Game", 400, 50, 28);
    s.text("More games from same developer, tap icon to download", 400, 150, 17);
    s.image("leaderboard/btexit.png", 623, 15, 1.1);
    s.image("leaderboard/btcancel.png", 27, 15, 1.3);
    const char* titles[] = {"Lucky Sevens", "Royal Bells",   "Cherry Pop", "Crown Keno",   "Diamond Dice",
                            "Gold Rush",    "Ruby Roulette", "Star Bingo", "Poker Palace", "Mega Melon"};
    for (int row = 0; row < 4; ++row)
        for (int j = 0; j < 3; ++j) {
            const int n = row * 3 + j;
            // Twelve cells for ten titles. The limit is reached in the last row, so leaving the
            // inner loop also ends the grid.
            if (n >= 10) break;
            // g is the middle of the column: 133, 399 or 665. The base is 158 wide and the icon
            // 72, hence g - 79 and g - 36.
            const double y = 200 + 250 * row, g = 266 * j + 133;
            s.image("games/gamebase.png", g - 79, y);
            char icon[32];
            // Cell 0 loads games/icon01.png. The titles above follow the order of the first ten
            // catalogue entries in Shell.cpp, so a change there has to be repeated here.
            std::snprintf(icon, sizeof icon, "games/icon%02d.png", n + 1);
            s.image(icon, g - 36, y + 22, 1.6);
            // y + 175 is the middle of the dark caption strip in gamebase.png, which runs from 152
            // to 198.
            s.text(titles[n], g, y + 175, 26);
        }
}

}  // namespace

bool writePreviews(const std::filesystem::path& assets, const std::filesystem::path& out) {
    std::string error;
    // Labels need the fonts, so a failure here ends the run before any folder or picture is made.
    if (!loadFonts(error)) {
        std::fprintf(stderr, "preview: %s\n", error.c_str());
        return false;
    }
    std::filesystem::create_directories(out);
    bool ok = true;
    {
        Screen s(assets);
        slotMachine(s, true);
        s.save(out / "slot.png", ok);
    }
    {
        Screen s(assets);
        slotMachine(s, false, true);
        s.save(out / "slot-spinning.png", ok);
    }
    // Each dialog is drawn over its own dimmed copy of the slot machine, without the hold buttons.
    const struct {
        const char* file;
        void (*draw)(Screen&);
    } dialogs[] = {{"settings.png", settings}, {"help.png", help}, {"bonus.png", bonusHub}, {"gift.png", gift}};
    for (auto d : dialogs) {
        Screen s(assets);
        slotMachine(s, false);
        dimmed(s);
        d.draw(s);
        s.save(out / d.file, ok);
    }
    // Full screens that need no machine behind them. Lambdas without captures convert to plain
    // function pointers, which lets functions with an extra argument share the table.
    const struct {
        const char* file;
        void (*draw)(Screen&);
    } screens[] = {{"videopoker.png", videoPoker},
                   {"betweencards.png", betweenCards},
                   {"wheel1.png", [](Screen& s) { wheel(s, 1); }},
                   {"wheel8.png", [](Screen& s) { wheel(s, 8); }},
                   {"leaderboard.png", [](Screen& s) { leaderboard(s, false); }},
                   {"leaderlist.png", [](Screen& s) { leaderboard(s, true); }},
                   {"login.png", [](Screen& s) { leaderboard(s, false), login(s); }},
                   {"crossads.png", crossPromotion},
                   {"coinstore.png", coinStore},
                   {"forum.png", forum},
                   {"exit.png", exitScreen}};
    for (auto d : screens) {
        Screen s(assets);
        d.draw(s);
        s.save(out / d.file, ok);
    }
    // By now the Screens have gone out of scope, so no canvas is still open when the fonts are
    // released.
    releaseFonts();
    return ok;
}

}  // namespace assetgen
