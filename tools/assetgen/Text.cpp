/*
 * Draws and measures text with cairo, using four font files opened directly through FreeType.
 * loadFonts has to succeed first, because the shared face table holds null cairo faces until then,
 * and releaseFonts empties it again. Both draw functions go through paintText, which picks the
 * font and the horizontal squeeze with the same helpers as measure, so measured and painted ink
 * widths agree.
 */
#include "Text.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <filesystem>

namespace assetgen {

namespace {

struct LoadedFace {
    const char* path;
    FT_Face ft = nullptr;
    cairo_font_face_t* cairo = nullptr;
};

FT_Library library = nullptr;
// loaded() indexes this table with the value of Face, so the rows must stay in the order of that
// enum.
std::array<LoadedFace, 4> faces{{
    {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"},
    {"/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
}};

LoadedFace& loaded(Face f) { return faces[static_cast<size_t>(f)]; }

void selectFont(cairo_t* cr, const TextStyle& style) {
    cairo_set_font_face(cr, loaded(style.face).cairo);
    cairo_set_font_size(cr, style.size);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

double squeezeFor(cairo_t* cr, const std::string& text, const TextStyle& style) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    double s = style.squeeze;
    // Only ever narrows: ink 100 wide with maxWidth 50 gives 0.5. Empty ink has width 0, fails the
    // test and so never reaches the division.
    if (style.maxWidth > 0 && e.width * s > style.maxWidth) s = style.maxWidth / e.width;
    return s;
}

void paintText(cairo_t* cr, const std::string& text, double cx, double baseline, const TextStyle& style,
               bool inkCentred, double cy) {
    cairo_save(cr);
    selectFont(cr, style);
    const double s = squeezeFor(cr, text, style);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    // The bearing is scaled too, since the squeeze acts from the origin. With cx 200, bearing 2,
    // width 100 and s 0.5 the origin is 174 and the ink runs from 175 to 225.
    const double originX = cx - (e.x_bearing + e.width / 2) * s;
    const double originY = inkCentred ? cy - (e.y_bearing + e.height / 2) : baseline;
    // Translating before scaling keeps the squeeze off the origin itself. The scale stays on for
    // the stroke, so the outline is narrowed sideways as well.
    cairo_translate(cr, originX, originY);
    cairo_scale(cr, s, 1);
    cairo_move_to(cr, 0, 0);
    cairo_text_path(cr, text.c_str());
    if (style.shadow > 0) {
        // The outline and fill below still need the glyph path, so it is kept aside across
        // softShadow.
        cairo_path_t* path = cairo_copy_path(cr);
        softShadow(cr, rgb(0x000000, 0.75), style.shadow, style.shadowOffset, style.shadowOffset);
        cairo_append_path(cr, path);
        cairo_path_destroy(path);
    }
    if (style.outline > 0) {
        setColor(cr, style.outlineColor);
        cairo_set_line_width(cr, style.outline);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // The fill goes on top of the stroke, leaving about half the outline width visible outside
        // the glyphs.
        cairo_stroke_preserve(cr);
    }
    if (style.gold) {
        fillWith(cr, goldPattern(0, e.y_bearing, 0, e.y_bearing + e.height));
    } else {
        setColor(cr, style.fill);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

}  // namespace

bool loadFonts(std::string& error) {
    if (library) return true;
    if (FT_Init_FreeType(&library)) {
        error = "FreeType could not start";
        return false;
    }
    for (auto& f : faces) {
        if (!std::filesystem::exists(f.path) || FT_New_Face(library, f.path, 0, &f.ft)) {
            error = std::string("missing font ") + f.path + " (install fonts-liberation2 and fonts-dejavu-core)";
            return false;
        }
        f.cairo = cairo_ft_font_face_create_for_ft_face(f.ft, 0);
    }
    return true;
}

// Releases in reverse order of creation; the null checks let it run after a load that stopped
// partway.
void releaseFonts() {
    for (auto& f : faces) {
        if (f.cairo) cairo_font_face_destroy(f.cairo);
        if (f.ft) FT_Done_Face(f.ft);
        f.cairo = nullptr;
        f.ft = nullptr;
    }
    if (library) FT_Done_FreeType(library);
    library = nullptr;
}

std::string fontPath(Face face) { return loaded(face).path; }

// The width includes the squeeze, but neither outline nor shadow is counted.
TextSize measure(cairo_t* cr, const std::string& text, const TextStyle& style) {
    cairo_save(cr);
    selectFont(cr, style);
    const double s = squeezeFor(cr, text, style);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    cairo_restore(cr);
    return {e.width * s, e.height};
}

void drawText(cairo_t* cr, const std::string& text, double cx, double cy, const TextStyle& style) {
    paintText(cr, text, cx, 0, style, true, cy);
}

void drawTextBaseline(cairo_t* cr, const std::string& text, double cx, double baseline, const TextStyle& style) {
    paintText(cr, text, cx, baseline, style, false, 0);
}

}  // namespace assetgen
