// The ten reel symbols, drawn in a 100 x 96 box and scaled to any other box.
// Their order is the order of the pay table: the crown jackpot pays most, the
// orange least; the star gives free spins and the cherries pay for one or two.
#include "Art.h"

#include <cmath>

namespace assetgen {

namespace {

// Paints a soft white highlight. The unit circle becomes an ellipse through the scale, and since
// cairo_restore does not undo the path, the fill then runs in normal coordinates. The gradient
// stays round with the longer radius, so the narrow sides end in a visible edge: with radii 6 and
// 13 the alpha there is still about 0.75 x (1 - 6/13) = 0.4.
void shine(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    circlePath(cr, 0, 0, 1);
    cairo_restore(cr);
    fillWith(cr, radial(cx, cy, 0, std::max(rx, ry), rgb(0xffffff, 0.75), rgb(0xffffff, 0)));
}

// Strokes the current path and keeps it for the fill that follows. That fill covers the inner half
// of the line, so a width of 5 shows as 2.5 pixels around the shape; calling this after the fill
// would eat into the colour instead. The line width and round joins stay set afterwards.
void outline(cairo_t* cr, double width, Color c = rgb(0x1a0c02)) {
    setColor(cr, c);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
}

void crown(cairo_t* cr) {
    // jewelled gold crown over a "JACKPOT" ribbon
    cairo_move_to(cr, 14, 62);
    cairo_line_to(cr, 8, 22);
    cairo_line_to(cr, 30, 40);
    cairo_line_to(cr, 50, 10);
    cairo_line_to(cr, 70, 40);
    cairo_line_to(cr, 92, 22);
    cairo_line_to(cr, 86, 62);
    cairo_close_path(cr);
    outline(cr, 5);
    fillWith(cr, goldPattern(20, 10, 60, 66));
    // The first element spells out std::pair and so fixes the type of the list; the bare braces
    // after it convert to that type. A new first entry must do the same, with doubles.
    for (auto [x, y] : {std::pair{8.0, 22.0}, {50.0, 10.0}, {92.0, 22.0}}) {
        circlePath(cr, x, y, 5.5);
        outline(cr, 2.5);
        fillWith(cr, radial(x - 1.5, y - 1.5, 0, 6, rgb(0xfff7d6), rgb(0xd49b1c)));
    }
    circlePath(cr, 50, 47, 8);
    outline(cr, 2.5);
    fillWith(cr, radial(47, 44, 1, 9, rgb(0xff8a9a), rgb(0xa8001c)));
    for (double x : {28.0, 72.0}) {
        circlePath(cr, x, 52, 5);
        outline(cr, 2);
        fillWith(cr, radial(x - 1, 51, 0.5, 6, rgb(0x9ff0ff), rgb(0x0a5fa8)));
    }
    // The ribbon starts at y 64 and is painted last, over the outline along the crown's base at y
    // 62.
    roundedRect(cr, 4, 64, 92, 26, 8);
    outline(cr, 4);
    fillWith(cr, linear(0, 64, 0, 90, rgb(0xe0213c), rgb(0x7a0414)));
    TextStyle t;
    t.size = 19;
    t.gold = true;
    t.maxWidth = 82;
    t.outline = 2.5;
    t.outlineColor = rgb(0x3a0008);
    drawText(cr, "JACKPOT", 50, 77, t);
}

void seven(cairo_t* cr) {
    cairo_move_to(cr, 18, 10);
    cairo_line_to(cr, 84, 10);
    cairo_line_to(cr, 84, 24);
    cairo_curve_to(cr, 66, 42, 56, 62, 54, 88);
    cairo_line_to(cr, 32, 88);
    cairo_curve_to(cr, 34, 64, 46, 42, 62, 27);
    cairo_line_to(cr, 18, 27);
    cairo_close_path(cr);
    // Two strokes on the same path make a double border. The dark one reaches 4.5 pixels out and
    // the gold one 2.5, so after the red fill 2.5 pixels of gold and 2 of dark remain visible. The
    // wider stroke must come first.
    outline(cr, 9, rgb(0x3b2204));
    outline(cr, 5, rgb(0xf7d26a));
    fillWith(cr, linear(0, 10, 0, 88, rgb(0xff5a5a), rgb(0x9a0010)));
    cairo_move_to(cr, 22, 13);
    cairo_line_to(cr, 80, 13);
    cairo_line_to(cr, 80, 17);
    cairo_line_to(cr, 22, 17);
    cairo_close_path(cr);
    setColor(cr, rgb(0xffffff, 0.45));
    cairo_fill(cr);
}

void bars(cairo_t* cr) {
    for (int i = 0; i < 3; ++i) {
        // The bars start at y 8, 36 and 64 and are 24 high, which leaves gaps of 4. The outlines
        // reach 2 pixels into a gap from each side and so just meet.
        const double y = 8 + i * 28;
        roundedRect(cr, 10, y, 80, 24, 6);
        outline(cr, 4);
        fillWith(cr, linear(0, y, 0, y + 24, rgb(0x3a3a44), rgb(0x08080c)));
        roundedRect(cr, 13, y + 3, 74, 18, 4);
        strokeWith(cr, goldPattern(0, y, 0, y + 24), 2);
        TextStyle t;
        t.size = 17;
        t.gold = true;
        drawText(cr, "BAR", 50, y + 12.5, t);
    }
}

// The parts overlap in painting order: the rim hides the lower edge of the body at y 74, the
// clapper then covers part of the rim, and the knob sits over the top of the body.
void bell(cairo_t* cr) {
    cairo_move_to(cr, 50, 8);
    cairo_curve_to(cr, 28, 8, 24, 30, 24, 46);
    cairo_curve_to(cr, 24, 60, 18, 68, 10, 74);
    cairo_line_to(cr, 90, 74);
    cairo_curve_to(cr, 82, 68, 76, 60, 76, 46);
    cairo_curve_to(cr, 76, 30, 72, 8, 50, 8);
    cairo_close_path(cr);
    outline(cr, 5);
    fillWith(cr, goldPattern(24, 8, 70, 76));
    roundedRect(cr, 8, 70, 84, 9, 4);
    outline(cr, 4);
    fillWith(cr, goldPattern(8, 70, 8, 79));
    circlePath(cr, 50, 84, 8);
    outline(cr, 4);
    fillWith(cr, radial(47, 81, 1, 9, rgb(0xfff0b0), rgb(0xb07a10)));
    circlePath(cr, 50, 7, 4);
    outline(cr, 3);
    fillWith(cr, goldPattern(46, 3, 54, 11));
    shine(cr, 38, 32, 6, 13);
}

void freeStar(cairo_t* cr) {
    starPath(cr, 50, 50, 46, 20);
    outline(cr, 5);
    fillWith(cr, radial(46, 40, 4, 50, rgb(0x8fd0ff), rgb(0x1838b0)));
    starPath(cr, 50, 50, 38, 16);
    strokeWith(cr, goldPattern(0, 10, 0, 90), 2.5);
    TextStyle t;
    t.size = 21;
    t.fill = rgb(0xffffff);
    t.outline = 4;
    t.outlineColor = rgb(0x0a1450);
    t.maxWidth = 56;
    drawText(cr, "FREE", 50, 53, t);
}

void melon(cairo_t* cr) {
    // half-moon slice: green rind, white band, red flesh with seeds
    auto slice = [&](double r) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, 50, 30, r, 0, M_PI);
        cairo_close_path(cr);
    };
    slice(46);
    outline(cr, 5);
    fillWith(cr, linear(0, 30, 0, 76, rgb(0x4fcf4a), rgb(0x0d5a14)));
    slice(39);
    setColor(cr, rgb(0xeafbd2));
    cairo_fill(cr);
    slice(35);
    fillWith(cr, radial(50, 30, 4, 36, rgb(0xff6f7d), rgb(0xd0102a)));
    // Set once for all the seeds: the save and restore inside the loop begin and end with this
    // colour.
    setColor(cr, rgb(0x1a0a06));
    for (auto [x, y] : {std::pair{36.0, 40.0}, {50.0, 46.0}, {64.0, 40.0}, {42.0, 54.0}, {58.0, 54.0}, {50.0, 36.0}}) {
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, 2.2, 3.4);
        circlePath(cr, 0, 0, 1);
        cairo_restore(cr);
        cairo_fill(cr);
    }
    cairo_rectangle(cr, 4, 28, 92, 4);
    setColor(cr, rgb(0xff9aa4, 0.5));
    cairo_fill(cr);
}

void cherries(cairo_t* cr) {
    // two stems from one leaf
    cairo_move_to(cr, 32, 66);
    cairo_curve_to(cr, 36, 44, 48, 22, 66, 12);
    cairo_move_to(cr, 70, 70);
    cairo_curve_to(cr, 70, 48, 68, 28, 66, 12);
    setColor(cr, rgb(0x1a0c02));
    cairo_set_line_width(cr, 7);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Both stems are in one path. It is stroked dark at width 7 and kept, then stroked green at
    // width 4, which leaves 1.5 pixels of dark on each side. The fruits are painted later and
    // cover the lower ends.
    cairo_stroke_preserve(cr);
    setColor(cr, rgb(0x5a8a1e));
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    cairo_move_to(cr, 66, 12);
    cairo_curve_to(cr, 76, 2, 92, 6, 94, 14);
    cairo_curve_to(cr, 86, 22, 72, 22, 66, 12);
    cairo_close_path(cr);
    outline(cr, 3);
    fillWith(cr, linear(66, 6, 94, 20, rgb(0x8ee85a), rgb(0x1f7a18)));
    for (auto [x, y] : {std::pair{30.0, 70.0}, {70.0, 72.0}}) {
        circlePath(cr, x, y, 20);
        outline(cr, 5);
        fillWith(cr, radial(x - 6, y - 7, 2, 22, rgb(0xff7a86), rgb(0x8a0012)));
        shine(cr, x - 7, y - 8, 5, 4);
    }
}

void grapes(cairo_t* cr) {
    const std::pair<double, double> berries[] = {{30, 34}, {50, 34}, {70, 34}, {40, 51}, {60, 51},
                                                 {50, 68}, {22, 50}, {78, 50}, {50, 84}};
    cairo_move_to(cr, 50, 30);
    cairo_curve_to(cr, 50, 18, 56, 10, 64, 6);
    setColor(cr, rgb(0x4a2a08));
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    cairo_move_to(cr, 52, 20);
    cairo_curve_to(cr, 40, 4, 22, 8, 18, 18);
    cairo_curve_to(cr, 30, 26, 44, 26, 52, 20);
    cairo_close_path(cr);
    outline(cr, 3);
    fillWith(cr, linear(18, 8, 52, 24, rgb(0x9be06a), rgb(0x2a7a1c)));
    // Neighbouring berries overlap, since they are closer than their diameter of 23, so the order
    // of the list decides which lies on top. The first row also hides the foot of the stem at y
    // 30.
    for (auto [x, y] : berries) {
        circlePath(cr, x, y, 11.5);
        outline(cr, 3.5);
        fillWith(cr, radial(x - 4, y - 4, 1, 13, rgb(0xd9a6ff), rgb(0x4a0c7a)));
        shine(cr, x - 4, y - 4, 3, 2.5);
    }
}

void lemon(cairo_t* cr) {
    cairo_save(cr);
    cairo_translate(cr, 50, 50);
    // A negative angle turns the shape anticlockwise on screen, by about 20 degrees, which lifts
    // the right end towards the leaf. The rotation ends before the outline and fill, so the
    // gradient and the shine are placed in unrotated coordinates.
    cairo_rotate(cr, -0.35);
    // an oval with a small nub at each end
    cairo_move_to(cr, -47, 0);
    cairo_curve_to(cr, -44, -6, -40, -8, -36, -12);
    cairo_curve_to(cr, -24, -38, 24, -38, 36, -12);
    cairo_curve_to(cr, 40, -8, 44, -6, 47, 0);
    cairo_curve_to(cr, 44, 6, 40, 8, 36, 12);
    cairo_curve_to(cr, 24, 38, -24, 38, -36, 12);
    cairo_curve_to(cr, -40, 8, -44, 6, -47, 0);
    cairo_close_path(cr);
    cairo_restore(cr);
    outline(cr, 5);
    fillWith(cr, radial(40, 36, 4, 52, rgb(0xfffbb0), rgb(0xe0b400)));
    setColor(cr, rgb(0xb08a00, 0.35));
    for (int i = 0; i < 12; ++i) {
        // The remainders scatter the pores without a random source, so each run draws the same
        // ones: i = 1 gives (47, 49) and i = 3 gives (39, 45). They stay within x 30 to 71 and y
        // 38 to 63.
        circlePath(cr, 30 + (i * 17) % 42, 38 + (i * 11) % 26, 1.0);
        cairo_fill(cr);
    }
    cairo_move_to(cr, 82, 30);
    cairo_curve_to(cr, 88, 18, 98, 16, 98, 16);
    cairo_curve_to(cr, 96, 28, 90, 32, 82, 30);
    cairo_close_path(cr);
    outline(cr, 2.5);
    fillWith(cr, linear(82, 16, 98, 32, rgb(0x8ee85a), rgb(0x1f7a18)));
    shine(cr, 38, 38, 12, 6);
}

void orange(cairo_t* cr) {
    circlePath(cr, 50, 52, 38);
    outline(cr, 5);
    fillWith(cr, radial(40, 40, 4, 44, rgb(0xffd08a), rgb(0xe06a00)));
    setColor(cr, rgb(0x8a3a00, 0.35));
    for (int i = 0; i < 14; ++i) {
        // The angle grows to 13 x 0.45 = 5.85, just under a full turn, while the distance jumps
        // between 8 and 31, for example 29 at i = 3 and 12 at i = 4. That keeps every pore inside
        // the fruit's radius of 38.
        const double a = i * 0.45, r = 8 + (i * 7) % 24;
        circlePath(cr, 50 + r * std::cos(a), 52 + r * std::sin(a), 1.1);
        cairo_fill(cr);
    }
    cairo_move_to(cr, 50, 16);
    cairo_curve_to(cr, 58, 4, 76, 4, 82, 10);
    cairo_curve_to(cr, 72, 20, 58, 20, 50, 16);
    cairo_close_path(cr);
    outline(cr, 3);
    fillWith(cr, linear(50, 4, 82, 18, rgb(0x8ee85a), rgb(0x1f7a18)));
    shine(cr, 38, 38, 9, 7);
}

}  // namespace

// Fits one symbol into the box at (x, y). Width and height are scaled separately, so a box of
// other proportions stretches the symbol. The surrounding save and restore keep the line settings
// and colours of the symbol away from the caller.
void drawSymbol(cairo_t* cr, int index, double x, double y, double w, double h) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, w / symbolWidth, h / symbolHeight);
    // Centres the 96 high artwork in the symbol's height. It comes after the scale, so the shift
    // is in symbol units and grows with the box. Dividing by 2.0 keeps the half pixel of an odd
    // difference.
    cairo_translate(cr, 0, (symbolHeight - 96) / 2.0);
    switch (index) {
        case 0: crown(cr); break;
        case 1: seven(cr); break;
        case 2: bars(cr); break;
        case 3: bell(cr); break;
        case 4: freeStar(cr); break;
        case 5: melon(cr); break;
        case 6: cherries(cr); break;
        case 7: grapes(cr); break;
        case 8: lemon(cr); break;
        // The orange is index 9, but any other index without a case, negative ones included, also
        // ends here and draws it without an error.
        default: orange(cr); break;
    }
    cairo_restore(cr);
}

}  // namespace assetgen
