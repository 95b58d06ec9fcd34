/*
 * Builds cairo paths and paints them with gold, gradients and soft shadows, up to finished pieces
 * such as buttons and panels. Path helpers append an outline to the context's current path; a fill
 * or stroke helper then paints it and, unless told to preserve it, clears it for the next shape.
 * Gradient helpers return a new pattern that the paint helper destroys, so a pattern serves one
 * call. The finished pieces layer such shapes from back to front, so the order of their calls
 * decides what stays visible.
 */
#include "Draw.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace assetgen {

// 0xf2c94c splits into 242, 201 and 76, which become about 0.95, 0.79 and 0.30; bits above the
// lower 24 are ignored.
Color rgb(uint32_t hex, double alpha) {
    return {((hex >> 16) & 0xff) / 255.0, ((hex >> 8) & 0xff) / 255.0, (hex & 0xff) / 255.0, alpha};
}

Color mix(Color a, Color b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

void setColor(cairo_t* cr, Color c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double radius) {
    // Corners must not overlap, so the radius is cut to half the shorter side: 18 on a 100 x 20
    // box becomes 10. A negative radius becomes 0, which gives square corners.
    const double r = std::max(0.0, std::min({radius, w / 2, h / 2}));
    // A new sub-path keeps cairo from drawing a line from the last point, so several outlines can
    // share one path, as goldFrame needs.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void starPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points, double rotationDegrees) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < points * 2; ++i) {
        // Corners alternate between outer and inner: 5 points give 10 corners 36 degrees apart,
        // and with y pointing down a start at -90 puts the first tip on top.
        const double a = (rotationDegrees + i * 180.0 / points) * M_PI / 180.0;
        const double r = (i % 2) ? inner : outer;
        const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

void circlePath(cairo_t* cr, double cx, double cy, double radius) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
    cairo_close_path(cr);
}

cairo_pattern_t* goldPattern(double x0, double y0, double x1, double y1) {
    cairo_pattern_t* p = cairo_pattern_create_linear(x0, y0, x1, y1);
    const struct {
        double at;
        uint32_t color;
    } stops[] = {{0.0, 0xfff4c2},  {0.22, 0xf2c94c}, {0.45, 0xa8740f},
                 {0.55, 0xc99526}, {0.75, 0xffe27a}, {1.0, 0x8a5c12}};
    for (auto s : stops) {
        Color c = rgb(s.color);
        cairo_pattern_add_color_stop_rgb(p, s.at, c.r, c.g, c.b);
    }
    return p;
}

cairo_pattern_t* linear(double x0, double y0, double x1, double y1, Color from, Color to) {
    cairo_pattern_t* p = cairo_pattern_create_linear(x0, y0, x1, y1);
    cairo_pattern_add_color_stop_rgba(p, 0, from.r, from.g, from.b, from.a);
    cairo_pattern_add_color_stop_rgba(p, 1, to.r, to.g, to.b, to.a);
    return p;
}

cairo_pattern_t* radial(double cx, double cy, double r0, double r1, Color inner, Color outer) {
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, r0, cx, cy, r1);
    cairo_pattern_add_color_stop_rgba(p, 0, inner.r, inner.g, inner.b, inner.a);
    cairo_pattern_add_color_stop_rgba(p, 1, outer.r, outer.g, outer.b, outer.a);
    return p;
}

void fillWith(cairo_t* cr, cairo_pattern_t* pattern, bool preserve) {
    // The context takes its own reference, so the destroy below gives up only the caller's; the
    // caller must not use the pattern again.
    cairo_set_source(cr, pattern);
    preserve ? cairo_fill_preserve(cr) : cairo_fill(cr);
    cairo_pattern_destroy(pattern);
}

void strokeWith(cairo_t* cr, cairo_pattern_t* pattern, double width, bool preserve) {
    cairo_set_source(cr, pattern);
    cairo_set_line_width(cr, width);
    preserve ? cairo_stroke_preserve(cr) : cairo_stroke(cr);
    cairo_pattern_destroy(pattern);
}

namespace {

// One horizontal or vertical box pass over premultiplied ARGB channels.
void boxPass(std::vector<uint32_t>& px, int w, int h, int radius, bool horizontal) {
    const int n = horizontal ? w : h, lines = horizontal ? h : w;
    // A copy of the line is needed because at(i) overwrites pixels that later steps must still
    // subtract from the sum.
    std::vector<uint32_t> line(n);
    const int span = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> uint32_t& { return horizontal ? px[l * w + i] : px[i * w + l]; };
        for (int i = 0; i < n; ++i) line[i] = at(i);
        uint32_t sum[4] = {0, 0, 0, 0};
        auto add = [&](int i, int sign) {
            // Pixels off the end count as transparent while the divisor stays the full span, so
            // the picture fades towards its edges.
            if (i < 0 || i >= n) return;
            // Subtracting adds a negative number to an unsigned sum; the wrap-around comes out
            // right because the true sum is never below 0.
            for (int c = 0; c < 4; ++c) sum[c] += sign * static_cast<int>((line[i] >> (8 * c)) & 0xff);
        };
        for (int i = -radius; i <= radius; ++i) add(i, 1);
        // Running sum: each step drops the pixel leaving the window and adds the one entering, so
        // the cost per pixel does not grow with the radius. With radius 1 a lone 255 spreads as
        // (255 + 1) / 3 = 85 over three pixels.
        for (int i = 0; i < n; ++i) {
            uint32_t v = 0;
            for (int c = 0; c < 4; ++c) v |= ((sum[c] + span / 2) / span) << (8 * c);
            at(i) = v;
            add(i - radius, -1);
            add(i + radius + 1, 1);
        }
    }
}

}  // namespace

void blur(cairo_surface_t* surface, int radius) {
    if (radius < 1) return;
    // Cairo must finish pending drawing before the pixels are read, and must be told through
    // cairo_surface_mark_dirty once they have changed.
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        std::copy_n(reinterpret_cast<uint32_t*>(data + y * stride), w, px.begin() + static_cast<long>(y) * w);
    // Each of the three rounds uses half the radius: 8 gives 4 a round and reaches at most 12
    // pixels out. A radius of 1 would halve to 0 and blur nothing, so 1 is the minimum.
    const int passRadius = std::max(1, radius / 2);
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(px, w, h, passRadius, true);
        boxPass(px, w, h, passRadius, false);
    }
    for (int y = 0; y < h; ++y)
        std::copy_n(px.begin() + static_cast<long>(y) * w, w, reinterpret_cast<uint32_t*>(data + y * stride));
    cairo_surface_mark_dirty(surface);
}

void softShadow(cairo_t* cr, Color color, double blurRadius, double dx, double dy) {
    double x1, y1, x2, y2;
    cairo_fill_extents(cr, &x1, &y1, &x2, &y2);
    // From here on sizes and positions are device pixels, so the temporary surface has the
    // resolution of cr whatever its scale.
    cairo_user_to_device(cr, &x1, &y1);
    cairo_user_to_device(cr, &x2, &y2);
    // Room for the blur to spread: a radius of 3 gives 10 pixels on each side, while the three
    // rounds reach 3.
    const int pad = static_cast<int>(blurRadius * 2 + 4);
    const int ox = static_cast<int>(std::floor(std::min(x1, x2))) - pad;
    const int oy = static_cast<int>(std::floor(std::min(y1, y2))) - pad;
    const int w = static_cast<int>(std::ceil(std::fabs(x2 - x1))) + 2 * pad;
    const int h = static_cast<int>(std::ceil(std::fabs(y2 - y1))) + 2 * pad;
    cairo_surface_t* tmp = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* t = cairo_create(tmp);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    m.x0 -= ox;
    m.y0 -= oy;
    cairo_path_t* path = cairo_copy_path(cr);
    // The copied path holds user-space points, so the matrix must be set before they are appended.
    cairo_set_matrix(t, &m);
    cairo_append_path(t, path);
    cairo_path_destroy(path);
    setColor(t, color);
    cairo_fill(t);
    cairo_destroy(t);
    blur(tmp, static_cast<int>(blurRadius));
    cairo_new_path(cr);
    cairo_save(cr);
    // With the identity matrix the surface lands pixel for pixel. It also means that dx, dy and
    // the blur radius count device pixels, which a scale on cr does not change.
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, tmp, ox + dx, oy + dy);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(tmp);
}

void goldFrame(cairo_t* cr, double x, double y, double w, double h, double radius, double thickness) {
    const double t = thickness;
    roundedRect(cr, x, y, w, h, radius);
    roundedRect(cr, x + t, y + t, w - 2 * t, h - 2 * t, std::max(0.0, radius - t));
    // Even-odd turns the inner outline into a hole. The winding rule is set again afterwards,
    // because later fills use the same context.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    fillWith(cr, goldPattern(x, y, x + w * 0.3, y + h));
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_line_width(cr, std::max(1.0, t * 0.18));
    roundedRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, radius);
    setColor(cr, rgb(0x3a2405, 0.9));
    cairo_stroke(cr);
    roundedRect(cr, x + t - 0.5, y + t - 0.5, w - 2 * t + 1, h - 2 * t + 1, std::max(0.0, radius - t));
    setColor(cr, rgb(0x4a3008, 0.8));
    cairo_stroke(cr);
    roundedRect(cr, x + t * 0.35, y + t * 0.35, w - t * 0.7, h - t * 0.7, std::max(0.0, radius - t * 0.35));
    setColor(cr, rgb(0xfff6d0, 0.45));
    cairo_set_line_width(cr, std::max(0.8, t * 0.12));
    cairo_stroke(cr);
}

void buttonBody(cairo_t* cr, double x, double y, double w, double h, const ButtonLook& look) {
    Color base = look.base;
    if (look.disabled) {
        // A disabledGrey of 0 or more wins; otherwise the mean channel is dimmed, so a mean of 0.5
        // gives 0.5 * 0.6 + 0.12 = 0.42.
        const double grey = look.disabledGrey >= 0 ? look.disabledGrey : (base.r + base.g + base.b) / 3 * 0.6 + 0.12;
        base = {grey, grey, grey, 1};
    }
    if (look.pressed) base = mix(base, rgb(0x000000), 0.35);
    const double r = look.radius, rim = look.rim;
    // drop shadow under the body
    roundedRect(cr, x + 2, y + 3, w - 4, h - 3, r);
    // The shadow's shape ends at y + h and the rim 2 pixels higher, so some shadow shows below it.
    // softShadow also clears the path, which the rim relies on.
    softShadow(cr, rgb(0x000000, 0.55), 3, 0, look.pressed ? 0 : 1);
    // gold rim
    roundedRect(cr, x + 1, y + 1, w - 2, h - 3, r);
    if (look.disabled)
        fillWith(cr, linear(x, y, x, y + h, rgb(0xb0b0b0), rgb(0x5a5a5a)));
    else
        fillWith(cr, goldPattern(x, y, x + w * 0.25, y + h));
    // body
    const double bx = x + 1 + rim, by = y + 1 + rim, bw = w - 2 - 2 * rim, bh = h - 3 - 2 * rim;
    // On a 160 x 85 button with a rim of 4 the body is 150 x 74 and starts 5 pixels in from the
    // left and top.
    roundedRect(cr, bx, by, bw, bh, std::max(2.0, r - rim));
    cairo_pattern_t* body = cairo_pattern_create_linear(0, by, 0, by + bh);
    Color top = mix(base, rgb(0xffffff), look.pressed ? 0.1 : 0.28);
    Color mid = base;
    Color bottom = mix(base, rgb(0x000000), 0.45);
    cairo_pattern_add_color_stop_rgb(body, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(body, 0.5, mid.r, mid.g, mid.b);
    cairo_pattern_add_color_stop_rgb(body, 1, bottom.r, bottom.g, bottom.b);
    fillWith(cr, body);
    // glossy highlight over the upper half
    if (!look.pressed) {
        roundedRect(cr, bx + 3, by + 2, bw - 6, bh * 0.45, std::max(2.0, r - rim - 2));
        fillWith(cr, linear(0, by, 0, by + bh * 0.45, rgb(0xffffff, look.disabled ? 0.18 : 0.35), rgb(0xffffff, 0.02)));
    }
}

void displayWindow(cairo_t* cr, double x, double y, double w, double h, double radius) {
    roundedRect(cr, x, y, w, h, radius);
    fillWith(cr, goldPattern(x, y, x + w * 0.2, y + h));
    const double t = 3;
    roundedRect(cr, x + t, y + t, w - 2 * t, h - 2 * t, std::max(1.0, radius - t));
    fillWith(cr, linear(0, y, 0, y + h, rgb(0x050308), rgb(0x1d1322)));
    roundedRect(cr, x + t + 2, y + t + 2, w - 2 * t - 4, (h - 2 * t) * 0.4, std::max(1.0, radius - t - 2));
    fillWith(cr, linear(0, y + t, 0, y + h * 0.45, rgb(0xffffff, 0.10), rgb(0xffffff, 0.0)));
}

void panel(cairo_t* cr, double x, double y, double w, double h, double radius, Color top, Color bottom, double frame) {
    // The body reaches half way under the frame, so no gap shows between them; goldFrame comes
    // last to cover its edge.
    roundedRect(cr, x + frame * 0.5, y + frame * 0.5, w - frame, h - frame, radius);
    fillWith(cr, linear(0, y, 0, y + h, top, bottom));
    // inner glow along the top
    roundedRect(cr, x + frame, y + frame, w - 2 * frame, h * 0.35, std::max(0.0, radius - frame));
    fillWith(cr, linear(0, y, 0, y + h * 0.35, rgb(0xffffff, 0.10), rgb(0xffffff, 0.0)));
    // goldFrame has minimum line widths and would draw lines even at a thickness of 0, hence the
    // test.
    if (frame > 0) goldFrame(cr, x, y, w, h, radius, frame);
}

void backdrop(cairo_t* cr, int w, int h, Color glow, Color edge, double latticeAlpha) {
    cairo_rectangle(cr, 0, 0, w, h);
    setColor(cr, edge);
    cairo_fill(cr);
    cairo_pattern_t* p = cairo_pattern_create_radial(w / 2.0, h * 0.38, 10, w / 2.0, h * 0.45, h * 0.75);
    cairo_pattern_add_color_stop_rgba(p, 0, glow.r, glow.g, glow.b, 1);
    cairo_pattern_add_color_stop_rgba(p, 1, edge.r, edge.g, edge.b, 1);
    cairo_rectangle(cr, 0, 0, w, h);
    fillWith(cr, p);
    if (latticeAlpha > 0) {
        // diamond lattice: two families of thin diagonal gold lines
        cairo_set_line_width(cr, 1.0);
        setColor(cr, rgb(palette::gold, latticeAlpha));
        const double step = 40;
        // Starts at -h because the line from (s, 0) ends at (s + h, h): the first one just meets
        // the lower left corner.
        for (double s = -h; s < w + h; s += step) {
            cairo_move_to(cr, s, 0);
            cairo_line_to(cr, s + h, h);
            cairo_move_to(cr, s + h, 0);
            cairo_line_to(cr, s, h);
        }
        // One stroke for all the lines keeps the crossings from being painted twice, which would
        // show as brighter dots.
        cairo_stroke(cr);
    }
}

}  // namespace assetgen
