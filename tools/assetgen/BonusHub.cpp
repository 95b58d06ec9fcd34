// The bonus hub ("bonus/") with its three game icons, and the gift box with its
// four prizes and the pointing hand.
#include "Art.h"
#include "Motifs.h"

#include <cmath>

namespace assetgen {

namespace {

// Paints the hub's background first, then the close buttons and three 80 by 80 game icons. Each
// picture has its own canvas and goes to the set as soon as it is finished.
void hub(AssetSet& set) {
    const std::string f = "bonus/";
    Canvas bg(686, 962);
    cairo_t* cr = bg.cr();
    panel(cr, 0, 0, 686, 962, 34, rgb(0xfff8e6), rgb(0xf0dcae), 11);
    roundedRect(cr, 110, 14, 466, 52, 22);
    // The stroke on the next line has no path of its own, so it relies on this fill leaving the
    // rounded rectangle current.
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
    // Twelve stars at 30 degree steps on an ellipse around (343, 670) with radii 200 and 150. Star
    // 0 lands at (543, 670) and star 3 at (343, 820), since y grows downwards.
    for (int i = 0; i < 12; ++i) {
        const double a = i * M_PI / 6;
        starPath(cr, 343 + 200 * std::cos(a), 670 + 150 * std::sin(a), 13, 5);
        // The gradient spans the whole ring, not one star, so a star's shade depends on its height
        // on the page.
        fillWith(cr, goldPattern(0, 440, 0, 840));
    }
    coinStack(cr, 253, 760, 7, 44);
    coinStack(cr, 433, 770, 9, 44);
    // The middle stack comes last so that it is painted over its neighbours where they meet.
    coinStack(cr, 343, 790, 11, 50);
    coinAt(cr, 290, 560, 34);
    coinAt(cr, 400, 590, 30);
    TextStyle luck;
    luck.face = Face::SerifBold;
    luck.size = 40;
    luck.fill = rgb(0x7a1030);
    drawText(cr, "Good luck!", 343, 440, luck);
    set.png(f + "pop-bg.png", bg, Kind::Background);

    TextStyle bt;
    bt.size = 30;
    bt.fill = rgb(0xffffff);
    bt.outline = 3;
    bt.outlineColor = rgb(0x000000, 0.5);
    ButtonLook red{rgb(palette::ruby)};
    labelledButton(set, f + "close-nor.png", 180, 76, "CLOSE", red, bt);
    // labelledButton() takes the look by value, so this change affects the focus picture below and
    // not the normal one already made.
    red.pressed = true;
    labelledButton(set, f + "close-focus.png", 180, 76, "CLOSE", red, bt);
    closeButton(set, f + "closebonus.png", 70, false);

    // icons are shown at twice their size
    auto iconBase = [](cairo_t* c, uint32_t color) {
        // The second square is inset by 3 pixels on each side, which leaves a gold rim of that
        // width. It covers the whole face, so an icon's own drawing must follow this call.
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
    // Eight sectors of 45 degrees. Each starts at the hub, so cairo joins the centre to the arc's
    // start and the close brings it back. An even number of sectors keeps two of the same colour
    // from touching.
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
    // The pointer's tip is at y 20 while the wheel's top edge is at y 14, so it reaches 6 pixels
    // into the wheel and has to be drawn after it.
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
    // The queen goes last so that she lies over the king and the jack.
    playingCard(big.cr(), 26, 26, 28, 40, 0, "Q", false);
    set.png(f + "bigbet.png", big);
}

// Strokes the current path and keeps it, so the caller can fill the same shape next. That fill
// hides the inner half of the stroke: a width of 4 shows as about 2 pixels outside the edge.
void outlined(cairo_t* cr, double width) {
    setColor(cr, rgb(0x2a0408));
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
}

void bow(cairo_t* cr, double cx, double cy) {
    // Multiplying the x offsets by side mirrors the shape: the loop turns back at cx - 52 on the
    // left and at cx + 52 on the right.
    for (int side = -1; side <= 1; side += 2) {
        // a loop and a tail on each side of the knot
        cairo_move_to(cr, cx, cy);
        cairo_curve_to(cr, cx + side * 14, cy - 52, cx + side * 66, cy - 46, cx + side * 52, cy - 8);
        cairo_curve_to(cr, cx + side * 44, cy + 6, cx + side * 18, cy + 4, cx, cy);
        cairo_close_path(cr);
        outlined(cr, 3);
        fillWith(cr, goldPattern(cx - 60, cy - 50, cx + 20, cy + 10));
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, cx + side * 30, cy + 34);
        cairo_line_to(cr, cx + side * 18, cy + 36);
        cairo_line_to(cr, cx + side * 6, cy + 10);
        cairo_close_path(cr);
        outlined(cr, 2.5);
        fillWith(cr, goldPattern(cx - 30, cy, cx + 10, cy + 36));
    }
    // The knot is painted last to cover the point where both loops and both tails meet.
    circlePath(cr, cx, cy, 11);
    outlined(cr, 3);
    fillWith(cr, goldPattern(cx - 11, cy - 11, cx + 5, cy + 11));
}

void sparkle(cairo_t* cr, double x, double y, double r) {
    starPath(cr, x, y, r, r * 0.25, 4, -90);
    fillWith(cr, radial(x, y, 0, r, rgb(0xffffff), rgb(0xfff2a0, 0.6)));
}

// Paints from back to front. The body is the same in both states, so the closed and open pictures
// line up when one replaces the other.
void giftBox(cairo_t* cr, bool open) {
    // box body with a ribbon cross; the lid sits on it or is thrown back, light rising from inside
    if (open) {
        // The light goes under the body, whose top edge at y 96 hides the last 2 pixels of the
        // beam.
        cairo_move_to(cr, 40, 98);
        cairo_line_to(cr, 100, 0);
        cairo_line_to(cr, 160, 98);
        cairo_close_path(cr);
        fillWith(cr, radial(100, 96, 5, 110, rgb(0xfff2a0, 0.95), rgb(0xfff2a0, 0)));
    }
    roundedRect(cr, 26, 96, 148, 100, 8);
    outlined(cr, 4);
    fillWith(cr, linear(0, 96, 0, 196, rgb(0xe8304a), rgb(0x8a0418)));
    cairo_rectangle(cr, 26, 132, 148, 20);
    fillWith(cr, goldPattern(0, 132, 0, 152));
    cairo_rectangle(cr, 88, 96, 24, 100);
    fillWith(cr, goldPattern(88, 0, 112, 0));
    if (open) {
        // A dark strip across the body's top edge stands for the opening.
        roundedRect(cr, 30, 92, 140, 10, 4);
        setColor(cr, rgb(0x5a0010));
        cairo_fill(cr);
        // Until the restore, coordinates belong to the lid, tilted by 0.6 radians (about 34
        // degrees) anticlockwise. The sparkles use the picture's own coordinates and so come after
        // it.
        cairo_save(cr);
        cairo_translate(cr, 24, 62);
        cairo_rotate(cr, -0.6);
        roundedRect(cr, -6, -18, 120, 32, 8);
        outlined(cr, 4);
        fillWith(cr, linear(0, -18, 0, 14, rgb(0xff4a5e), rgb(0xa8081e)));
        cairo_rectangle(cr, 44, -18, 26, 32);
        fillWith(cr, goldPattern(44, 0, 70, 0));
        cairo_restore(cr);
        sparkle(cr, 100, 44, 14);
        sparkle(cr, 140, 26, 9);
        sparkle(cr, 70, 20, 8);
    } else {
        // The closed lid overhangs the body by 10 pixels on each side and overlaps its top by 4,
        // so no gap shows between them.
        roundedRect(cr, 16, 64, 168, 36, 9);
        outlined(cr, 4);
        fillWith(cr, linear(0, 64, 0, 100, rgb(0xff4a5e), rgb(0xa8081e)));
        cairo_rectangle(cr, 86, 64, 28, 36);
        fillWith(cr, goldPattern(86, 0, 114, 0));
        bow(cr, 100, 60);
        sparkle(cr, 22, 36, 10);
        sparkle(cr, 180, 120, 8);
    }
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
    // The gradient runs sideways, so each part passes its own left and right edges and gets its
    // own shading instead of sharing one across the hand.
    auto glove = [&](double x0, double x1) { return linear(x0, 0, x1, 0, rgb(0xffffff), rgb(0xcfd0da)); };
    roundedRect(h, 44, 3, 72, 44, 10);
    outlined(h, 4);
    fillWith(h, glove(44, 116));
    cairo_rectangle(h, 46, 30, 68, 7);
    setColor(h, rgb(palette::ruby));
    cairo_fill(h);
    roundedRect(h, 26, 40, 98, 110, 34);
    outlined(h, 4);
    fillWith(h, glove(26, 124));
    // The folded fingers are 26 high but 24 apart, so each one covers the lower edge of the finger
    // above.
    for (int i = 0; i < 3; ++i) {
        roundedRect(h, 70, 80 + i * 24, 56, 26, 13);
        outlined(h, 3.5);
        fillWith(h, glove(70, 126));
    }
    cairo_save(h);
    cairo_translate(h, 38, 92);
    cairo_rotate(h, -0.5);
    roundedRect(h, -14, -30, 28, 60, 14);
    // cairo keeps the path when the state is restored, so the thumb stays tilted while the outline
    // and gradient below work in canvas coordinates again.
    cairo_restore(h);
    outlined(h, 3.5);
    fillWith(h, glove(20, 60));
    // The pointing finger is drawn over the palm and ends at y 228, leaving 3 pixels of the 231
    // for its outline.
    roundedRect(h, 28, 110, 38, 118, 19);
    outlined(h, 4);
    fillWith(h, glove(28, 66));
    // Both lines collect in one path, and the stroke after the loop draws them together.
    for (double y : {60.0, 68.0}) {
        cairo_move_to(h, 56, y);
        cairo_line_to(h, 96, y);
    }
    setColor(h, rgb(0x9a9aa8));
    cairo_set_line_width(h, 2);
    cairo_stroke(h);
    set.png("hand.png", hand);

    // These names go to the set as written, without the folder that hub() puts before its own.
    const struct {
        const char* name;
        Motif motif;
    } prizes[] = {{"coin11.png", Motif::Coins},
                  {"gold.png", Motif::GoldBars},
                  {"gems.png", Motif::Gems},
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
