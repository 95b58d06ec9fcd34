// Small pictures that several screens share: coins, prizes, playing cards and the
// motifs of the catalogue icons. Each motif is drawn in a 200 x 200 box and scaled.
#include "Motifs.h"

#include "Text.h"

#include <cmath>
#include <vector>

namespace assetgen {

// Three layers, back to front: a gold disc that stays visible as the rim, a face at 0.78 of its
// radius lit from the upper left, and the star.
void coinAt(cairo_t* cr, double cx, double cy, double r) {
    circlePath(cr, cx, cy, r);
    fillWith(cr, goldPattern(cx - r, cy - r, cx + r * 0.3, cy + r));
    circlePath(cr, cx, cy, r * 0.78);
    fillWith(cr, radial(cx - r * 0.3, cy - r * 0.3, 0, r, rgb(0xfff2b8), rgb(0xc08a18)));
    // A five-pointed star reaches 0.5 r up but only about 0.4 r down, so dropping it by 0.04 r
    // makes it look centred.
    starPath(cr, cx, cy + r * 0.04, r * 0.5, r * 0.2);
    setColor(cr, rgb(0x9a6a10, 0.9));
    cairo_fill(cr);
}

// Draws from the lowest coin up so that each one overlaps the coin below. Eight coins with r = 46
// lie 12.88 apart, so from bottom = 170 the top one sits at about 80; a count of 0 draws nothing.
void coinStack(cairo_t* cr, double cx, double bottom, int count, double r) {
    for (int i = 0; i < count; ++i) {
        const double y = bottom - i * r * 0.28;
        cairo_save(cr);
        cairo_translate(cr, cx, y);
        cairo_scale(cr, 1, 0.32);
        circlePath(cr, 0, 0, r);
        // The path outlives the restore, so only the outline is squashed into an ellipse; the
        // gradient and the 1.2 line keep their normal proportions.
        cairo_restore(cr);
        fillWith(cr, goldPattern(cx - r, y - r * 0.3, cx + r, y + r * 0.3), true);
        setColor(cr, rgb(0x6a4208));
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
    }
}

void playingCard(cairo_t* cr, double x, double y, double w, double h, double angle, const char* rank, bool red) {
    cairo_save(cr);
    // Moving the origin to the centre first makes the card turn about its middle; x and y give the
    // corner it would have unturned.
    cairo_translate(cr, x + w / 2, y + h / 2);
    cairo_rotate(cr, angle);
    roundedRect(cr, -w / 2, -h / 2, w, h, w * 0.12);
    setColor(cr, rgb(0x2a1a08));
    cairo_set_line_width(cr, 2);
    // Stroked before the fill, which then covers the inner half of the line and leaves a width of
    // 1 showing.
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

namespace {

void coins(cairo_t* c) {
    coinStack(c, 70, 170, 8, 46);
    coinStack(c, 130, 180, 6, 46);
    coinAt(c, 100, 70, 42);
    coinAt(c, 150, 100, 30);
}

void goldBars(cairo_t* g) {
    // A trapezoid 56 wide at the top, 80 at the base and 34 high. The rows below are 36 apart,
    // which leaves a gap of 2, and the single bars sit midway between the pairs.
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
}

void gems(cairo_t* m) {
    // cy - 0.3 r is the widest level: the outline narrows to a flat top above it and to a point at
    // cy + r below. The pale lines drawn last repeat that level and mark the facets.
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
}

void moneyBag(cairo_t* b) {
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
    // The path is kept for the stroke that follows, which still uses the width of 4 set for the
    // sack. Here the whole line shows, because it is drawn over the fill.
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
}

void dice(cairo_t* cr) {
    // (x, y) is the centre and s the side. A face of 5 gets five dots; any other value gets three
    // on the diagonal.
    auto die = [&](double x, double y, double s, double angle, int face) {
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_rotate(cr, angle);
        roundedRect(cr, -s / 2, -s / 2, s, s, s * 0.18);
        setColor(cr, rgb(0x2a0006));
        cairo_set_line_width(cr, 5);
        cairo_stroke_preserve(cr);
        fillWith(cr, linear(-s / 2, -s / 2, s / 2, s / 2, rgb(0xff5a6a), rgb(0x9a0a1e)));
        const double d = s * 0.27;
        std::vector<std::pair<double, double>> dots;
        if (face == 5)
            dots = {{-d, -d}, {d, -d}, {0, 0}, {-d, d}, {d, d}};
        else
            dots = {{-d, -d}, {0, 0}, {d, d}};
        for (auto [dx, dy] : dots) {
            circlePath(cr, dx, dy, s * 0.09);
            setColor(cr, rgb(0xffffff));
            cairo_fill(cr);
        }
        cairo_restore(cr);
    };
    die(72, 118, 92, -0.25, 5);
    die(132, 84, 80, 0.3, 3);
}

void roulette(cairo_t* cr) {
    const double c = 100, r = 82;
    for (int i = 0; i < 18; ++i) {
        cairo_move_to(cr, c, c);
        cairo_arc(cr, c, c, r, i * M_PI / 9, (i + 1) * M_PI / 9);
        cairo_close_path(cr);
        // Sector 0 is green; after it odd ones are red and even ones dark, so 17 is red and no two
        // neighbours match.
        setColor(cr, i == 0 ? rgb(0x0f8a43) : (i % 2) ? rgb(0xc8102e) : rgb(0x151515));
        cairo_fill(cr);
    }
    circlePath(cr, c, c, r);
    // The 12-wide ring covers radius 76 to 88 and hides the outer ends of the sectors.
    strokeWith(cr, goldPattern(0, 18, 0, 182), 12);
    circlePath(cr, c, c, 38);
    fillWith(cr, radial(92, 92, 4, 40, rgb(0xd8a850), rgb(0x5a3408)));
    for (int i = 0; i < 4; ++i) {
        cairo_save(cr);
        cairo_translate(cr, c, c);
        cairo_rotate(cr, i * M_PI / 2);
        roundedRect(cr, -5, -34, 10, 30, 5);
        // Restored before filling, so that the gradient runs across all four spokes in the same
        // direction.
        cairo_restore(cr);
        fillWith(cr, goldPattern(80, 60, 120, 140));
    }
    // The ball lies about 60 from the centre, between the hub at 38 and the ring at 76.
    circlePath(cr, 146, 62, 11);
    fillWith(cr, radial(142, 58, 1, 12, rgb(0xffffff), rgb(0xb8b8c8)));
}

void star(cairo_t* cr) {
    starPath(cr, 100, 104, 88, 38);
    setColor(cr, rgb(0x2a1400));
    cairo_set_line_width(cr, 6);
    cairo_stroke_preserve(cr);
    fillWith(cr, goldPattern(30, 20, 130, 190));
    starPath(cr, 100, 104, 60, 26);
    fillWith(cr, radial(92, 90, 2, 60, rgb(0xfffbe0, 0.7), rgb(0xfffbe0, 0)));
}

void cards(cairo_t* cr) {
    playingCard(cr, 28, 40, 80, 112, -0.3, "A", false);
    playingCard(cr, 92, 36, 80, 112, 0.25, "K", true);
}

void ace(cairo_t* cr) { playingCard(cr, 46, 18, 108, 156, 0.12, "A", false); }

void horseshoe(cairo_t* cr) {
    cairo_new_path(cr);
    // With y pointing down, the sweep from 0.82 pi over the top to 2.18 pi leaves the opening at
    // the bottom.
    cairo_arc(cr, 100, 92, 66, M_PI * 0.82, M_PI * 2.18);
    cairo_set_line_width(cr, 34);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColor(cr, rgb(0x2a1400));
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, 26);
    // Gold 26 wide over dark 34 leaves a dark edge of 4 on each side.
    strokeWith(cr, goldPattern(30, 20, 140, 180), 26);
    for (int i = 0; i < 7; ++i) {
        const double a = M_PI * (0.88 + i * 0.2);
        circlePath(cr, 100 + 66 * std::cos(a), 92 + 66 * std::sin(a), 4.5);
        setColor(cr, rgb(0x5a3a08));
        cairo_fill(cr);
    }
}

void clover(cairo_t* cr) {
    for (int i = 0; i < 4; ++i) {
        cairo_save(cr);
        cairo_translate(cr, 100, 90);
        // The extra quarter pi sets the leaves on the diagonals.
        cairo_rotate(cr, i * M_PI / 2 + M_PI / 4);
        cairo_move_to(cr, 0, 0);
        cairo_curve_to(cr, -52, -30, -40, -82, 0, -56);
        cairo_curve_to(cr, 40, -82, 52, -30, 0, 0);
        cairo_close_path(cr);
        // The leaves are painted in unturned coordinates, so they share the gradient centred on
        // (100, 90) and each is lightest near the middle.
        cairo_restore(cr);
        setColor(cr, rgb(0x0a3a14));
        cairo_set_line_width(cr, 5);
        cairo_stroke_preserve(cr);
        fillWith(cr, radial(100, 90, 5, 80, rgb(0x8ef07a), rgb(0x0f7a2a)));
    }
    cairo_move_to(cr, 100, 92);
    cairo_curve_to(cr, 104, 130, 118, 160, 134, 184);
    setColor(cr, rgb(0x0f6a24));
    cairo_set_line_width(cr, 9);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

void fortuneWheel(cairo_t* cr) {
    const double c = 100, r = 78;
    for (int i = 0; i < 12; ++i) {
        // The wheel's centre is 8 below the middle of the box to make room for the pointer: the
        // ring's top edge is at 108 - 78 - 5 = 25, and the pointer's tip at 34 overlaps it.
        cairo_move_to(cr, c, c + 8);
        cairo_arc(cr, c, c + 8, r, i * M_PI / 6, (i + 1) * M_PI / 6);
        cairo_close_path(cr);
        static const uint32_t colors[] = {0xc8102e, 0x1b4fb0, 0x0f7a43, 0xe0a020};
        // Twelve sectors divide evenly by four colours, so the last and the first sector differ
        // too.
        setColor(cr, rgb(colors[i % 4]));
        cairo_fill(cr);
    }
    circlePath(cr, c, c + 8, r);
    strokeWith(cr, goldPattern(0, 20, 0, 190), 10);
    circlePath(cr, c, c + 8, 16);
    fillWith(cr, goldPattern(84, 92, 116, 124));
    cairo_move_to(cr, 84, 4);
    cairo_line_to(cr, 116, 4);
    cairo_line_to(cr, 100, 34);
    cairo_close_path(cr);
    fillWith(cr, goldPattern(84, 4, 116, 34));
}

}  // namespace

// The save and restore keep the line caps, widths and sources set by the motifs from leaking to
// the caller.
void drawMotif(cairo_t* cr, Motif motif, double x, double y, double size) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    // Applied after the translate, so that x and y stay in the caller's units: with size 50 the
    // motif's (100, 100) lands at (x + 25, y + 25). The size must not be 0, since cairo puts the
    // context into an error state on a zero scale.
    cairo_scale(cr, size / 200, size / 200);
    switch (motif) {
        case Motif::Coins: coins(cr); break;
        case Motif::GoldBars: goldBars(cr); break;
        case Motif::Gems: gems(cr); break;
        case Motif::MoneyBag: moneyBag(cr); break;
        case Motif::Dice: dice(cr); break;
        case Motif::Roulette: roulette(cr); break;
        case Motif::Star: star(cr); break;
        case Motif::Cards: cards(cr); break;
        case Motif::Ace: ace(cr); break;
        case Motif::Horseshoe: horseshoe(cr); break;
        case Motif::Clover: clover(cr); break;
        case Motif::Wheel: fortuneWheel(cr); break;
    }
    cairo_restore(cr);
}

}  // namespace assetgen
