// The slot machine screen ("theme1/"), its reel symbols, hold and nudge tabs,
// the win signs and the celebration coin. Positions follow the machine's layout:
// the reel grid spans x 156.5..637.5 and y 200..613.5 of the 800 x 1280 screen.
#include "Art.h"

#include <cmath>
#include <string>

namespace assetgen {

namespace {

// The cabinet in middle() and the lit frame in spinCover() are both measured from these screen
// coordinates. Each canvas subtracts its own origin, so moving the grid here moves both together.
constexpr double gridLeft = 156.5, gridTop = 200, gridWidth = 481, gridHeight = 413.5;

// Spaces count bulbs evenly from the first point to the second, ends included: 33 bulbs from x 14
// to 786 stand 772 / 32 = 24.125 apart. Each one is a faint halo of 1.9 times the radius with the
// bulb painted over it, its highlight shifted up and left.
void bulbs(cairo_t* cr, double x0, double y0, double x1, double y1, int count, double radius) {
    for (int i = 0; i < count; ++i) {
        // A single bulb goes to the middle of the line; without this case it would divide 0 by 0.
        // A count of zero never enters the loop.
        const double t = count == 1 ? 0.5 : double(i) / (count - 1);
        const double x = x0 + (x1 - x0) * t, y = y0 + (y1 - y0) * t;
        circlePath(cr, x, y, radius * 1.9);
        fillWith(cr, radial(x, y, 0, radius * 1.9, rgb(0xffd36a, 0.55), rgb(0xffb020, 0)));
        circlePath(cr, x, y, radius);
        fillWith(cr, radial(x - radius * 0.3, y - radius * 0.3, 0, radius, rgb(0xfffbe8), rgb(0xf0a820)));
    }
}

void background(AssetSet& set) {
    Canvas c(800, 1280);
    backdrop(c.cr(), 800, 1280, rgb(0x3a0d2e), rgb(palette::night), 0.06);
    set.png("theme1/BG.png", c, Kind::Background);
}

// The gold strip is painted after the dark bar and covers its last 6 pixels, y 112 to 118, so no
// seam shows between them.
void top(AssetSet& set) {
    Canvas c(800, 125);
    cairo_t* cr = c.cr();
    cairo_rectangle(cr, 0, 0, 800, 118);
    fillWith(cr, linear(0, 0, 0, 118, rgb(0x2a0a20), rgb(0x120410)));
    cairo_rectangle(cr, 0, 112, 800, 10);
    fillWith(cr, goldPattern(0, 112, 0, 122));
    bulbs(cr, 14, 8, 786, 8, 33, 3.2);
    displayWindow(cr, 14, 26, 772, 68, 16);
    set.png("theme1/Top.png", c);
}

// Painted from back to front: wings and their bulbs, frame, dark glass, then the shelf. The 637
// pixels of height run from screen y 87 to 724, which is where the picture made by bottom()
// begins, so the two heights and offsets must change together.
void middle(AssetSet& set) {
    // cabinet around the grid; the picture starts at screen y 87
    Canvas c(800, 637);
    cairo_t* cr = c.cr();
    const double oy = 87;
    // The frame stands 30 pixels outside the grid on every side. In canvas coordinates that gives
    // x 126.5, y 200 - 87 - 30 = 83, width 541 and height 473.5, so it ends at y 556.5.
    const double fx = gridLeft - 30, fy = gridTop - oy - 30, fw = gridWidth + 60, fh = gridHeight + 60;
    // velvet side wings
    cairo_move_to(cr, 0, 40);
    // The inner edge of each wing lies 10 pixels inside the frame, so the panel painted later
    // hides it and no gap opens between velvet and cabinet.
    cairo_line_to(cr, fx + 10, 60);
    cairo_line_to(cr, fx + 10, fy + fh - 20);
    cairo_line_to(cr, 0, fy + fh + 40);
    cairo_close_path(cr);
    cairo_move_to(cr, 800, 40);
    cairo_line_to(cr, fx + fw - 10, 60);
    cairo_line_to(cr, fx + fw - 10, fy + fh - 20);
    cairo_line_to(cr, 800, fy + fh + 40);
    cairo_close_path(cr);
    fillWith(cr, linear(0, 0, 0, 637, rgb(0x6a0f2a), rgb(0x2a0614)));
    for (int side = 0; side < 2; ++side) {
        const double x = side ? 800 - 34 : 34;
        bulbs(cr, x, 90, x, 520, 12, 4);
    }
    // the cabinet frame and its dark glass
    roundedRect(cr, fx, fy + 6, fw, fh, 26);
    softShadow(cr, rgb(0x000000, 0.8), 12, 0, 6);
    panel(cr, fx, fy, fw, fh, 26, rgb(0x1c0a18), rgb(0x07030a), 12);
    // The glass reaches 8 pixels past the grid on each side, leaving a dark margin around the
    // reels.
    roundedRect(cr, gridLeft - 8, gridTop - oy - 8, gridWidth + 16, gridHeight + 16, 12);
    setColor(cr, rgb(0x000000, 0.85));
    cairo_fill(cr);
    // hold-tab shelf under the grid
    roundedRect(cr, gridLeft - 10, 626 - oy - 4, gridWidth + 20, 52, 12);
    fillWith(cr, linear(0, 535, 0, 591, rgb(0x2a1020), rgb(0x12060e)));
    roundedRect(cr, gridLeft - 10, 626 - oy - 4, gridWidth + 20, 52, 12);
    strokeWith(cr, goldPattern(0, 535, 0, 591), 2);
    set.png("theme1/middle.png", c);
}

// Builds the lit frame in three steps: glow and band, then the white lights, then a fade over
// everything drawn so far. The frame has the same size as the one in middle() and must land
// exactly on it: its bottom is at canvas y 439.5, screen y 643.5, the same as 556.5 + 87 there.
void spinCover(AssetSet& set) {
    // while the reels turn the cabinet's frame lights up and glows onto the velvet;
    // the picture starts at (-8, 204), so the frame runs off its top edge
    Canvas c(816, 456);
    cairo_t* cr = c.cr();
    // These offsets turn screen coordinates into canvas ones, the negative of the picture's
    // origin. The top of the frame becomes 200 - 30 - 204 = -34, above the canvas.
    const double ox = 8, oy = -204;
    const double fx = gridLeft - 30 + ox, fy = gridTop - 30 + oy, fw = gridWidth + 60, fh = gridHeight + 60;
    // Adds an outer and an inner rounded rectangle to one path; the even-odd rule leaves the inner
    // one open, so the reels stay visible. Only the outer edge moves with grow: the hole is always
    // 12 pixels inside the frame, so ring(0) is a 12 pixel band and ring(6) an 18 pixel one.
    auto ring = [&](double grow) {
        roundedRect(cr, fx - grow, fy - grow, fw + 2 * grow, fh + 2 * grow, 26 + grow);
        roundedRect(cr, fx + 12, fy + 12, fw - 24, fh - 24, 14);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    };
    ring(6);
    softShadow(cr, rgb(0xffc400, 0.9), 16);
    ring(0);
    fillWith(cr, linear(fx, 0, fx + fw, 0, rgb(0xfff6c0, 0.9), rgb(0xffe070, 0.9)));
    // The fill rule set inside ring() stays on the context, so it is put back before the lights
    // are drawn.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    // chasing lights along the lit frame
    for (int side = 0; side < 2; ++side) {
        // An inset of 6 puts the lights on the centre line of the 12 pixel band. Down each side
        // they run from y 16 in steps of 26 and stop before 429.5, which gives 16 lights with the
        // last at y 406.
        const double x = side ? fx + fw - 6 : fx + 6;
        for (double y = 16; y < fy + fh - 10; y += 26) {
            circlePath(cr, x, y, 3.2);
            setColor(cr, rgb(0xffffff));
            cairo_fill(cr);
        }
    }
    for (double x = fx + 30; x < fx + fw - 20; x += 26) {
        circlePath(cr, x, fy + fh - 6, 3.2);
        setColor(cr, rgb(0xffffff));
        cairo_fill(cr);
    }
    // fade in from the top edge so the light starts softly on the frame
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
    cairo_pattern_t* fade = linear(0, 0, 0, 48, rgb(0xffffff, 0), rgb(0xffffff, 1));
    cairo_set_source(cr, fade);
    // The context holds its own reference to the pattern after cairo_set_source, so this one can
    // be released before painting.
    cairo_pattern_destroy(fade);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    set.png("theme1/slotbackactive.png", c);
}

// At scale 0.78 the picture covers about 175.5 x 148 pixels and so overhangs the cell by about 8
// pixels at the sides and 6 above and below. The dark inner rectangle comes out at about 160 x
// 137, which leaves the gold rim just outside the cell.
void reelFrame(AssetSet& set) {
    // shown at scale 0.78 around one 159 x 136.5 cell
    Canvas c(225, 190);
    cairo_t* cr = c.cr();
    roundedRect(cr, 2, 2, 221, 186, 16);
    fillWith(cr, goldPattern(0, 0, 60, 190));
    roundedRect(cr, 10, 7, 205, 176, 10);
    setColor(cr, rgb(0x3a2405));
    cairo_fill(cr);
    roundedRect(cr, 12, 9, 201, 172, 9);
    // Dark at both ends and nearly white in the middle, the five stops make the flat face look
    // like a curved drum.
    cairo_pattern_t* face = cairo_pattern_create_linear(0, 9, 0, 181);
    cairo_pattern_add_color_stop_rgb(face, 0, 0.72, 0.66, 0.56);
    cairo_pattern_add_color_stop_rgb(face, 0.18, 0.99, 0.97, 0.90);
    cairo_pattern_add_color_stop_rgb(face, 0.5, 1, 1, 0.97);
    cairo_pattern_add_color_stop_rgb(face, 0.82, 0.99, 0.97, 0.90);
    cairo_pattern_add_color_stop_rgb(face, 1, 0.70, 0.64, 0.54);
    fillWith(cr, face);
    set.png("theme1/wheel1.png", c);
}

void bottom(AssetSet& set) {
    // console under the grid; the picture starts at screen (-10, 724)
    Canvas c(820, 556);
    cairo_t* cr = c.cr();
    // X and Y turn screen positions into canvas ones, so the numbers below can be read as places
    // on the screen: Y(736) is 12. Widths and heights are not converted, and neither are the
    // full-width bands that start at canvas x 0.
    auto X = [](double sx) { return sx + 10; };
    auto Y = [](double sy) { return sy - 724; };
    cairo_rectangle(cr, 0, 0, 820, 556);
    fillWith(cr, linear(0, 0, 0, 556, rgb(0x2a0c22), rgb(0x0a0308)));
    cairo_rectangle(cr, 0, 0, 820, 8);
    fillWith(cr, goldPattern(0, 0, 0, 8));
    // marquee between the cabinet and the counters
    roundedRect(cr, X(30), Y(736), 740, 44, 14);
    fillWith(cr, goldPattern(0, Y(736), 0, Y(780)));
    roundedRect(cr, X(34), Y(740), 732, 36, 11);
    fillWith(cr, linear(0, Y(740), 0, Y(776), rgb(0x5a0f2a), rgb(0x2a0616)));
    TextStyle marquee;
    marquee.size = 22;
    marquee.gold = true;
    marquee.maxWidth = 700;
    // The escapes are the UTF-8 bytes of a bullet. Keep the space after each one: a hex escape
    // takes in every hex digit that follows, so the E of EIGHT directly behind it would become
    // part of the last byte.
    drawText(cr, "NINE REELS  \xE2\x80\xA2  EIGHT PAY LINES  \xE2\x80\xA2  PROGRESSIVE JACKPOT", X(400), Y(758),
             marquee);
    // games counter plaque
    panel(cr, X(24), Y(790), 520, 128, 18, rgb(0x3a1030), rgb(0x1a0616), 5);
    displayWindow(cr, X(196), Y(826), 212, 66, 12);
    // four menu tiles with their icons, the round back button sits on their corners
    struct Tile {
        double x, y;
        const char* icon;
    } tiles[] = {{560, 784, "trophy"}, {650, 784, "help"}, {560, 856, "gear"}, {656, 856, "chat"}};
    for (const Tile& t : tiles) {
        ButtonLook look{rgb(0x5a1a6a)};
        look.radius = 14;
        look.rim = 3;
        buttonBody(cr, X(t.x), Y(t.y), 80, 66, look);
        // A tile's centre is at (40, 33). The icons are moved 6 pixels sideways and 3 up or down
        // from it, away from the point where the four tiles meet, to leave room for the back
        // button. The tests on 600 and 800 tell left from right and upper from lower, so they must
        // still divide the tiles if these are moved.
        const double cx = X(t.x) + (t.x < 600 ? 34 : 46), cy = Y(t.y) + (t.y < 800 ? 30 : 36);
        menuIcon(cr, cx, cy, 1.0, t.icon);
    }
    // title band and the four number windows
    cairo_rectangle(cr, 0, Y(918), 820, 38);
    fillWith(cr, linear(0, Y(918), 0, Y(956), rgb(0x4a0f30), rgb(0x2a0820)));
    cairo_rectangle(cr, 0, Y(918), 820, 2);
    fillWith(cr, goldPattern(0, 0, 820, 0));
    cairo_rectangle(cr, 0, Y(954), 820, 2);
    fillWith(cr, goldPattern(0, 0, 820, 0));
    const struct { double left, width; } windows[] = {{96, 206}, {318, 110}, {434, 92}, {532, 206}};
    for (auto w : windows) displayWindow(cr, X(w.left), Y(970), w.width, 66, 12);
    // button deck
    roundedRect(cr, X(30), Y(1052), 740, 118, 20);
    fillWith(cr, linear(0, Y(1052), 0, Y(1170), rgb(0x3a1030), rgb(0x12040e)));
    roundedRect(cr, X(30), Y(1052), 740, 118, 20);
    strokeWith(cr, goldPattern(0, Y(1052), 0, Y(1170)), 3);
    set.png("theme1/bottom.png", c);
}

// Writes two pictures for each button, numbered by state: CashOut1.png is the normal look and
// CashOut2.png the pressed one.
void playButtons(AssetSet& set) {
    struct {
        const char* file;
        const char* text;
        uint32_t color;
    } buttons[] = {{"CashOut", "CASH OUT", palette::emerald},
                   {"SingleLine", "LINES", palette::sapphire},
                   {"Bet", "BET", 0x8a2be2},
                   {"Spin", "SPIN", palette::ruby}};
    for (auto b : buttons) {
        for (int state = 1; state <= 2; ++state) {
            ButtonLook look{rgb(b.color)};
            look.pressed = state == 2;
            look.radius = 22;
            look.rim = 5;
            TextStyle t;
            // The larger size hangs on the label text, so changing the word SPIN in the table
            // would drop that button to size 29.
            t.size = std::string(b.text) == "SPIN" ? 38 : 29;
            t.fill = rgb(0xffffff);
            t.outline = 4;
            t.outlineColor = rgb(0x000000, 0.55);
            labelledButton(set, std::string("theme1/") + b.file + std::to_string(state) + ".png", 166, 92, b.text, look,
                           t);
        }
    }
}

void goBack(AssetSet& set) {
    Canvas c(52, 52);
    cairo_t* cr = c.cr();
    circlePath(cr, 26, 27, 23);
    softShadow(cr, rgb(0x000000, 0.7), 3);
    circlePath(cr, 26, 26, 24);
    fillWith(cr, goldPattern(0, 0, 20, 52));
    circlePath(cr, 26, 26, 19.5);
    fillWith(cr, radial(20, 18, 1, 22, rgb(0xff6a7a), rgb(0x7a0614)));
    // a door with an arrow leaving it
    cairo_rectangle(cr, 14, 14, 14, 24);
    setColor(cr, rgb(0xffffff));
    cairo_set_line_width(cr, 2.6);
    cairo_stroke(cr);
    cairo_move_to(cr, 22, 26);
    cairo_line_to(cr, 38, 26);
    cairo_move_to(cr, 33, 20);
    cairo_line_to(cr, 39, 26);
    cairo_line_to(cr, 33, 32);
    // Cap and join are set after the door has been stroked, so they round only the arrow. Cairo
    // reads them when it strokes, which is why they can follow the path.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    set.png("theme1/goback.png", c);
}

// The name is used as the whole output path, so the caller adds the folder if there is one. At
// scale 2 the tab measures 80 x 40 on screen. A lit tab gets a lighter upper colour, 0.45 of white
// in place of 0.2, and a pale glow.
void holdTab(AssetSet& set, const std::string& name, const std::string& text, uint32_t color, bool lit) {
    // shown at scale 2 under a middle-row reel
    Canvas c(40, 20);
    cairo_t* cr = c.cr();
    roundedRect(cr, 0.5, 0.5, 39, 19, 6);
    fillWith(cr, goldPattern(0, 0, 10, 20));
    roundedRect(cr, 2, 2, 36, 16, 5);
    fillWith(cr, linear(0, 2, 0, 18, mix(rgb(color), rgb(0xffffff), lit ? 0.45 : 0.2),
                        mix(rgb(color), rgb(0x000000), 0.35)));
    if (lit) {
        roundedRect(cr, 2, 2, 36, 16, 5);
        softShadow(cr, rgb(0xfff2a0, 0.35), 2);
    }
    TextStyle t;
    t.size = 11;
    t.fill = rgb(0xffffff);
    t.maxWidth = 33;
    t.outline = 1.6;
    t.outlineColor = rgb(0x000000, 0.6);
    drawText(cr, text, 20, 10, t);
    set.png(name, c);
}

void winSign(AssetSet& set, const std::string& name, const std::string& text, uint32_t color) {
    // shown at scale 2 over the top of the machine
    Canvas c(290, 60);
    cairo_t* cr = c.cr();
    cairo_move_to(cr, 4, 30);
    cairo_line_to(cr, 22, 4);
    cairo_line_to(cr, 268, 4);
    cairo_line_to(cr, 286, 30);
    cairo_line_to(cr, 268, 56);
    cairo_line_to(cr, 22, 56);
    cairo_close_path(cr);
    fillWith(cr, goldPattern(0, 0, 40, 60), true);
    // Drops the outer hexagon from the path, so the coloured fill covers only the inner one and
    // the gold remains as a rim.
    cairo_new_path(cr);
    cairo_move_to(cr, 10, 30);
    cairo_line_to(cr, 25, 8);
    cairo_line_to(cr, 265, 8);
    cairo_line_to(cr, 280, 30);
    cairo_line_to(cr, 265, 52);
    cairo_line_to(cr, 25, 52);
    cairo_close_path(cr);
    fillWith(cr, linear(0, 8, 0, 52, mix(rgb(color), rgb(0xffffff), 0.3), mix(rgb(color), rgb(0x000000), 0.4)));
    TextStyle t;
    t.size = 34;
    t.gold = true;
    t.outline = 4;
    t.outlineColor = rgb(0x1a0004);
    // The straight top edge of the inner hexagon runs from x 25 to 265, so a text of at most 236
    // stays clear of the slanted ends.
    t.maxWidth = 236;
    drawText(cr, text, 145, 30, t);
    set.png(name, c);
}

void coin(AssetSet& set) {
    Canvas c(48, 48);
    cairo_t* cr = c.cr();
    circlePath(cr, 24, 24, 23);
    fillWith(cr, goldPattern(0, 0, 30, 48));
    circlePath(cr, 24, 24, 18);
    fillWith(cr, radial(19, 17, 1, 20, rgb(0xfff2b8), rgb(0xc08a18)));
    circlePath(cr, 24, 24, 18);
    setColor(cr, rgb(0x7a5310, 0.8));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    starPath(cr, 24, 25, 11, 4.6);
    fillWith(cr, goldPattern(14, 14, 30, 36));
    starPath(cr, 24, 25, 11, 4.6);
    setColor(cr, rgb(0x7a5310));
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    set.png("coin.png", c);
}

// The file number is the symbol index plus one behind the fixed prefix item1: index 0, the crown,
// becomes item11.png and index 9 becomes item110.png. Reordering the cases in drawSymbol() would
// therefore change which picture each file holds.
void symbols(AssetSet& set) {
    for (int i = 0; i < symbolCount; ++i) {
        Canvas c(symbolWidth, symbolHeight);
        drawSymbol(c.cr(), i, 0, 0, symbolWidth, symbolHeight);
        set.png("item1" + std::to_string(i + 1) + ".png", c);
    }
}

}  // namespace

// Each drawing function above works on a canvas of its own, so no drawing state passes from one
// call to the next. The hold tab is made twice because the same picture is needed under two paths.
void drawSlotMachine(AssetSet& set) {
    background(set);
    top(set);
    middle(set);
    spinCover(set);
    reelFrame(set);
    bottom(set);
    playButtons(set);
    goBack(set);
    transparent(set, "theme1/trans1.png", 80, 66);
    holdTab(set, "theme1/hold.png", "HOLD", 0xd88a00, false);
    holdTab(set, "hold.png", "HOLD", 0xd88a00, false);
    holdTab(set, "held.png", "HELD", 0x13a84a, true);
    holdTab(set, "nudge.png", "NUDGE", 0x2a6ee0, false);
    winSign(set, "jackpot2.png", "JACKPOT!", palette::ruby);
    winSign(set, "freespins.png", "FREE SPINS!", palette::sapphire);
    coin(set);
    symbols(set);
}

}  // namespace assetgen
