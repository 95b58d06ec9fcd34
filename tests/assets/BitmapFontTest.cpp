// fonts/font.fnt describes every printable character on its page, with glyphs
// sitting on the baseline the way the label code places them.
#include "AssetFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace assets_test {
namespace {

// Splits a line into key=value pairs at whitespace, so a value must not contain spaces. The tag
// and tokens without '=' are dropped, and surrounding quotes are removed: file="a.png" gives file
// -> a.png.
std::map<std::string, std::string> fields(const std::string& line) {
    std::map<std::string, std::string> out;
    std::istringstream in(line);
    std::string token;
    in >> token;  // the line's tag
    while (in >> token) {
        const auto eq = token.find('=');
        if (eq == std::string::npos) continue;
        std::string value = token.substr(eq + 1);
        if (!value.empty() && value.front() == '"') value = value.substr(1, value.size() - 2);
        out[token.substr(0, eq)] = value;
    }
    return out;
}

// Field order matters: readFont fills this by position. x and y locate the box on the page, while
// yoffset counts rows down from the top of the text line.
struct Glyph {
    int x, y, width, height, xoffset, yoffset, xadvance;
};

struct Font {
    int lineHeight = 0, base = 0, scaleW = 0, scaleH = 0;
    std::string page;
    std::map<int, Glyph> glyphs;
};

Font readFont() {
    Font f;
    std::istringstream lines(readText(assetsDir() / "fonts/font.fnt"));
    std::string line;
    while (std::getline(lines, line)) {
        auto kv = fields(line);
        // The trailing space in each tag keeps longer tags apart, so a "chars " line is not taken
        // for a "char " one. A missing number makes std::stoi throw on the empty string, which
        // ends the test.
        if (line.rfind("common ", 0) == 0) {
            f.lineHeight = std::stoi(kv["lineHeight"]);
            f.base = std::stoi(kv["base"]);
            f.scaleW = std::stoi(kv["scaleW"]);
            f.scaleH = std::stoi(kv["scaleH"]);
            EXPECT_EQ(kv["pages"], "1");
        } else if (line.rfind("page ", 0) == 0) {
            f.page = kv["file"];
        } else if (line.rfind("char ", 0) == 0) {
            const int id = std::stoi(kv["id"]);
            EXPECT_FALSE(f.glyphs.count(id)) << "character " << id << " listed twice";
            f.glyphs[id] = {std::stoi(kv["x"]),       std::stoi(kv["y"]),       std::stoi(kv["width"]),
                            std::stoi(kv["height"]),  std::stoi(kv["xoffset"]), std::stoi(kv["yoffset"]),
                            std::stoi(kv["xadvance"])};
        }
    }
    return f;
}

TEST(BitmapFont, CoversPrintableAsciiInsideItsPage) {
    const Font f = readFont();
    // A font without a common line keeps its zero defaults and stops here.
    ASSERT_GT(f.lineHeight, 0);
    ASSERT_GT(f.base, 0);
    EXPECT_LE(f.base, f.lineHeight);
    const auto page = readPng(assetsDir() / "fonts" / f.page);
    ASSERT_TRUE(page) << f.page;
    EXPECT_EQ(page->width, f.scaleW);
    EXPECT_EQ(page->height, f.scaleH);
    for (int c = 32; c <= 126; ++c) {
        SCOPED_TRACE(c);
        ASSERT_TRUE(f.glyphs.count(c)) << "missing character";
        const Glyph& g = f.glyphs.at(c);
        EXPECT_GT(g.xadvance, 0);
        // Space needs an advance but no box or ink.
        if (c == ' ') continue;
        ASSERT_GT(g.width, 0);
        // Fatal checks, because Picture::at does no bounds checking and the ink loop would read
        // past the pixels.
        ASSERT_LE(g.x + g.width, page->width);
        ASSERT_LE(g.y + g.height, page->height);
        int inked = 0;
        for (int y = g.y; y < g.y + g.height; ++y)
            for (int x = g.x; x < g.x + g.width; ++x) inked += page->at(x, y)[3] > 128;
        EXPECT_GT(inked, 3) << "blank glyph";
    }
    // no two glyph boxes share page pixels
    for (const auto& [a, ga] : f.glyphs) {
        for (const auto& [b, gb] : f.glyphs) {
            // a >= b leaves each pair to be compared once and never a glyph with itself;
            // zero-width boxes cover no pixels.
            if (a >= b || !ga.width || !gb.width) continue;
            // Strict comparisons let boxes touch: one at x 0 with width 10 and another at x 10 do
            // not overlap.
            EXPECT_FALSE(ga.x < gb.x + gb.width && gb.x < ga.x + ga.width && ga.y < gb.y + gb.height &&
                         gb.y < ga.y + ga.height)
                << a << " and " << b << " overlap";
        }
    }
}

// Lowest row of the glyph that carries ink, in line coordinates (0 = top of line).
int inkBottom(const Font& f, const Picture& page, int c) {
    // Scans upwards from the bottom row and stops at the first pixel with alpha above 128. With y
    // 40, height 20 and yoffset 5, ink in page row 59 gives 5 + 19 = 24. A glyph without ink gives
    // -1, which fails the baseline checks.
    const Glyph& g = f.glyphs.at(c);
    for (int y = g.y + g.height - 1; y >= g.y; --y)
        for (int x = g.x; x < g.x + g.width; ++x)
            if (page.at(x, y)[3] > 128) return g.yoffset + (y - g.y);
    return -1;
}

TEST(BitmapFont, GlyphsSitOnTheBaseline) {
    const Font f = readFont();
    const auto page = readPng(assetsDir() / "fonts" / f.page);
    ASSERT_TRUE(page);
    // flat-bottomed letters and digits end at the baseline (their rim reaches a
    // pixel or two below it); descenders go clearly lower
    for (int c : {'H', 'x', '0', '1', '4', '7', 'E', 'L'}) {
        const int bottom = inkBottom(f, *page, c);
        // With base 30, a bottom row from 29 to 33 passes, and the descenders below must reach at
        // least 35.
        EXPECT_GE(bottom, f.base - 1) << static_cast<char>(c);
        EXPECT_LE(bottom, f.base + 3) << static_cast<char>(c);
    }
    for (int c : {'g', 'p', 'y'}) EXPECT_GT(inkBottom(f, *page, c), f.base + 4) << static_cast<char>(c);
    // capitals and digits share one height
    EXPECT_EQ(f.glyphs.at('H').yoffset, f.glyphs.at('E').yoffset);
    // Digits may start one row above or below the capitals.
    EXPECT_NEAR(f.glyphs.at('0').yoffset, f.glyphs.at('H').yoffset, 1);
}

}  // namespace
}  // namespace assets_test
