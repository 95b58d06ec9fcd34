#pragma once
// Text drawn with the free fonts that Debian ships (Liberation, DejaVu), through
// FreeType so that no system font configuration can change the result.
#include "Draw.h"

#include <cairo.h>

#include <string>

namespace assetgen {

enum class Face { Sans, SansBold, SerifBold, Symbols };

// Paths of the font files, found once; fails loudly when one is missing.
bool loadFonts(std::string& error);
void releaseFonts();
std::string fontPath(Face face);

struct TextStyle {
    Face face = Face::SansBold;
    double size = 24;
    Color fill = rgb(0xffffff);
    bool gold = false;   // polished gold fill instead of `fill`
    double outline = 0;  // stroke width drawn under the fill
    Color outlineColor = rgb(0x000000);
    double shadow = 0;  // blur radius of a drop shadow, 0 for none
    double shadowOffset = 2;
    double maxWidth = 0;   // squeezes the text horizontally to fit, 0 for no limit
    double squeeze = 1.0;  // horizontal scale applied always
};

struct TextSize {
    double width, height;  // ink extents
};

TextSize measure(cairo_t* cr, const std::string& text, const TextStyle& style);
// Draws text whose ink box is centred on (cx, cy).
void drawText(cairo_t* cr, const std::string& text, double cx, double cy, const TextStyle& style);
// Draws text centred horizontally on cx with its baseline at y.
void drawTextBaseline(cairo_t* cr, const std::string& text, double cx, double baseline, const TextStyle& style);

}  // namespace assetgen
