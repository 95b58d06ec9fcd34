/*
 * Draws each entry that has a thumbnail into one tall PNG, in fixed-size cells under a heading per
 * folder. A first pass groups and sorts the entries and adds up the height, because the canvas
 * must be sized before anything is drawn; a second pass walks the same groups and paints. Both
 * passes must count headings and rows alike, or the drawing no longer fits the canvas.
 */
#include "ContactSheet.h"

#include "Draw.h"
#include "Text.h"

#include <algorithm>
#include <map>

namespace assetgen {

namespace {

constexpr int cellW = 150, cellH = 160, columns = 12, headerH = 34, margin = 10;

void checkerboard(cairo_t* cr, double x, double y, double w, double h) {
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    // The last square may overhang: a width of 20 takes three squares, 24 pixels, and the clip
    // trims them to 20.
    cairo_clip(cr);
    for (int j = 0; j * 8 < h; ++j)
        for (int i = 0; i * 8 < w; ++i) {
            setColor(cr, ((i + j) % 2) ? rgb(0x9a9a9a) : rgb(0x6a6a6a));
            cairo_rectangle(cr, x + i * 8, y + j * 8, 8, 8);
            cairo_fill(cr);
        }
    cairo_restore(cr);
}

}  // namespace

void writeContactSheet(AssetSet& set) {
    std::map<std::string, std::vector<const Entry*>> folders;
    for (const auto& e : set.entries()) {
        if (!e.thumbnail) continue;
        // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the folder is empty and
        // the whole path becomes the name.
        const auto slash = e.path.rfind('/');
        folders[e.path.substr(0, slash + 1)].push_back(&e);
    }
    int height = margin;
    for (auto& [folder, list] : folders) {
        std::sort(list.begin(), list.end(), [](const Entry* a, const Entry* b) { return a->path < b->path; });
        // Rounds up to whole rows: 13 pictures give (13 + 11) / 12 = 2 rows, 320 pixels plus the
        // heading.
        height += headerH + static_cast<int>((list.size() + columns - 1) / columns) * cellH;
    }
    height += margin;
    Canvas sheet(columns * cellW + 2 * margin, height);
    cairo_t* cr = sheet.cr();
    setColor(cr, rgb(0x202024));
    cairo_paint(cr);
    TextStyle head;
    head.size = 20;
    head.fill = rgb(palette::gold);
    TextStyle label;
    label.face = Face::Sans;
    label.size = 11;
    label.fill = rgb(0xe8e8e8);
    label.maxWidth = cellW - 8;
    double y = margin;
    for (const auto& [folder, list] : folders) {
        drawText(cr, folder, sheet.width() / 2.0, y + headerH / 2.0, head);
        y += headerH;
        for (size_t i = 0; i < list.size(); ++i) {
            const Entry& e = *list[i];
            const double x = margin + (i % columns) * cellW, cy = y + (i / columns) * cellH;
            const int tw = cairo_image_surface_get_width(e.thumbnail);
            const int th = cairo_image_surface_get_height(e.thumbnail);
            // Centres the picture in a band 124 pixels high that starts 4 below the cell top,
            // which keeps it clear of the captions at 136 and 150 as long as it is no taller.
            const double tx = x + (cellW - tw) / 2.0, ty = cy + 4 + (124 - th) / 2.0;
            checkerboard(cr, tx, ty, tw, th);
            cairo_set_source_surface(cr, e.thumbnail, tx, ty);
            cairo_paint(cr);
            const std::string name = e.path.substr(e.path.rfind('/') + 1);
            drawText(cr, name, x + cellW / 2.0, cy + 136, label);
            TextStyle dims = label;
            dims.fill = rgb(0x9a9aa8);
            drawText(cr, std::to_string(e.width) + "x" + std::to_string(e.height), x + cellW / 2.0, cy + 150, dims);
        }
        y += static_cast<double>((list.size() + columns - 1) / columns) * cellH;
    }
    std::string error;
    if (!sheet.writePng(set.file("contact-sheet.png").string(), error)) set.fail(error);
}

}  // namespace assetgen
