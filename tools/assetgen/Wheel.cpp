// The wheel of fortune ("bonus/wheel/"): the panel, title strip, the turning
// wheel with its sixteen prizes, its stand and pointer, the spin buttons, the
// jackpot stars and the win box. The wheel picture's segment table is written
// beside the manifest so that tests can check it against the game's prizes.
#include "Wheel.h"

#include "Art.h"

#include <cmath>
#include <cstdio>
#include <fstream>

namespace assetgen {

namespace {

const std::string folder = "bonus/wheel/";

// Segments 0 and 8 are the two prizes that are not numbers. The rest alternate by parity, which
// also works across the join from 15 to 0 because the count is even. The picture and the segment
// table both take their colours from here.
uint32_t segmentColor(int k) {
    if (k == 0) return palette::emerald;
    if (k == 8) return 0x6a1a9a;
    return (k % 2) ? 0xb8102a : 0x14245a;
}

// Paints from back to front, so the order matters: gold disc, dark ring, slices, prizes, bulbs,
// hub. With a size of 378 the centre is 189, the rim radius 187 and the face radius 169.
void drawWheel(cairo_t* cr) {
    const double c = wheel::size / 2.0, rim = c - 2, face = c - 20;
    circlePath(cr, c, c, rim);
    fillWith(cr, goldPattern(0, 0, wheel::size * 0.4, wheel::size));
    circlePath(cr, c, c, face + 3);
    setColor(cr, rgb(0x2a1400));
    cairo_fill(cr);
    for (int k = 0; k < wheel::segments; ++k) {
        // cairo measures angles clockwise from the +x axis; the top is -90 degrees
        const double mid = (wheel::centreDegrees(k) - 90) * M_PI / 180;
        // Half a slice is 11.25 degrees. Segment 4 has its centre at 270 degrees from the top,
        // which becomes 180 for cairo, the left side, and its arc runs from 168.75 to 191.25.
        const double half = wheel::segmentDegrees / 2 * M_PI / 180;
        // Starting at the centre makes cairo_arc add the first straight edge by itself; closing
        // the path adds the second.
        cairo_move_to(cr, c, c);
        cairo_arc(cr, c, c, face, mid - half, mid + half);
        cairo_close_path(cr);
        setColor(cr, rgb(segmentColor(k)));
        cairo_fill_preserve(cr);
        setColor(cr, rgb(0xf0c850));
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
    // A second pass, so that no later slice or gold edge can cover a prize already drawn.
    for (int k = 0; k < wheel::segments; ++k) {
        cairo_save(cr);
        cairo_translate(cr, c, c);
        // Turns the axes about the wheel's centre until the segment's middle lies along negative
        // y. Each prize can then be placed as if its segment were at the top, and it reads upright
        // when the wheel brings it there.
        cairo_rotate(cr, wheel::centreDegrees(k) * M_PI / 180);
        const std::string prize = wheel::prizes[k];
        TextStyle t;
        t.size = 27;
        t.fill = rgb(0xffffff);
        t.outline = 3.5;
        t.outlineColor = rgb(0x000000, 0.7);
        if (k == 0) {
            t.size = 17;
            t.maxWidth = 50;
            drawText(cr, "SPIN", 0, -face + 28, t);
            // The slice narrows towards the hub. It is about 56 wide at the first word (radius
            // 141) and about 48 at the second (radius 121), so the limit drops from 50 to 44.
            t.maxWidth = 44;
            drawText(cr, "AGAIN", 0, -face + 48, t);
        } else if (k == 8) {
            starPath(cr, 0, -face + 40, 22, 9);
            setColor(cr, rgb(0x2a1400));
            cairo_set_line_width(cr, 3);
            cairo_stroke_preserve(cr);
            fillWith(cr, goldPattern(-22, -face + 18, 10, -face + 62));
        } else {
            t.gold = true;
            // Four-digit prizes such as 1200 may use 54 of the roughly 54.5 units the slice has at
            // this radius; shorter ones stop at 48.
            t.maxWidth = prize.size() > 3 ? 54 : 48;
            drawText(cr, prize, 0, -face + 32, t);
        }
        cairo_restore(cr);
    }
    // bulbs on the rim between segments
    for (int k = 0; k < wheel::segments; ++k) {
        // Half a segment further clockwise than the centre is the boundary with the neighbour: for
        // k = 0 that is 11.25 degrees, between segments 0 and 15. At radius 178 a bulb of radius 5
        // covers 173 to 183, inside the gold band that runs from 172 to 187.
        const double a = (wheel::centreDegrees(k) + wheel::segmentDegrees / 2 - 90) * M_PI / 180;
        const double x = c + (face + 9) * std::cos(a), y = c + (face + 9) * std::sin(a);
        circlePath(cr, x, y, 5);
        fillWith(cr, radial(x - 1.5, y - 1.5, 0, 5, rgb(0xffffff), rgb(0xf0a020)));
    }
    // The hub covers the point where all the slices meet.
    circlePath(cr, c, c, 40);
    fillWith(cr, goldPattern(c - 40, c - 40, c + 10, c + 40));
    circlePath(cr, c, c, 30);
    fillWith(cr, radial(c - 8, c - 8, 2, 32, rgb(0xff6a7a), rgb(0x6a0414)));
    starPath(cr, c, c + 1, 18, 7);
    fillWith(cr, goldPattern(c - 18, c - 18, c + 6, c + 18));
}

// Takes angles, colours and prizes from the same functions and table as the picture, so a change
// to the layout reaches both. Binary mode keeps the line ends the same on every platform.
void writeSegmentTable(AssetSet& set) {
    std::ofstream out(set.file("wheel-segments.txt"), std::ios::binary);
    out << "# Segments of gfx/" << folder << "wheelfortune.png (" << wheel::size << " x " << wheel::size
        << ", turning about its centre).\n"
        << "# segment <TAB> centre in degrees clockwise from the top <TAB> half width in degrees <TAB> fill "
           "colour <TAB> prize\n";
    for (int k = 0; k < wheel::segments; ++k) {
        char line[128];
        // Segment 1 gives 1, 337.50, 11.25, b8102a and 300, separated by tabs. The longest prize
        // has 12 characters, so a line stays far below the buffer's 128.
        std::snprintf(line, sizeof line, "%d\t%.2f\t%.2f\t%06x\t%s\n", k, wheel::centreDegrees(k),
                      wheel::segmentDegrees / 2, segmentColor(k), wheel::prizes[k]);
        out << line;
    }
}

void panelAndStrip(AssetSet& set) {
    Canvas bg(686, 522);
    cairo_t* cr = bg.cr();
    panel(cr, 0, 0, 686, 522, 28, rgb(0xfff8e6), rgb(0xefdcae), 9);
    // the jackpot table's frame on the right (screen x 460..730, y 615..780)
    roundedRect(cr, 403, 236, 270, 166, 14);
    setColor(cr, rgb(0x7a5310, 0.12));
    cairo_fill(cr);
    set.png(folder + "bgwof.png", bg);

    Canvas strip(572, 80);
    cairo_t* s = strip.cr();
    // Both ribbon tails form one path and share one gradient. Each notch reaches 40 units in, just
    // to the edge of the plate, and the plate drawn next hides the tails' inner ends.
    cairo_move_to(s, 0, 14);
    cairo_line_to(s, 40, 40);
    cairo_line_to(s, 0, 66);
    cairo_line_to(s, 60, 66);
    cairo_line_to(s, 60, 14);
    cairo_close_path(s);
    cairo_move_to(s, 572, 14);
    cairo_line_to(s, 532, 40);
    cairo_line_to(s, 572, 66);
    cairo_line_to(s, 512, 66);
    cairo_line_to(s, 512, 14);
    cairo_close_path(s);
    fillWith(s, linear(0, 14, 0, 66, rgb(0xb8923a), rgb(0x7a5a18)));
    roundedRect(s, 40, 4, 492, 72, 14);
    fillWith(s, goldPattern(0, 4, 0, 76));
    // Inset by 6 on every side, which leaves the gold plate showing as a border.
    roundedRect(s, 46, 10, 480, 60, 10);
    fillWith(s, linear(0, 10, 0, 70, rgb(0xfff6d6), rgb(0xf0d890)));
    set.png(folder + "bgwofstrip.png", strip);
}

void wheelParts(AssetSet& set) {
    Canvas w(wheel::size, wheel::size);
    drawWheel(w.cr());
    set.png(folder + "wheelfortune.png", w);
    set.note("gfx/" + folder +
             "wheelfortune.png: segment k is centred 22.5 k degrees counter-clockwise from the top "
             "(wheel-segments.txt); point.png's tip is at its bottom centre");

    // the stand: a mount behind the pointer above the wheel and a pedestal below it
    Canvas stand(280, 498);
    cairo_t* s = stand.cr();
    // The post comes first because the mount hides its top end at y 40 and the pedestal its bottom
    // end at y 460.
    cairo_rectangle(s, 116, 40, 48, 420);
    fillWith(s, linear(116, 0, 164, 0, rgb(0x5a1030), rgb(0x2a0616)));
    roundedRect(s, 92, 2, 96, 80, 20);
    fillWith(s, goldPattern(92, 2, 140, 82));
    roundedRect(s, 100, 10, 80, 64, 14);
    fillWith(s, linear(0, 10, 0, 74, rgb(0x7a1030), rgb(0x3a0618)));
    cairo_move_to(s, 60, 430);
    cairo_line_to(s, 220, 430);
    cairo_line_to(s, 270, 494);
    cairo_line_to(s, 10, 494);
    cairo_close_path(s);
    fillWith(s, linear(0, 430, 0, 494, rgb(0x7a1030), rgb(0x2a0616)), true);
    strokeWith(s, goldPattern(0, 430, 0, 494), 4);
    set.png(folder + "wheel-back.png", stand);

    // the pointer's tip is at the bottom centre; it points at the top of the wheel
    Canvas p(56, 70);
    cairo_t* pc = p.cr();
    cairo_move_to(pc, 8, 26);
    // The tip is at x 28, half of the 56 wide canvas, and 2 units above the bottom edge to leave
    // room for the outline.
    cairo_line_to(pc, 28, 68);
    cairo_line_to(pc, 48, 26);
    cairo_close_path(pc);
    circlePath(pc, 28, 24, 22);
    setColor(pc, rgb(0x2a1400));
    cairo_set_line_width(pc, 3);
    cairo_stroke_preserve(pc);
    fillWith(pc, goldPattern(6, 2, 40, 68));
    circlePath(pc, 28, 24, 10);
    fillWith(pc, radial(25, 21, 1, 11, rgb(0xff8a9a), rgb(0xa8001c)));
    set.png(folder + "point.png", p);
}

void controls(AssetSet& set) {
    closeButton(set, folder + "closewof.png", 56, false);
    TextStyle t;
    t.size = 30;
    t.fill = rgb(0xffffff);
    t.outline = 3.5;
    t.outlineColor = rgb(0x000000, 0.5);
    struct {
        const char* stem;
        const char* text;
        uint32_t color;
    } kinds[] = {{"new-spin", "SPIN", palette::emerald}, {"spinagain", "SPIN AGAIN", 0xd86a00}};
    for (auto k : kinds) {
        ButtonLook look{rgb(k.color)};
        look.radius = 24;
        labelledButton(set, folder + k.stem + "-nor.png", 200, 70, k.text, look, t);
        // One look serves all three pictures, so pressed has to be cleared again before disabled
        // is set.
        look.pressed = true;
        labelledButton(set, folder + k.stem + "-focus.png", 200, 70, k.text, look, t);
        look.pressed = false;
        look.disabled = true;
        labelledButton(set, folder + k.stem + "-disable.png", 200, 70, k.text, look, t);
    }
    Canvas badge(44, 40);
    cairo_t* b = badge.cr();
    circlePath(b, 22, 20, 19);
    fillWith(b, goldPattern(0, 0, 20, 40));
    circlePath(b, 22, 20, 16);
    fillWith(b, radial(18, 15, 1, 18, rgb(0xff6a7a), rgb(0x8a0a20)));
    set.png(folder + "nospins.png", badge);

    // The same star is written under both names.
    for (const char* name : {"starwof1.png", "starwof.png"}) {
        Canvas star(40, 40);
        cairo_t* st = star.cr();
        starPath(st, 20, 21, 19, 8);
        setColor(st, rgb(0x3a2000));
        cairo_set_line_width(st, 2.5);
        cairo_stroke_preserve(st);
        fillWith(st, goldPattern(2, 2, 28, 40));
        set.png(folder + name, star);
    }
    Canvas box(190, 58);
    displayWindow(box.cr(), 0, 0, 190, 58, 14);
    set.png(folder + "boxwof.png", box);
}

}  // namespace

// Produces the whole folder; the overload that takes a cairo_t paints only the turning wheel.
void drawWheel(AssetSet& set) {
    panelAndStrip(set);
    wheelParts(set);
    controls(set);
    writeSegmentTable(set);
}

}  // namespace assetgen
