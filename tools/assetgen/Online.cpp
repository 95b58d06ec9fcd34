// The online screens' folder "leaderboard/": leaderboard, coin store, account
// dialog and support screen. Their captions and labels are black, so buttons,
// boards, rows and dialogs are light gold and ivory over the dark backdrop.
#include "Art.h"

#include <cmath>

namespace assetgen {

namespace {

// Ends in a slash because file names are appended to it directly.
const std::string folder = "leaderboard/";

// The two flags pick the look: pressed darkens the body, and disabled replaces color with the
// level in disabledGrey, which has no effect otherwise.
void blankButton(AssetSet& set, const std::string& name, int w, int h, uint32_t color, bool pressed, bool disabled) {
    ButtonLook look{rgb(color)};
    look.pressed = pressed;
    look.disabled = disabled;
    look.radius = 16;
    look.rim = 4;
    look.disabledGrey = 0.72;  // the black caption stays readable
    labelledButton(set, folder + name, w, h, "", look, TextStyle{});
}

void formButtons(AssetSet& set) {
    // This gold is a local tone, brighter than palette::gold. The flags in the calls are pressed,
    // then disabled, so the focus pictures are drawn with the pressed look.
    constexpr uint32_t cream = 0xf6e2a8, gold = 0xffc93c;
    blankButton(set, "button3.png", 160, 85, cream, false, false);
    blankButton(set, "button1.png", 160, 85, gold, false, false);
    blankButton(set, "buttonfocus1.png", 160, 85, gold, true, false);
    blankButton(set, "buttondisabled1.png", 160, 85, gold, false, true);
    blankButton(set, "button4.png", 150, 69, cream, false, false);
    blankButton(set, "buttonfocus4.png", 150, 69, cream, true, false);
}

// Entry-box backgrounds are stretched to the boxes' sizes (375 x 55 and 570 x 103
// for the one-line boxes, 770 x 250 for the message box): drawn near those sizes
// so that a plain stretch and a nine-slice stretch both keep the rounded frame.
void entryBox(AssetSet& set, const std::string& name, int w, int h, Color top, Color bottom) {
    Canvas c(w, h);
    cairo_t* cr = c.cr();
    roundedRect(cr, 1, 1, w - 2, h - 2, 14);
    fillWith(cr, goldPattern(0, 0, 0, h));
    // Three pixels in from the gold, with the radius cut from 14 to 11 to match, so an even ring
    // stays visible.
    roundedRect(cr, 4, 4, w - 8, h - 8, 11);
    fillWith(cr, linear(0, 4, 0, h - 4, top, bottom));
    // A shadow along the top edge makes the box look sunken. It is only 8 high, so roundedRect
    // cuts the radius of 6 to 4.
    roundedRect(cr, 4, 4, w - 8, 8, 6);
    fillWith(cr, linear(0, 4, 0, 12, rgb(0x000000, 0.25), rgb(0x000000, 0)));
    set.png(folder + name, c);
}

void boards(AssetSet& set) {
    Canvas bg(800, 1280);
    backdrop(bg.cr(), 800, 1280, rgb(0x2a0c30), rgb(palette::night), 0.05);
    set.png(folder + "bg.png", bg, Kind::Background);

    Canvas header(800, 130);
    cairo_t* h = header.cr();
    cairo_rectangle(h, 0, 0, 800, 124);
    fillWith(h, linear(0, 0, 0, 124, rgb(0x6a1030), rgb(0x2a0616)));
    // Starts 2 pixels above the end of the red band so that no gap shows between them.
    cairo_rectangle(h, 0, 122, 800, 8);
    fillWith(h, goldPattern(0, 122, 0, 130));
    set.png(folder + "header.png", header);

    // 900 wide, shown from x = -50: its side frames sit just inside the screen
    Canvas board(900, 1155);
    cairo_t* b = board.cr();
    cairo_rectangle(b, 44, 0, 812, 1155);
    fillWith(b, goldPattern(44, 0, 200, 1155));
    // Inset by 8, so the side frames span 44 to 52 and 848 to 856. Shifted by -50, the paper
    // covers 2 to 798 of an 800-wide screen.
    cairo_rectangle(b, 52, 8, 796, 1139);
    cairo_pattern_t* paper = cairo_pattern_create_linear(0, 8, 0, 1147);
    cairo_pattern_add_color_stop_rgb(paper, 0, 1.0, 0.975, 0.91);
    cairo_pattern_add_color_stop_rgb(paper, 1, 0.93, 0.86, 0.71);
    fillWith(b, paper);
    cairo_rectangle(b, 60, 16, 780, 1123);
    setColor(b, rgb(0xb08a3a, 0.6));
    cairo_set_line_width(b, 1.5);
    cairo_stroke(b);
    set.png(folder + "board.png", board);

    Canvas strip(730, 65);
    cairo_t* s = strip.cr();
    roundedRect(s, 0, 0, 730, 65, 12);
    fillWith(s, goldPattern(0, 0, 0, 65));
    roundedRect(s, 3, 3, 724, 59, 10);
    fillWith(s, linear(0, 3, 0, 62, rgb(0x7a1030), rgb(0x3a0618)));
    set.png(folder + "popupheader.png", strip);

    // odd = 1 draws the darker stripe, liststripe1.png, and odd = 0 the lighter liststripe2.png.
    for (int odd = 1; odd >= 0; --odd) {
        Canvas row(730, 65);
        cairo_t* r = row.cr();
        cairo_rectangle(r, 0, 0, 730, 65);
        setColor(r, odd ? rgb(0xf2e2bc) : rgb(0xfffaf0));
        cairo_fill(r);
        // The line takes the last 2 of the row's 65 pixels, so stacked rows come out divided.
        cairo_rectangle(r, 0, 63, 730, 2);
        setColor(r, rgb(0xc8a860));
        cairo_fill(r);
        set.png(folder + (odd ? "liststripe1.png" : "liststripe2.png"), row);
    }

    Canvas login(574, 720);
    panel(login.cr(), 0, 0, 574, 720, 28, rgb(0xfff8e6), rgb(0xf0dfb8), 9);
    set.png(folder + "loginbg.png", login);

    Canvas shade(800, 1280);
    setColor(shade.cr(), rgb(0x000000, 0.62));
    cairo_paint(shade.cr());
    set.png(folder + "pause.png", shade, Kind::Background);
}

void logo(AssetSet& set) {
    Canvas c(258, 180);
    cairo_t* cr = c.cr();
    // laurel of gold leaves around a trophy, the maker's name on a ribbon
    for (int side = -1; side <= 1; side += 2)
        for (int i = 0; i < 7; ++i) {
            // Leaves stand every 22 degrees from 200 to 332. The first lies at about (202, 99) for
            // side 1 and, mirrored about x = 129, at (56, 99) for side -1. Both sides run along
            // the lower arc, which leaves the top open.
            const double a = (200 + i * 22) * M_PI / 180;
            const double x = 129 + side * 78 * std::cos(a) * -1, y = 78 + 62 * std::sin(a) * -1;
            cairo_save(cr);
            cairo_translate(cr, x, y);
            // Multiplying by side mirrors the tilt as well as the position.
            cairo_rotate(cr, side * (a + M_PI / 2));
            cairo_scale(cr, 6, 13);
            circlePath(cr, 0, 0, 1);
            // Restored before the fill so that the gradient's points are picture coordinates, not
            // scaled by 6 and 13.
            cairo_restore(cr);
            fillWith(cr, goldPattern(x - 6, y - 13, x + 6, y + 13));
        }
    // The cup is symmetric about x = 129, the middle of the 258-wide picture.
    cairo_move_to(cr, 99, 34);
    cairo_line_to(cr, 159, 34);
    cairo_curve_to(cr, 159, 78, 145, 88, 136, 92);
    cairo_line_to(cr, 136, 104);
    cairo_line_to(cr, 150, 114);
    cairo_line_to(cr, 108, 114);
    cairo_line_to(cr, 122, 104);
    cairo_line_to(cr, 122, 92);
    cairo_curve_to(cr, 113, 88, 99, 78, 99, 34);
    cairo_close_path(cr);
    setColor(cr, rgb(0x2a1400));
    cairo_set_line_width(cr, 4);
    cairo_stroke_preserve(cr);
    fillWith(cr, goldPattern(99, 34, 140, 114));
    starPath(cr, 129, 60, 14, 6);
    setColor(cr, rgb(palette::ruby));
    cairo_fill(cr);
    // The ribbon comes after the leaves and covers the parts of them that reach below y = 124. Its
    // ends are notched 12 pixels deep at mid-height.
    cairo_move_to(cr, 14, 124);
    cairo_line_to(cr, 244, 124);
    cairo_line_to(cr, 232, 146);
    cairo_line_to(cr, 244, 168);
    cairo_line_to(cr, 14, 168);
    cairo_line_to(cr, 26, 146);
    cairo_close_path(cr);
    // The path is kept so that the gold outline can follow the same edge.
    fillWith(cr, linear(0, 124, 0, 168, rgb(0xd0203c), rgb(0x6a0414)), true);
    strokeWith(cr, goldPattern(0, 124, 0, 168), 3);
    TextStyle t;
    t.face = Face::SerifBold;
    t.size = 30;
    t.gold = true;
    t.outline = 2;
    t.outlineColor = rgb(0x2a0004);
    drawText(cr, "KELVORA", 129, 146, t);
    set.png(folder + "leaderlogo.png", c);
}

}  // namespace

// Each picture gets a canvas of its own, so none depends on one drawn before it.
void drawOnline(AssetSet& set) {
    formButtons(set);
    entryBox(set, "editbox1.png", 375, 55, rgb(0xb9a47e), rgb(0x8c7652));
    entryBox(set, "supportedit.png", 385, 125, rgb(0xfffdf6), rgb(0xefe6d2));
    boards(set);
    logo(set);
}

}  // namespace assetgen
