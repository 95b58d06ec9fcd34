#pragma once
// Shared drawing vocabulary of the whole set: colours, paths, the gold material,
// soft shadows and glows. Every picture is built from these so the screens share
// one look.
#include <cairo.h>

#include <cstdint>

namespace assetgen {

struct Color {
    double r, g, b, a;
};

Color rgb(uint32_t hex, double alpha = 1.0);
Color mix(Color a, Color b, double t);
void setColor(cairo_t* cr, Color c);

// The palette the theme is drawn in.
namespace palette {
inline constexpr uint32_t night = 0x0d0610;     // deepest background
inline constexpr uint32_t plum = 0x2a0e2e;      // background glow
inline constexpr uint32_t wine = 0x5a0f24;      // warm accents
inline constexpr uint32_t ruby = 0xc0182f;      // red buttons
inline constexpr uint32_t emerald = 0x0f7a43;   // green buttons
inline constexpr uint32_t felt = 0x0b3b2a;      // card tables
inline constexpr uint32_t sapphire = 0x1b4fb0;  // blue buttons
inline constexpr uint32_t goldLight = 0xfff0b3;
inline constexpr uint32_t gold = 0xe6b93c;
inline constexpr uint32_t goldDark = 0x7a5310;
inline constexpr uint32_t ivory = 0xfbf3dc;
inline constexpr uint32_t ink = 0x1a1208;
}  // namespace palette

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double radius);
void starPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points = 5,
              double rotationDegrees = -90.0);
void circlePath(cairo_t* cr, double cx, double cy, double radius);

// Polished gold running across the given line; the caller fills or strokes with it.
cairo_pattern_t* goldPattern(double x0, double y0, double x1, double y1);
// Two-colour linear gradient.
cairo_pattern_t* linear(double x0, double y0, double x1, double y1, Color from, Color to);
cairo_pattern_t* radial(double cx, double cy, double r0, double r1, Color inner, Color outer);
// Fills the current path with a pattern and destroys the pattern.
void fillWith(cairo_t* cr, cairo_pattern_t* pattern, bool preserve = false);
void strokeWith(cairo_t* cr, cairo_pattern_t* pattern, double width, bool preserve = false);

// Blurs an ARGB32 surface in place (three box passes, close to a Gaussian).
void blur(cairo_surface_t* surface, int radius);

// Draws the current path's fill as a blurred shadow/glow, offset by (dx, dy),
// onto cr, then clears the path. The path is in user space of cr.
void softShadow(cairo_t* cr, Color color, double blurRadius, double dx = 0, double dy = 0);

// A framed gold bevel around a rounded rectangle: outer dark line, gold body,
// inner light line. Fills nothing inside the frame.
void goldFrame(cairo_t* cr, double x, double y, double w, double h, double radius, double thickness);

// Glossy button body: a rounded rectangle in the base colour with a lighter top,
// a gold rim and a highlight. `pressed` darkens it, `disabled` greys it.
struct ButtonLook {
    Color base;
    bool pressed = false;
    bool disabled = false;
    double radius = 18;
    double rim = 4;
    double disabledGrey = -1;  // grey level of a disabled body, -1 for one derived from the base
};
void buttonBody(cairo_t* cr, double x, double y, double w, double h, const ButtonLook& look);

// A dark inset display window (LCD of the machines).
void displayWindow(cairo_t* cr, double x, double y, double w, double h, double radius);

// A dark panel with a gold frame and a soft inner glow: dialogs and boards.
void panel(cairo_t* cr, double x, double y, double w, double h, double radius, Color top, Color bottom,
           double frame = 6);

// Fills the whole canvas with the casino backdrop: a radial glow over a dark
// gradient and a faint diamond lattice.
void backdrop(cairo_t* cr, int w, int h, Color glow, Color edge, double latticeAlpha = 0.05);

}  // namespace assetgen
