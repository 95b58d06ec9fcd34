#pragma once
// A cairo image surface with the two writers the game's files need. PNG and JPEG
// output carry no time stamps or comments, so the same drawing gives the same bytes.
#include <cairo.h>

#include <string>

namespace assetgen {

class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() const { return cr_; }
    cairo_surface_t* surface() const { return surface_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Straight (not premultiplied) RGBA of one pixel, for checks and sampling.
    void pixel(int x, int y, unsigned char rgba[4]) const;
    bool opaque() const;

    // RGB when every pixel is opaque, RGBA otherwise; zlib level 9.
    bool writePng(const std::string& path, std::string& error) const;
    bool writeJpeg(const std::string& path, int quality, std::string& error) const;

private:
    int width_;
    int height_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

}  // namespace assetgen
