// The bonus hub ("bonus/") with its three game icons, and the gift box with its
// four prizes and the pointing hand.
#include "Art.h"
#include "Motifs.h"

#include <cmath>

namespace assetgen {

namespace {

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
    playingCard(poker.cr(), 10, 16, 34, 48, -0.3, "A", false);
    playingCard(poker.cr(), 36, 14, 34, 48, 0.25, "K", true);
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
    playingCard(big.cr(), 8, 10, 28, 40, -0.2, "K", false);
    playingCard(big.cr(), 44, 10, 28, 40, 0.2, "J", true);
    playingCard(big.cr(), 26, 26, 28, 40, 0, "Q", false);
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

    const struct {
        const char* name;
        Motif motif;
    } prizes[] = {{"coin11.png", Motif::Coins}, {"gold.png", Motif::GoldBars}, {"gems.png", Motif::Gems},
                  {"doller.png", Motif::MoneyBag}};
    for (auto p : prizes) {
        Canvas c(200, 200);
        drawMotif(c.cr(), p.motif, 0, 0, 200);
        set.png(p.name, c);
    }
}

}  // namespace

void drawBonusHub(AssetSet& set) {
    hub(set);
    gift(set);
}

}  // namespace assetgen
