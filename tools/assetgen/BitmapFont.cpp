/*
 * Renders the printable ASCII characters with FreeType into one gold, dark-rimmed page and writes
 * it with a text description in the BMFont layout. Each glyph is copied into a padded bitmap,
 * packed onto the page, then painted there pixel by pixel. The description comes last because it
 * needs the final places and page height. The padding links the steps: it makes room for the rim
 * when painting and is taken off again in the offsets. Failures go to the AssetSet, which also
 * records both files.
 */
#include "BitmapFont.h"

#include "Canvas.h"
#include "Text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

namespace assetgen {

namespace {

constexpr int pixelSize = 30;     // the jackpot banner (size 38, scaled 1.25) then fits the 800-wide screen
constexpr int outline = 2;        // dark rim around every glyph
constexpr int pad = outline + 1;  // room for the rim and its smoothing
constexpr int pageWidth = 512;
constexpr int spacing = 1;
constexpr char32_t firstChar = 32, lastChar = 126;

struct Glyph {
    char32_t code;
    int width = 0, height = 0;  // of the padded bitmap, 0 for blanks
    int left = 0, top = 0;      // FreeType's bitmap_left and bitmap_top
    int advance = 0;
    int x = 0, y = 0;           // place on the page
    std::vector<uint8_t> fill;  // coverage of the glyph itself, padded
};

// FreeType's 26.6 fixed point counts in 64ths of a pixel, so adding 32 rounds to the nearest: 100
// is 1.56 pixels and gives 132 >> 6 = 2.
int round26(FT_Pos v) { return static_cast<int>((v + 32) >> 6); }

// Coverage grown by the outline radius: the rim's alpha.
std::vector<uint8_t> dilate(const Glyph& g) {
    // Each pixel takes the strongest weighted coverage around it. With radius 2 the weight is 1 up
    // to distance 1.5 and falls to 0 at 2.5: a neighbour 2 pixels away counts half, one 3 away not
    // at all. That soft edge is why pad is one more than the outline.
    std::vector<uint8_t> out(g.fill.size(), 0);
    const int r = outline;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            double best = 0;
            for (int dy = -r - 1; dy <= r + 1; ++dy)
                for (int dx = -r - 1; dx <= r + 1; ++dx) {
                    const int sx = x + dx, sy = y + dy;
                    if (sx < 0 || sy < 0 || sx >= g.width || sy >= g.height) continue;
                    const double weight = std::clamp(r + 0.5 - std::hypot(dx, dy), 0.0, 1.0);
                    best = std::max(best, g.fill[sy * g.width + sx] * weight);
                }
            out[y * g.width + x] = static_cast<uint8_t>(std::lround(best));
        }
    return out;
}

}  // namespace

void writeBitmapFont(AssetSet& set) {
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib)) return set.fail("FreeType could not start");
    const std::string path = fontPath(Face::SansBold);
    if (FT_New_Face(lib, path.c_str(), 0, &face)) {
        FT_Done_FreeType(lib);
        return set.fail("cannot open " + path);
    }
    // Width 0 means the same as the height.
    FT_Set_Pixel_Sizes(face, 0, pixelSize);
    const int base = round26(face->size->metrics.ascender);
    const int lineHeight = round26(face->size->metrics.height);

    std::vector<Glyph> glyphs;
    for (char32_t c = firstChar; c <= lastChar; ++c) {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT)) {
            set.fail("FreeType cannot render character " + std::to_string(static_cast<int>(c)));
            // A character that fails is left out altogether, so the count, the page and the
            // kerning pairs agree on the glyphs that exist.
            continue;
        }
        // The slot belongs to the face and is overwritten by the next FT_Load_Char, so what is
        // needed is copied into g.
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        Glyph g;
        g.code = c;
        // The rim makes the glyph wider, so the pen moves on by the outline as well to keep
        // neighbours from crowding.
        g.advance = round26(slot->advance.x) + outline;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        // A character without ink, such as the space, keeps width 0 and an empty fill; later steps
        // skip it but still write its advance.
        if (bm.width > 0 && bm.rows > 0) {
            g.width = static_cast<int>(bm.width) + 2 * pad;
            g.height = static_cast<int>(bm.rows) + 2 * pad;
            g.fill.assign(static_cast<size_t>(g.width) * g.height, 0);
            for (unsigned row = 0; row < bm.rows; ++row) {
                const unsigned char* src = bm.buffer + static_cast<long>(row) * bm.pitch;  // rows by pitch
                std::copy_n(src, bm.width, g.fill.begin() + (row + pad) * g.width + pad);
            }
        }
        glyphs.push_back(std::move(g));
    }

    // shelf packing, tallest first so the rows stay tight
    std::vector<Glyph*> order;
    // These pointers need glyphs to stay unchanged in size from here on. Positions set through
    // them land in glyphs, which keeps character order for the description.
    for (auto& g : glyphs) order.push_back(&g);
    std::stable_sort(order.begin(), order.end(), [](const Glyph* a, const Glyph* b) { return a->height > b->height; });
    int x = spacing, y = spacing, rowHeight = 0;
    for (Glyph* g : order) {
        if (g->width == 0) continue;
        // A glyph may end so that its spacing just reaches the page edge: 30 wide at x = 481 gives
        // 512 and fits, at 482 it opens a new row.
        if (x + g->width + spacing > pageWidth) {
            x = spacing;
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        g->x = x;
        g->y = y;
        x += g->width + spacing;
        rowHeight = std::max(rowHeight, g->height);
    }
    // Doubling keeps the height a power of two; content that needs 150 rows gets 256.
    int pageHeight = 64;
    while (pageHeight < y + rowHeight + spacing) pageHeight *= 2;

    // paint: gold running from the cap height down to the baseline, over a dark rim
    Canvas page(pageWidth, pageHeight);
    // cairo requires a flush before its pixels are touched directly and a mark_dirty afterwards,
    // so that it doesn't work from stale contents.
    cairo_surface_flush(page.surface());
    unsigned char* data = cairo_image_surface_get_data(page.surface());
    const int stride = cairo_image_surface_get_stride(page.surface());
    const Color rim = rgb(0x2a1400);
    const Color goldTop = rgb(0xfff6c8), goldMid = rgb(0xf5c542), goldLow = rgb(0xb07a14);
    // Takes the cap height as 0.72 of the pixel size, which puts the top of the gradient 21.6
    // pixels above the baseline.
    const double capTop = base - pixelSize * 0.72;
    for (const Glyph& g : glyphs) {
        if (g.width == 0) continue;
        const auto rimAlpha = dilate(g);
        for (int gy = 0; gy < g.height; ++gy) {
            // the glyph row's height above the baseline decides its gold tone
            const double lineY = base - g.top - pad + gy;
            // 0 at the cap height and 1 at the baseline. Parts above or below, such as descenders,
            // are clamped to the end colours. The middle gold is reached at 0.45, so t = 0.225 is
            // an even mix of the top and middle tones.
            const double t = std::clamp((lineY - capTop) / (base - capTop), 0.0, 1.0);
            const Color gold = t < 0.45 ? mix(goldTop, goldMid, t / 0.45) : mix(goldMid, goldLow, (t - 0.45) / 0.55);
            for (int gx = 0; gx < g.width; ++gx) {
                const double af = g.fill[gy * g.width + gx] / 255.0;
                const double ao = rimAlpha[gy * g.width + gx] / 255.0;
                // The glyph lies over the rim, which shows only through what the glyph leaves
                // uncovered. With af = 0.5 and ao = 1 the pixel is opaque, half gold and half rim.
                const double a = af + ao * (1 - af);
                if (a <= 0) continue;
                // premultiplied channels for cairo's ARGB32
                const double r = gold.r * af + rim.r * ao * (1 - af);
                const double gr = gold.g * af + rim.g * ao * (1 - af);
                const double b = gold.b * af + rim.b * ao * (1 - af);
                auto byte = [](double v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
                // The stride counts bytes, so the row is found before the cast and the column
                // after it, in whole pixels.
                auto* px = reinterpret_cast<uint32_t*>(data + (g.y + gy) * stride) + g.x + gx;
                *px = (byte(a) << 24) | (byte(r) << 16) | (byte(gr) << 8) | byte(b);
            }
        }
    }
    cairo_surface_mark_dirty(page.surface());
    set.png("fonts/font.png", page);

    std::ofstream fnt(set.file("fonts/font.fnt"), std::ios::binary);
    fnt << "info face=\"Ornaly Gold\" size=" << pixelSize
        << " bold=1 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=" << spacing
        << ',' << spacing << " outline=" << outline << '\n';
    fnt << "common lineHeight=" << lineHeight << " base=" << base << " scaleW=" << pageWidth << " scaleH=" << pageHeight
        << " pages=1 packed=0\n";
    fnt << "page id=0 file=\"font.png\"\n";
    fnt << "chars count=" << glyphs.size() << '\n';
    for (const Glyph& g : glyphs) {
        const bool blank = g.width == 0;
        // BMFont offsets run from the pen position and the top of the line to the bitmap's corner.
        // Subtracting pad puts the ink, not the padded edge, where FreeType wants it: with base 32
        // and top 22 the offset is 32 - 22 - 3 = 7.
        fnt << "char id=" << static_cast<int>(g.code) << " x=" << g.x << " y=" << g.y << " width=" << g.width
            << " height=" << g.height << " xoffset=" << (blank ? 0 : g.left - pad)
            << " yoffset=" << (blank ? 0 : base - g.top - pad) << " xadvance=" << g.advance << " page=0 chnl=15\n";
    }
    // pair kerning from the font's legacy table, where it has one
    std::vector<std::string> kernings;
    // Pairs are collected first because their count has to be written ahead of them. Those that
    // round to 0 pixels are dropped, as they would change nothing.
    if (FT_HAS_KERNING(face)) {
        for (const Glyph& a : glyphs)
            for (const Glyph& b : glyphs) {
                FT_Vector k;
                if (FT_Get_Kerning(face, FT_Get_Char_Index(face, a.code), FT_Get_Char_Index(face, b.code),
                                   FT_KERNING_DEFAULT, &k) == 0 &&
                    round26(k.x) != 0)
                    kernings.push_back("kerning first=" + std::to_string(static_cast<int>(a.code)) +
                                       " second=" + std::to_string(static_cast<int>(b.code)) +
                                       " amount=" + std::to_string(round26(k.x)));
            }
    }
    fnt << "kernings count=" << kernings.size() << '\n';
    for (const auto& k : kernings) fnt << k << '\n';
    set.listed("fonts/font.fnt", Kind::Font);
    // The face goes before the library that it was opened from.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

}  // namespace assetgen
