// Pictures several folders share: captioned buttons, close buttons, see-through hotspots.
#include "Art.h"

#include <cmath>

namespace assetgen {

// look and style are copies, so the changes made here never reach the caller, who can reuse them
// for the next button. An empty text gives a plain button body.
void labelledButton(AssetSet& set, const std::string& name, int w, int h, const std::string& text, ButtonLook look,
                    TextStyle style) {
    Canvas c(w, h);
    buttonBody(c.cr(), 0, 0, w, h, look);
    if (!text.empty()) {
        if (look.disabled) {
            // Gold is switched off too, so that a disabled caption shows the grey fill.
            style.gold = false;
            style.fill = rgb(0xd8d8d8);
        }
        // A width of 0 means the caller set no limit. The caption then gets the space inside the
        // rim less 8 pixels a side: 170 wide with a rim of 5 leaves 144.
        if (style.maxWidth == 0) style.maxWidth = w - 2 * look.rim - 16;
        // The caption sits 1 pixel above the centre and drops by 1 when pressed, so it appears to
        // move with the button.
        drawText(c.cr(), text, w / 2.0, h / 2.0 - 1 + (look.pressed ? 1 : 0), style);
    }
    set.png(name, c);
}

void closeButton(AssetSet& set, const std::string& name, int size, bool focus) {
    Canvas c(size, size);
    cairo_t* cr = c.cr();
    // The radius stops 3 pixels short of the edge to leave room for the shadow. A size of 70 gives
    // a centre of 35 and a radius of 32.
    const double m = size / 2.0, r = size / 2.0 - 3;
    circlePath(cr, m, m + 1.5, r);
    softShadow(cr, rgb(0x000000, 0.6), 3, 0, 1);
    circlePath(cr, m, m, r);
    fillWith(cr, goldPattern(0, 0, size * 0.4, size));
    circlePath(cr, m, m, r - size * 0.09);
    fillWith(cr, radial(m - r * 0.3, m - r * 0.4, 1, r, focus ? rgb(0xff6a6a) : rgb(0xe8364a),
                        focus ? rgb(0x8a1020) : rgb(0x5a0612)));
    const double k = r * 0.42;
    cairo_move_to(cr, m - k, m - k);
    cairo_line_to(cr, m + k, m + k);
    cairo_move_to(cr, m + k, m - k);
    cairo_line_to(cr, m - k, m + k);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColor(cr, rgb(0x2a0006, 0.6));
    cairo_set_line_width(cr, size * 0.16);
    // The cross is stroked twice along one path, first wide and dark, then narrower in white. At
    // size 70 the widths are 11.2 and 7, leaving a dark edge of about 2 pixels.
    cairo_stroke_preserve(cr);
    setColor(cr, rgb(0xffffff));
    cairo_set_line_width(cr, size * 0.1);
    cairo_stroke(cr);
    set.png(name, c);
}

// Icons are drawn around the origin, and the caller's position and scale are applied first. A name
// that matches none of the three tests gets the speech bubble.
void menuIcon(cairo_t* cr, double cx, double cy, double scale, const std::string& icon) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, scale, scale);
    if (icon == "trophy") {
        cairo_move_to(cr, -14, -16);
        cairo_line_to(cr, 14, -16);
        cairo_curve_to(cr, 14, 2, 6, 6, 3, 8);
        cairo_line_to(cr, 3, 12);
        cairo_line_to(cr, 9, 16);
        cairo_line_to(cr, -9, 16);
        cairo_line_to(cr, -3, 12);
        cairo_line_to(cr, -3, 8);
        cairo_curve_to(cr, -6, 6, -14, 2, -14, -16);
        cairo_close_path(cr);
        fillWith(cr, goldPattern(-14, -16, 4, 16));
        cairo_arc(cr, -14, -8, 6, M_PI / 2, 3 * M_PI / 2);
        // Without a new sub-path cairo would join the two handles with a line across the cup. The
        // second arc runs the other way round so that it bulges to the right.
        cairo_new_sub_path(cr);
        cairo_arc_negative(cr, 14, -8, 6, M_PI / 2, -M_PI / 2);
        strokeWith(cr, goldPattern(-20, -14, 20, 0), 3);
    } else if (icon == "help") {
        TextStyle s;
        s.size = 36;
        s.gold = true;
        s.outline = 3;
        s.outlineColor = rgb(0x2a0a20);
        drawText(cr, "?", 0, 0, s);
    } else if (icon == "gear") {
        for (int i = 0; i < 8; ++i) {
            cairo_save(cr);
            cairo_rotate(cr, i * M_PI / 4);
            roundedRect(cr, -4.5, -19, 9, 10, 2);
            // The restore undoes the turn but not the path, so each tooth stays at its own angle.
            cairo_restore(cr);
        }
        circlePath(cr, 0, 0, 13.5);
        fillWith(cr, goldPattern(-17, -17, 5, 17));
        circlePath(cr, 0, 0, 5.5);
        // The hole is painted, not cut out, in the colour machineButtons() gives the button behind
        // it.
        setColor(cr, rgb(0x3a1040));
        cairo_fill(cr);
    } else {
        roundedRect(cr, -17, -14, 34, 22, 7);
        cairo_move_to(cr, -8, 6);
        cairo_line_to(cr, -12, 16);
        cairo_line_to(cr, 2, 7);
        cairo_close_path(cr);
        fillWith(cr, goldPattern(-17, -14, 4, 16));
        setColor(cr, rgb(0x3a1040));
        for (int i = -1; i <= 1; ++i) {
            circlePath(cr, i * 8, -3, 2.4);
            cairo_fill(cr);
        }
    }
    cairo_restore(cr);
}

void transparent(AssetSet& set, const std::string& name, int w, int h) {
    // A new cairo image surface starts fully transparent, so nothing needs drawing.
    Canvas c(w, h);
    set.png(name, c);
}

}  // namespace assetgen
