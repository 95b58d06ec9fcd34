// The bonus hub ("bonus/") with its three game icons, and the gift box with its
// four prizes and the pointing hand.
#include "Art.h"

#include <cmath>

namespace assetgen {

namespace {

void coinAt(cairo_t* cr, double cx, double cy, double r) {
    circlePath(cr, cx, cy, r);
    fillWith(cr, goldPattern(cx - r, cy - r, cx + r * 0.3, cy + r));
    circlePath(cr, cx, cy, r * 0.78);
    fillWith(cr, radial(cx - r * 0.3, cy - r * 0.3, 0, r, rgb(0xfff2b8), rgb(0xc08a18)));
    starPath(cr, cx, cy + r * 0.04, r * 0.5, r * 0.2);
    setColor(cr, rgb(0x9a6a10, 0.9));
    cairo_fill(cr);
}

void coinStack(cairo_t* cr, double cx, double bottom, int count, double r) {
    for (int i = 0; i < count; ++i) {
        const double y = bottom - i * r * 0.28;
        cairo_save(cr);
        cairo_translate(cr, cx, y);
        cairo_scale(cr, 1, 0.32);
        circlePath(cr, 0, 0, r);
        cairo_restore(cr);
        fillWith(cr, goldPattern(cx - r, y - r * 0.3, cx + r, y + r * 0.3), true);
        setColor(cr, rgb(0x6a4208));
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
    }
}

void card(cairo_t* cr, double x, double y, double w, double h, double angle, const char* rank, bool red) {
    cairo_save(cr);
    cairo_translate(cr, x + w / 2, y + h / 2);
    cairo_rotate(cr, angle);
    roundedRect(cr, -w / 2, -h / 2, w, h, w * 0.12);
    setColor(cr, rgb(0x2a1a08));
    cairo_set_line_width(cr, 2);
    cairo_stroke_preserve(cr);
    setColor(cr, rgb(0xfffdf5));
    cairo_fill(cr);
    TextStyle t;
    t.size = h * 0.42;
    t.fill = red ? rgb(0xc8102e) : rgb(0x111111);
    drawText(cr, rank, 0, -h * 0.12, t);
    TextStyle s = t;
    s.face = Face::Symbols;
    s.size = h * 0.34;
    drawText(cr, red ? "\xE2\x99\xA5" : "\xE2\x99\xA0", 0, h * 0.26, s);
    cairo_restore(cr);
}

void hub(AssetSet& set) {
    const std::string f = "bonus/";
    Canvas bg(686, 962);
    cairo_t* cr = bg.cr();
    panel(cr, 0, 0, 686, 962, 34, rgb(0xfff8e6), rgb(0xf0dcae), 11);
    roundedRect(cr, 110, 14, 466, 52, 22);
    fillWith(cr, linear(0, 14, 0, 66, rgb(0xc81e3c), rgb(0x6a0414)), true);
    strokeWith(cr, goldPattern(0, 14, 0, 66), 3);
    TextStyle title;
    title.face = Face::SerifBold;
    title.size = 32;
    title.gold = true;
    title.outline = 2;
    title.outlineColor = rgb(0x2a0004);
    drawText(cr, "BONUS GAMES", 343, 40, title);
    // the icons' shelf and, below it, a heap of coins under a burst of light
    roundedRect(cr, 40, 160, 606, 220, 24);
    setColor(cr, rgb(0x7a5310, 0.12));
    cairo_fill(cr);
    circlePath(cr, 343, 640, 230);
    fillWith(cr, radial(343, 640, 10, 230, rgb(0xffd36a, 0.55), rgb(0xffd36a, 0)));
    for (int i = 0; i < 12; ++i) {
        const double a = i * M_PI / 6;
        starPath(cr, 343 + 200 * std::cos(a), 640 + 170 * std::sin(a), 13, 5);
        fillWith(cr, goldPattern(0, 440, 0, 840));
    }
    coinStack(cr, 253, 760, 7, 44);
    coinStack(cr, 433, 770, 9, 44);
    coinStack(cr, 343, 790, 11, 50);
    coinAt(cr, 290, 560, 34);
    coinAt(cr, 400, 590, 30);
    TextStyle luck;
    luck.face = Face::SerifBold;
    luck.size = 40;
    luck.fill = rgb(0x7a1030);
    drawText(cr, "Good luck!", 343, 450, luck);
    set.png(f + "pop-bg.png", bg, Kind::Background);

    TextStyle bt;
    bt.size = 30;
    bt.fill = rgb(0xffffff);
    bt.outline = 3;
    bt.outlineColor = rgb(0x000000, 0.5);
    ButtonLook red{rgb(palette::ruby)};
    labelledButton(set, f + "close-nor.png", 180, 76, "CLOSE", red, bt);
    red.pressed = true;
    labelledButton(set, f + "close-focus.png", 180, 76, "CLOSE", red, bt);
    closeButton(set, f + "closebonus.png", 70, false);

    // icons are shown at twice their size
    auto iconBase = [](cairo_t* c, uint32_t color) {
        roundedRect(c, 1, 1, 78, 78, 16);
        fillWith(c, goldPattern(0, 0, 30, 80));
        roundedRect(c, 4, 4, 72, 72, 13);
        fillWith(c, radial(32, 26, 2, 56, mix(rgb(color), rgb(0xffffff), 0.3), mix(rgb(color), rgb(0x000000), 0.5)));
    };
    Canvas poker(80, 80);
    iconBase(poker.cr(), palette::felt);
    card(poker.cr(), 10, 16, 34, 48, -0.3, "A", false);
    card(poker.cr(), 36, 14, 34, 48, 0.25, "K", true);
    set.png(f + "iconvideopoker.png", poker);

    Canvas wheel(80, 80);
    cairo_t* w = wheel.cr();
    iconBase(w, 0x3a0c5a);
    for (int i = 0; i < 8; ++i) {
        cairo_move_to(w, 40, 42);
        cairo_arc(w, 40, 42, 28, i * M_PI / 4, (i + 1) * M_PI / 4);
        cairo_close_path(w);
        setColor(w, (i % 2) ? rgb(0xc8102e) : rgb(0x1b1b1b));
        cairo_fill(w);
    }
    circlePath(w, 40, 42, 28);
    strokeWith(w, goldPattern(0, 14, 0, 70), 3);
    circlePath(w, 40, 42, 6);
    fillWith(w, goldPattern(34, 36, 46, 48));
    cairo_move_to(w, 33, 6);
    cairo_line_to(w, 47, 6);
    cairo_line_to(w, 40, 20);
    cairo_close_path(w);
    fillWith(w, goldPattern(33, 6, 47, 20));
    set.png(f + "wheelicon.png", wheel);

    Canvas big(80, 80);
    iconBase(big.cr(), palette::ruby);
    card(big.cr(), 8, 10, 28, 40, -0.2, "K", false);
    card(big.cr(), 44, 10, 28, 40, 0.2, "J", true);
    card(big.cr(), 26, 26, 28, 40, 0, "Q", false);
    set.png(f + "bigbet.png", big);
}

void giftBox(cairo_t* cr, bool open) {
    // box body with a ribbon cross; the lid sits on it or floats above it
    roundedRect(cr, 28, 92, 144, 100, 8);
    fillWith(cr, linear(0, 92, 0, 192, rgb(0xe0283e), rgb(0x8a0418)));
    cairo_rectangle(cr, 88, 92, 24, 100);
    fillWith(cr, goldPattern(88, 0, 112, 0));
    const double lidY = open ? 30 : 70;
    if (open) {
        cairo_move_to(cr, 30, 94);
        cairo_line_to(cr, 100, 20);
        cairo_line_to(cr, 170, 94);
        cairo_close_path(cr);
        fillWith(cr, radial(100, 90, 5, 90, rgb(0xfff2a0, 0.95), rgb(0xfff2a0, 0)));
    }
    cairo_save(cr);
    if (open) {
        cairo_translate(cr, 100, lidY);
        cairo_rotate(cr, -0.35);
        cairo_translate(cr, -100, -lidY);
    }
    roundedRect(cr, 18, lidY, 164, 30, 8);
    fillWith(cr, linear(0, lidY, 0, lidY + 30, rgb(0xff4a5e), rgb(0xa8081e)));
    cairo_rectangle(cr, 86, lidY, 28, 30);
    fillWith(cr, goldPattern(86, 0, 114, 0));
    for (int side = -1; side <= 1; side += 2) {
        cairo_move_to(cr, 100, lidY);
        cairo_curve_to(cr, 100 + side * 20, lidY - 40, 100 + side * 58, lidY - 30, 100 + side * 46, lidY - 4);
        cairo_close_path(cr);
        fillWith(cr, goldPattern(60, lidY - 40, 140, lidY));
    }
    circlePath(cr, 100, lidY - 2, 9);
    fillWith(cr, goldPattern(90, lidY - 11, 110, lidY + 7));
    cairo_restore(cr);
}

void gift(AssetSet& set) {
    Canvas closed(200, 200);
    giftBox(closed.cr(), false);
    set.png("gift.png", closed);
    Canvas open(200, 200);
    giftBox(open.cr(), true);
    set.png("giftopen.png", open);

    // a white glove pointing down; the fingertip is near the picture's lower left
    Canvas hand(130, 231);
    cairo_t* h = hand.cr();
    auto part = [&](double x, double y, double w, double hh, double r) {
        roundedRect(h, x, y, w, hh, r);
        setColor(h, rgb(0x1a1a1a));
        cairo_set_line_width(h, 4);
        cairo_stroke_preserve(h);
        fillWith(h, linear(x, 0, x + w, 0, rgb(0xffffff), rgb(0xd8d8e0)));
    };
    part(34, 4, 80, 46, 10);
    part(22, 46, 100, 104, 30);
    part(26, 120, 34, 108, 17);
    part(90, 90, 32, 52, 16);
    for (double y : {70.0, 96.0, 122.0}) {
        cairo_move_to(h, 70, y);
        cairo_line_to(h, 116, y);
    }
    setColor(h, rgb(0x1a1a1a, 0.6));
    cairo_set_line_width(h, 2.5);
    cairo_stroke(h);
    set.png("hand.png", hand);

    Canvas coins(200, 200);
    cairo_t* c = coins.cr();
    coinStack(c, 70, 170, 8, 46);
    coinStack(c, 130, 180, 6, 46);
    coinAt(c, 100, 70, 42);
    coinAt(c, 150, 100, 30);
    set.png("coin11.png", coins);

    Canvas gold(200, 200);
    cairo_t* g = gold.cr();
    auto bar = [&](double x, double y) {
        cairo_move_to(g, x + 12, y);
        cairo_line_to(g, x + 68, y);
        cairo_line_to(g, x + 80, y + 34);
        cairo_line_to(g, x, y + 34);
        cairo_close_path(g);
        setColor(g, rgb(0x5a3a04));
        cairo_set_line_width(g, 3);
        cairo_stroke_preserve(g);
        fillWith(g, goldPattern(x, y, x + 40, y + 34));
        cairo_move_to(g, x + 16, y + 5);
        cairo_line_to(g, x + 64, y + 5);
        setColor(g, rgb(0xffffff, 0.6));
        cairo_set_line_width(g, 2);
        cairo_stroke(g);
    };
    bar(18, 140);
    bar(102, 140);
    bar(60, 104);
    bar(18, 68);
    bar(102, 68);
    bar(60, 32);
    set.png("gold.png", gold);

    Canvas gems(200, 200);
    cairo_t* m = gems.cr();
    auto gem = [&](double cx, double cy, double r, uint32_t color) {
        cairo_move_to(m, cx - r, cy - r * 0.3);
        cairo_line_to(m, cx - r * 0.55, cy - r * 0.8);
        cairo_line_to(m, cx + r * 0.55, cy - r * 0.8);
        cairo_line_to(m, cx + r, cy - r * 0.3);
        cairo_line_to(m, cx, cy + r);
        cairo_close_path(m);
        setColor(m, rgb(0x101020));
        cairo_set_line_width(m, 3);
        cairo_stroke_preserve(m);
        fillWith(m, linear(cx - r, cy - r, cx + r, cy + r, mix(rgb(color), rgb(0xffffff), 0.6),
                           mix(rgb(color), rgb(0x000000), 0.4)));
        cairo_move_to(m, cx - r, cy - r * 0.3);
        cairo_line_to(m, cx + r, cy - r * 0.3);
        cairo_move_to(m, cx - r * 0.3, cy - r * 0.3);
        cairo_line_to(m, cx, cy + r);
        cairo_line_to(m, cx + r * 0.3, cy - r * 0.3);
        setColor(m, rgb(0xffffff, 0.5));
        cairo_set_line_width(m, 1.5);
        cairo_stroke(m);
    };
    gem(62, 120, 46, 0x1aa0ff);
    gem(140, 126, 42, 0x18c060);
    gem(100, 66, 50, 0xe0103a);
    set.png("gems.png", gems);

    Canvas bag(200, 200);
    cairo_t* b = bag.cr();
    cairo_move_to(b, 78, 40);
    cairo_curve_to(b, 20, 70, 14, 186, 100, 188);
    cairo_curve_to(b, 186, 186, 180, 70, 122, 40);
    cairo_close_path(b);
    setColor(b, rgb(0x2a1a04));
    cairo_set_line_width(b, 4);
    cairo_stroke_preserve(b);
    fillWith(b, radial(84, 100, 10, 110, rgb(0x4ad070), rgb(0x0a5a24)));
    cairo_move_to(b, 78, 40);
    cairo_line_to(b, 64, 12);
    cairo_line_to(b, 136, 12);
    cairo_line_to(b, 122, 40);
    cairo_close_path(b);
    fillWith(b, radial(100, 26, 4, 40, rgb(0x4ad070), rgb(0x0a5a24)), true);
    setColor(b, rgb(0x2a1a04));
    cairo_stroke(b);
    roundedRect(b, 70, 36, 60, 10, 5);
    fillWith(b, goldPattern(70, 36, 130, 46));
    TextStyle d;
    d.size = 80;
    d.gold = true;
    d.outline = 4;
    d.outlineColor = rgb(0x1a2a04);
    drawText(b, "$", 100, 122, d);
    set.png("doller.png", bag);
}

}  // namespace

void drawBonusHub(AssetSet& set) {
    hub(set);
    gift(set);
}

}  // namespace assetgen
