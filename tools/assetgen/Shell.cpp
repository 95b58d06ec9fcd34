// The application shell: splash, settings dialog, help dialog with the pay
// table, cross-promotion start screen, exit screen with its game list, and the
// advertising banner's space.
#include "Art.h"
#include "Motifs.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace assetgen {

namespace {

// Draws the game's name centred on (cx, cy) with a star on either side. Outline, shadow and stars
// are fractions of `size`, so the logo keeps its proportions at 118 on the splash and at 104 on
// the start screen.
void logo(cairo_t* cr, double cx, double cy, double size) {
    TextStyle t;
    t.face = Face::SerifBold;
    t.size = size;
    t.gold = true;
    t.outline = size * 0.06;
    t.outlineColor = rgb(0x2a0a00);
    t.shadow = size * 0.08;
    t.shadowOffset = size * 0.04;
    drawText(cr, "ORNALY", cx, cy, t);
    // Measured with the same style it is drawn in, so the stars follow the real width if the name
    // or the font changes.
    const double half = measure(cr, "ORNALY", t).width / 2;
    for (int side = -1; side <= 1; side += 2) {
        // The star's centre is 0.3 of the size beyond the word and its radius 0.22, which leaves a
        // gap of 0.08, about 9 units at size 118.
        starPath(cr, cx + side * (half + size * 0.3), cy - size * 0.05, size * 0.22, size * 0.09);
        fillWith(cr, goldPattern(0, cy - size * 0.3, 0, cy + size * 0.2));
    }
}

void splash(AssetSet& set) {
    Canvas bg(800, 1280);
    cairo_t* cr = bg.cr();
    backdrop(cr, 800, 1280, rgb(0x4a1040), rgb(palette::night), 0.0);
    // a fan of light rays behind the logo
    for (int i = 0; i < 18; ++i) {
        // Rays start every 20 degrees, the first pointing straight up at -90, and are 8 degrees
        // wide, which leaves 12 degrees of background in between.
        const double a0 = (i * 20 - 90) * M_PI / 180, a1 = a0 + 8 * M_PI / 180;
        cairo_move_to(cr, 400, 520);
        cairo_line_to(cr, 400 + 900 * std::cos(a0), 520 + 900 * std::sin(a0));
        cairo_line_to(cr, 400 + 900 * std::cos(a1), 520 + 900 * std::sin(a1));
        cairo_close_path(cr);
    }
    // The 18 triangles were gathered in one path and are filled together. The gradient has faded
    // out at radius 640, so the straight ends at 900 do not show.
    fillWith(cr, radial(400, 520, 40, 640, rgb(0xffd36a, 0.16), rgb(0xffd36a, 0)));
    logo(cr, 400, 500, 118);
    TextStyle sub;
    sub.size = 34;
    sub.fill = rgb(palette::ivory);
    sub.shadow = 3;
    drawText(cr, "SLOTS  \xC2\xB7  POKER  \xC2\xB7  WHEEL OF FORTUNE", 400, 600, sub);
    // Symbol 0 goes in the middle, with 1 and 2 to its left and 5 and 6 to its right. The row runs
    // from 130 to 670 and is centred on 400.
    for (int i = 0; i < 5; ++i) drawSymbol(cr, i == 2 ? 0 : (i < 2 ? i + 1 : i + 2), 130 + i * 110, 680, 100, 96);
    TextStyle small;
    small.face = Face::Sans;
    small.size = 24;
    small.fill = rgb(0xd8c8a8);
    drawText(cr, "Loading\xE2\x80\xA6", 400, 960, small);
    // Saved before the progress bar is made: the bar is a set of separate pictures and not part of
    // this background.
    set.png("loadingbg.png", bg, Kind::Background);
    // four frames: one more gem lights up each time
    for (int frame = 1; frame <= 4; ++frame) {
        Canvas c(278, 60);
        cairo_t* f = c.cr();
        roundedRect(f, 2, 6, 274, 48, 24);
        fillWith(f, goldPattern(0, 6, 0, 54));
        roundedRect(f, 6, 10, 266, 40, 20);
        fillWith(f, linear(0, 10, 0, 50, rgb(0x12040e), rgb(0x2a0a20)));
        for (int g = 0; g < 4; ++g) {
            // The gems stand at 40, 106, 172 and 238, evenly about the middle of the 278 wide bar.
            const double x = 40 + g * 66, y = 30;
            // Frame 1 lights the first gem and frame 4 lights the whole row.
            const bool lit = g < frame;
            starPath(f, x, y, 16, 7);
            if (lit) {
                // The star's outline is kept aside while softShadow works on the current path,
                // then put back so that the gold fill has a shape. The copy belongs to this code
                // and has to be destroyed.
                cairo_path_t* p = cairo_copy_path(f);
                softShadow(f, rgb(0xffd040, 0.9), 6);
                cairo_append_path(f, p);
                cairo_path_destroy(p);
                fillWith(f, goldPattern(x - 16, y - 16, x + 6, y + 16));
            } else {
                setColor(f, rgb(0x5a3a4a));
                cairo_fill(f);
            }
        }
        set.png("loading" + std::to_string(frame) + ".png", c);
    }
}

// A gold rule with a star in the middle, to close a dialog's empty foot.
void ornament(cairo_t* cr, double cx, double cy, double width) {
    for (int side = -1; side <= 1; side += 2) {
        // The two halves start 26 units from the middle, which leaves room for the star of radius
        // 20.
        cairo_move_to(cr, cx + side * 26, cy);
        cairo_line_to(cr, cx + side * width / 2, cy);
    }
    // Both halves are in one path, so one stroke and one gradient run across the full width.
    strokeWith(cr, goldPattern(cx - width / 2, cy - 3, cx + width / 2, cy + 3), 3);
    for (int side = -1; side <= 1; side += 2) {
        circlePath(cr, cx + side * width / 2, cy, 5);
        fillWith(cr, goldPattern(0, cy - 5, 0, cy + 5));
    }
    starPath(cr, cx, cy, 20, 8);
    fillWith(cr, goldPattern(cx - 20, cy - 20, cx + 8, cy + 20));
}

// Paints a light panel that fills the canvas, with a dark red header band if headerHeight is above
// 0; with 0 the band and its gold rule are left out.
void lightDialog(cairo_t* cr, int w, int h, double headerHeight) {
    panel(cr, 0, 0, w, h, 30, rgb(0xfff8e6), rgb(0xf0dfb8), 10);
    if (headerHeight > 0) {
        roundedRect(cr, 10, 10, w - 20, headerHeight, 20);
        fillWith(cr, linear(0, 10, 0, 10 + headerHeight, rgb(0x7a1030), rgb(0x3a0618)));
        // The rule covers the last 3 rows of the band: with a height of 118 the band spans 10 to
        // 128 and the rule 125 to 128.
        cairo_rectangle(cr, 10, 10 + headerHeight - 3, w - 20, 3);
        fillWith(cr, goldPattern(0, 0, w, 0));
    }
}

// Makes the settings dialog as separate pictures: panel, title, close button, switches, volume bar
// and consent button. Captions are not painted in, so the panel only prepares places for them.
void settings(AssetSet& set) {
    Canvas bg(717, 896);
    cairo_t* cr = bg.cr();
    lightDialog(cr, 717, 896, 118);
    // soft row bands behind the three switches and the volume
    for (double y : {255.0, 325.0, 395.0, 520.0}) {
        // Bands are 60 high around rows that lie 70 apart, so 10 units stay free between the
        // switches. The preview places its captions on the same centres.
        roundedRect(cr, 70, y - 30, 577, 60, 14);
        setColor(cr, rgb(0x7a5310, 0.10));
        cairo_fill(cr);
    }
    // A fainter box from 580 to 770, behind the advertising choice and its button.
    roundedRect(cr, 24, 580, 669, 190, 16);
    setColor(cr, rgb(0x7a5310, 0.07));
    cairo_fill(cr);
    ornament(cr, 358.5, 830, 420);
    set.png("settingbg.png", bg, Kind::Background);

    Canvas title(201, 50);
    TextStyle t;
    t.face = Face::SerifBold;
    t.size = 38;
    t.gold = true;
    t.outline = 2;
    t.outlineColor = rgb(0x2a0a00);
    // Keeps the text 3 units clear of both edges of the 201 wide picture.
    t.maxWidth = 195;
    drawText(title.cr(), "SETTINGS", 100.5, 25, t);
    set.png("settingstext.png", title);

    closeButton(set, "closenormal.png", 68, false);
    closeButton(set, "closefocus.png", 68, true);

    // Draws the box twice in the same place and size, without and with the tick, so one picture
    // can replace the other without a jump.
    for (int on = 0; on <= 1; ++on) {
        Canvas c(50, 50);
        cairo_t* b = c.cr();
        roundedRect(b, 2, 2, 46, 46, 10);
        fillWith(b, goldPattern(0, 0, 20, 50));
        roundedRect(b, 6, 6, 38, 38, 7);
        fillWith(b, linear(0, 6, 0, 44, on ? rgb(0x1fbf5a) : rgb(0xfffdf5), on ? rgb(0x0a6a2a) : rgb(0xe0d4b8)));
        if (on) {
            cairo_move_to(b, 13, 26);
            cairo_line_to(b, 22, 35);
            cairo_line_to(b, 38, 14);
            // Round caps and joins soften the tick's ends and its corner; they have to be set
            // before the stroke.
            cairo_set_line_cap(b, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(b, CAIRO_LINE_JOIN_ROUND);
            setColor(b, rgb(0xffffff));
            cairo_set_line_width(b, 6);
            cairo_stroke(b);
        }
        // The ticked box is stored under the name chekboxnonfocus.png and the empty one as
        // chekbox.png. Code that shows a switch has to follow this pairing and not the names.
        set.png(on ? "gui/chekboxnonfocus.png" : "gui/chekbox.png", c);
    }
    // The filled and the empty bar share one outline, so the filled one can be laid over the other
    // and cut off at any width to show the volume.
    for (int fill = 0; fill <= 1; ++fill) {
        Canvas c(250, 30);
        cairo_t* s = c.cr();
        roundedRect(s, 1, 6, 248, 18, 9);
        fillWith(s, fill ? goldPattern(0, 6, 0, 24) : linear(0, 6, 0, 24, rgb(0x2a1a10), rgb(0x5a4a3a)));
        // The outline is laid again because the stroke needs a path after the fill.
        roundedRect(s, 1, 6, 248, 18, 9);
        setColor(s, rgb(0x3a2405));
        cairo_set_line_width(s, 1.5);
        cairo_stroke(s);
        set.png(fill ? "gui/Progressslider.png" : "gui/Trackslider.png", c);
    }
    Canvas thumb(44, 44);
    cairo_t* th = thumb.cr();
    // The shadow's circle sits one unit lower than the thumb, so it shows mostly below. A radius
    // of 19 in a 44 unit picture leaves room for the blur.
    circlePath(th, 22, 23, 19);
    softShadow(th, rgb(0x000000, 0.6), 3);
    circlePath(th, 22, 22, 19);
    fillWith(th, goldPattern(0, 0, 22, 44));
    circlePath(th, 22, 22, 12);
    fillWith(th, radial(18, 17, 1, 14, rgb(0xff7a8a), rgb(0x8a0a20)));
    set.png("gui/Thumbslider.png", thumb);

    TextStyle bt;
    bt.size = 24;
    bt.fill = rgb(0xffffff);
    bt.outline = 3;
    bt.outlineColor = rgb(0x000000, 0.5);
    ButtonLook blue{rgb(palette::sapphire)};
    labelledButton(set, "gui/consent.png", 220, 60, "PRIVACY OPTIONS", blue, bt);
}

// Draws a small grid with pay line number `line` on it. The number must be 1 to 8, since it picks
// the colour at line - 1 and, from 6 on, the column at line - 6.
void miniLines(cairo_t* cr, double x, double y, double size, int line) {
    // a 3 x 3 grid with one pay line drawn in its colour
    static const uint32_t colors[] = {0x00ff00, 0xff0000, 0x0000ff, 0xff00ff, 0xffff00, 0xfcdb08, 0xff7f00, 0x0bf8df};
    const double cell = size / 3;
    roundedRect(cr, x - 3, y - 3, size + 6, size + 6, 6);
    setColor(cr, rgb(0x000000, 0.6));
    cairo_fill(cr);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            roundedRect(cr, x + c * cell + 1, y + r * cell + 1, cell - 2, cell - 2, 2);
            setColor(cr, rgb(0xfbf3dc, 0.9));
            cairo_fill(cr);
        }
    // Takes the column first, then the row. In a grid of size 60 placed at 0, centre(2, 1) is (50,
    // 30).
    auto centre = [&](int c, int r) { return std::pair{x + (c + 0.5) * cell, y + (r + 0.5) * cell}; };
    std::vector<std::pair<double, double>> pts;
    switch (line) {
        case 1: pts = {centre(0, 1), centre(2, 1)}; break;
        case 2: pts = {centre(0, 2), centre(2, 2)}; break;
        case 3: pts = {centre(0, 0), centre(2, 0)}; break;
        case 4: pts = {centre(0, 0), centre(2, 2)}; break;
        case 5: pts = {centre(0, 2), centre(2, 0)}; break;
        default: pts = {centre(line - 6, 0), centre(line - 6, 2)}; break;
    }
    cairo_move_to(cr, pts[0].first, pts[0].second);
    cairo_line_to(cr, pts[1].first, pts[1].second);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColor(cr, rgb(0x000000, 0.8));
    cairo_set_line_width(cr, 7);
    // Keeps the path for the second stroke. Black at width 7 under colour at width 4 leaves a dark
    // edge of 1.5 units on both sides, which sets the line off from the light cells.
    cairo_stroke_preserve(cr);
    setColor(cr, rgb(colors[line - 1]));
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
}

// Paints the whole help dialog into one picture: a card for each symbol with its pays, then the
// eight pay lines, and separately the privacy button.
void payTable(AssetSet& set) {
    // pays of the machine, times the bet per line; symbol k is picture k + 1
    // (a count of 0 continues the line above)
    struct Pay {
        int count;
        std::string value;
    };
    // Indexed by symbol number, so the order has to match drawSymbol's, with at least one line for
    // every symbol below symbolCount.
    const std::vector<std::vector<Pay>> pays = {
        {{3, "1500"}, {0, "+ JACKPOT"}},
        {{3, "600"}},
        {{3, "500"}},
        {{3, "400"}},
        {{3, "300"}, {2, "1 FREE SPIN"}},
        {{3, "200"}},
        {{3, "150"}, {2, "5"}, {1, "2"}},
        {{3, "100"}},
        {{3, "50"}},
        {{3, "25"}},
    };
    Canvas c(717, 896);
    cairo_t* cr = c.cr();
    panel(cr, 0, 0, 717, 896, 30, rgb(0x3a0c2c), rgb(0x12040e), 10);
    TextStyle title;
    title.face = Face::SerifBold;
    title.size = 46;
    title.gold = true;
    title.outline = 2.5;
    title.outlineColor = rgb(0x2a0a00);
    title.shadow = 3;
    drawText(cr, "PAY TABLE", 358.5, 52, title);
    TextStyle note;
    note.face = Face::Sans;
    note.size = 21;
    note.fill = rgb(0xf3e6c4);
    drawText(cr, "Wins pay the amount \xC3\x97 your bet per line", 358.5, 100, note);
    TextStyle count;
    count.size = 24;
    count.fill = rgb(0xffffff);
    TextStyle value;
    value.size = 30;
    value.gold = true;
    value.outline = 2;
    value.outlineColor = rgb(0x2a0a00);
    for (int s = 0; s < symbolCount; ++s) {
        // Two columns of five cards, filled downwards: symbol 7 is in column 1, row 2, at (363,
        // 362). The second column ends at 689, which leaves the same 28 units at the right as at
        // the left.
        const int col = s / 5, row = s % 5;
        const double x = 28 + col * 335, y = 122 + row * 120;
        roundedRect(cr, x, y, 326, 112, 16);
        setColor(cr, rgb(0x000000, 0.35));
        cairo_fill(cr);
        roundedRect(cr, x, y, 326, 112, 16);
        strokeWith(cr, goldPattern(x, y, x, y + 112), 1.5);
        roundedRect(cr, x + 8, y + 8, 104, 96, 12);
        fillWith(cr, linear(0, y + 8, 0, y + 104, rgb(0xfffcf0), rgb(0xe6dcc4)));
        drawSymbol(cr, s, x + 10, y + 10, 100, 92);
        const auto& lines = pays[s];
        const double lineH = lines.size() == 1 ? 0 : (lines.size() == 2 ? 34 : 30);
        const double firstY = y + 56 - lineH * (lines.size() - 1) / 2.0;
        for (size_t i = 0; i < lines.size(); ++i) {
            const double ly = firstY + i * lineH;
            if (lines[i].count > 0) drawText(cr, "\xC3\x97" + std::to_string(lines[i].count), x + 146, ly, count);
            // A copy per line, so a smaller size for one entry does not carry over to the next.
            // "1500" keeps size 30, while longer entries such as "1 FREE SPIN" get 24.
            TextStyle v = value;
            if (lines[i].value.size() > 4) v.size = 24;
            v.maxWidth = 136;
            // Measured after size and maxWidth are final. Adding half the width to a centred text
            // makes the values start at x + 180, and 136 units from there still end 10 short of
            // the card's edge.
            const TextSize size = measure(cr, lines[i].value, v);
            drawText(cr, lines[i].value, x + 180 + size.width / 2, ly, v);
        }
    }
    TextStyle head = note;
    head.face = Face::SansBold;
    head.fill = rgb(palette::gold);
    head.size = 22;
    // The space after \x94 matters: a hex escape takes in every hex digit that follows, so an "e"
    // directly behind it would become part of the number.
    drawText(cr, "8 PAY LINES \xE2\x80\x94 exactly 3, 2 or 1 symbols on a played line", 358.5, 738, head);
    for (int line = 1; line <= 8; ++line) {
        // Eight grids of 60, 82 apart, span 40 to 674 on the 717 wide panel.
        const double x = 40 + (line - 1) * 82;
        miniLines(cr, x, 760, 60, line);
        TextStyle n = count;
        n.size = 18;
        drawText(cr, std::to_string(line), x + 30, 838, n);
    }
    set.png("Paytable.png", c, Kind::Background);
    // The preview puts its line about the return to player into this strip, so new content must
    // end above it.
    set.note("gfx/Paytable.png keeps its rows 846..896 free for one line of text under the pay table");

    TextStyle bt;
    bt.size = 26;
    bt.fill = rgb(0xffffff);
    bt.outline = 3;
    bt.outlineColor = rgb(0x000000, 0.5);
    labelledButton(set, "privacy.png", 150, 60, "PRIVACY", ButtonLook{rgb(palette::sapphire)}, bt);
}

struct Promotion {
    const char* title;
    const char* tagline;
    uint32_t color;
    // Number of the reel symbol in the poster's centre, counted from 0 as drawSymbol expects.
    int symbol;
};

// The position gives the file number: the first entry becomes crossad1.png. The loop in
// crossPromotion draws four, so its count and this table change together.
const Promotion promotions[] = {
    {"Lucky Sevens", "Classic 3-reel slots", 0xb0102a, 1},
    {"Royal Bells", "Ring up big wins", 0x1b4fb0, 3},
    {"Fruit Fiesta", "Juicy free spins", 0x0f7a43, 6},
    {"Crown Keno", "Pick your numbers", 0x6a1a9a, 0},
};

// Draws one advertising tile upright. Glow and texts are placed by fractions of w and h, while the
// symbol stays 120 x 115: at 260 x 290 the glow is centred on (130, 116) and the title on y =
// 220.4.
void poster(cairo_t* cr, double w, double h, const Promotion& p) {
    panel(cr, 0, 0, w, h, 22, mix(rgb(p.color), rgb(0xffffff), 0.15), mix(rgb(p.color), rgb(0x000000), 0.6), 7);
    circlePath(cr, w / 2, h * 0.4, w * 0.36);
    fillWith(cr, radial(w / 2, h * 0.4, 5, w * 0.36, rgb(0xfff2c0, 0.55), rgb(0xfff2c0, 0)));
    drawSymbol(cr, p.symbol, w / 2 - 60, h * 0.4 - 58, 120, 115);
    TextStyle t;
    t.face = Face::SerifBold;
    t.size = 30;
    t.gold = true;
    t.outline = 2.5;
    t.outlineColor = rgb(0x1a0004);
    // Long titles are held to the width less 15 units on either side.
    t.maxWidth = w - 30;
    drawText(cr, p.title, w / 2, h * 0.76, t);
    TextStyle s;
    s.size = 17;
    s.fill = rgb(0xffffff);
    s.maxWidth = w - 30;
    drawText(cr, p.tagline, w / 2, h * 0.87, s);
}

void crossPromotion(AssetSet& set) {
    Canvas main(800, 1280);
    cairo_t* cr = main.cr();
    backdrop(cr, 800, 1280, rgb(0x4a1040), rgb(palette::night), 0.05);
    logo(cr, 400, 200, 104);
    TextStyle t;
    t.size = 34;
    t.fill = rgb(palette::ivory);
    t.shadow = 3;
    drawText(cr, "Spin the nine-reel slot machine", 400, 300, t);
    for (int i = 0; i < 3; ++i) drawSymbol(cr, i, 185 + i * 160, 345, 130, 125);
    ButtonLook look{rgb(palette::ruby)};
    look.radius = 30;
    look.rim = 6;
    // The button is painted into the background and not saved as a picture of its own. It ends at
    // 590, above the bar that the preview places at 640.
    buttonBody(cr, 200, 500, 400, 90, look);
    TextStyle play;
    play.size = 40;
    play.fill = rgb(0xffffff);
    play.outline = 4;
    play.outlineColor = rgb(0x000000, 0.5);
    drawText(cr, "TAP TO PLAY", 400, 544, play);
    set.png("crossadmain1.png", main, Kind::Background);

    closeButton(set, "adclose1.png", 70, false);

    Canvas bar(800, 40);
    cairo_rectangle(bar.cr(), 0, 0, 800, 40);
    fillWith(bar.cr(), linear(0, 0, 0, 40, rgb(0x7a1030), rgb(0x3a0618)));
    // Gold rules along the top and bottom edges, the lower one from 37 to 40.
    for (double y : {0.0, 37.0}) {
        cairo_rectangle(bar.cr(), 0, y, 800, 3);
        fillWith(bar.cr(), goldPattern(0, 0, 800, 0));
    }
    set.png("adbar1.png", bar);

    // the tiles are shown turned 90 degrees clockwise: draw them upright, turned back
    for (int i = 0; i < 4; ++i) {
        Canvas upright(260, 290);
        poster(upright.cr(), 260, 290, promotions[i]);
        Canvas tile(290, 260);
        cairo_t* tc = tile.cr();
        // Moves the origin to the tile's bottom-left corner before the quarter turn anticlockwise,
        // so a point (x, y) of the poster lands on (y, 260 - x). Its top-left corner goes to (0,
        // 260) and its bottom-right to (290, 0); without the shift it would fall above the tile.
        cairo_translate(tc, 0, 260);
        cairo_rotate(tc, -M_PI / 2);
        cairo_set_source_surface(tc, upright.surface(), 0, 0);
        cairo_paint(tc);
        set.png("crossad" + std::to_string(i + 1) + ".png", tile);
    }
    set.note("ads1/crossad1..4.png are drawn turned back: they read upright once turned 90 degrees clockwise");
}

// The twenty catalogue icons (games/icon01.png ...): a title and its picture,
// a reel symbol or a motif. The titles are listed in the manifest's header too.
struct CatalogueGame {
    const char* title;
    int symbol;  // reel symbol, or -1 for the motif
    // Read when symbol is -1; entries with a reel symbol carry Star here without effect.
    Motif motif;
    uint32_t color;
};
// The position gives the icon number, and the loop in exitScreen expects twenty entries. Changing
// the order moves a title to another file, and the preview's exit screen repeats the first ten
// titles.
const CatalogueGame catalogue[] = {
    {"Lucky Sevens", 1, Motif::Star, 0xb0102a},
    {"Royal Bells", 3, Motif::Star, 0x1b4fb0},
    {"Cherry Pop", 6, Motif::Star, 0x0f7a43},
    {"Crown Keno", 0, Motif::Star, 0x6a1a9a},
    {"Diamond Dice", -1, Motif::Dice, 0x1b4fb0},
    {"Gold Rush", -1, Motif::GoldBars, 0x5a1a2a},
    {"Ruby Roulette", -1, Motif::Roulette, 0x0f5a33},
    {"Star Bingo", -1, Motif::Star, 0x6a1a9a},
    {"Poker Palace", -1, Motif::Cards, 0x0f5a33},
    {"Mega Melon", 5, Motif::Star, 0xc06a00},
    {"Grape Escape", 7, Motif::Star, 0x0f7a43},
    {"Lemon Drop", 8, Motif::Star, 0x1b4fb0},
    {"Orange Blitz", 9, Motif::Star, 0x6a1a9a},
    {"Bar Hopper", 2, Motif::Star, 0xb0102a},
    {"Jackpot Jewels", -1, Motif::Gems, 0x3a1a5a},
    {"Money Bag", -1, Motif::MoneyBag, 0xc06a00},
    {"Lucky Horseshoe", -1, Motif::Horseshoe, 0x5a1a2a},
    {"Clover Fortune", -1, Motif::Clover, 0xc06a00},
    {"Wheel Deal", -1, Motif::Wheel, 0x3a1a5a},
    {"Ace High", -1, Motif::Ace, 0xb0102a},
};

void exitScreen(AssetSet& set) {
    Canvas bg(800, 1280);
    cairo_t* cr = bg.cr();
    backdrop(cr, 800, 1280, rgb(0x2a0c30), rgb(palette::night), 0.05);
    // The header band holds the title and the two buttons in the preview; the game grid starts
    // below it, at 200.
    cairo_rectangle(cr, 0, 0, 800, 190);
    fillWith(cr, linear(0, 0, 0, 190, rgb(0x5a0f2a), rgb(0x2a0616)));
    cairo_rectangle(cr, 0, 186, 800, 4);
    fillWith(cr, goldPattern(0, 0, 800, 0));
    cairo_rectangle(cr, 0, 1150, 800, 4);
    fillWith(cr, goldPattern(0, 0, 800, 0));
    set.png("slotbg.png", bg, Kind::Background);

    TextStyle bt;
    bt.size = 30;
    bt.fill = rgb(0xffffff);
    bt.outline = 3;
    bt.outlineColor = rgb(0x000000, 0.5);
    labelledButton(set, "leaderboard/btexit.png", 150, 70, "EXIT", ButtonLook{rgb(palette::ruby)}, bt);
    labelledButton(set, "leaderboard/btcancel.png", 150, 70, "CANCEL", ButtonLook{rgb(palette::emerald)}, bt);

    Canvas base(158, 205);
    panel(base.cr(), 0, 0, 158, 205, 18, rgb(0x4a1440), rgb(0x1a0616), 4);
    // A darker strip from 152 to 198 for the game's title, which is not part of the picture.
    roundedRect(base.cr(), 8, 152, 142, 46, 10);
    setColor(base.cr(), rgb(0x000000, 0.45));
    cairo_fill(base.cr());
    set.png("games/gamebase.png", base);

    for (int i = 0; i < 20; ++i) {
        const CatalogueGame& game = catalogue[i];
        Canvas icon(72, 72);
        cairo_t* ic = icon.cr();
        roundedRect(ic, 1, 1, 70, 70, 14);
        fillWith(ic, goldPattern(0, 0, 30, 72));
        // The inner square leaves 3 units of the gold one visible as a rim.
        roundedRect(ic, 4, 4, 64, 64, 11);
        const Color c = rgb(game.color);
        fillWith(ic, radial(30, 24, 2, 50, mix(c, rgb(0xffffff), 0.35), mix(c, rgb(0x000000), 0.5)));
        // Symbol 0 is a real symbol, so the test is for 0 and above, and -1 selects the motif.
        if (game.symbol >= 0)
            drawSymbol(ic, game.symbol, 9, 10, 54, 52);
        else
            drawMotif(ic, game.motif, 8, 8, 56);
        char name[32];
        // Two digits with a leading zero, icon01 to icon20; the preview builds its names with the
        // same format.
        std::snprintf(name, sizeof name, "games/icon%02d.png", i + 1);
        set.png(name, icon);
        set.note(std::string(name) + " shows " + game.title);
    }
}

// A plain strip for the advertising space. At 120 high it reaches exactly to the bottom of a 1280
// high screen when placed at 1160, as the preview does.
void adBanner(AssetSet& set) {
    Canvas c(800, 120);
    cairo_t* cr = c.cr();
    cairo_rectangle(cr, 0, 0, 800, 120);
    fillWith(cr, linear(0, 0, 0, 120, rgb(0x1a0616), rgb(0x0a0308)));
    cairo_rectangle(cr, 0, 0, 800, 3);
    fillWith(cr, goldPattern(0, 0, 800, 0));
    set.png("banner.png", c);
}

}  // namespace

// Adds the shell's pictures and notes to `set`. The steps draw on canvases of their own and store
// under different names, so none relies on a picture made by another.
void drawShell(AssetSet& set) {
    splash(set);
    settings(set);
    payTable(set);
    crossPromotion(set);
    exitScreen(set);
    adBanner(set);
}

}  // namespace assetgen
