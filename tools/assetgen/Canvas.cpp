/*
 * Holds a cairo drawing surface and encodes its finished pixels as PNG or JPEG files through
 * libpng and libjpeg. Callers draw through the context made in the constructor. Both writers then
 * collect the picture with rows(), which uses pixel() to undo cairo's premultiplied alpha.
 * writePng() first asks opaque() whether the alpha channel can be left out. A file that cannot be
 * opened gives false and a message in error.
 */
#include "Canvas.h"

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

namespace assetgen {

// Members are initialised in the order the class declares them, so surface_ must stay declared
// before cr_, which is created from it.
Canvas::Canvas(int width, int height)
    : width_(width),
      height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr_(cairo_create(surface_)) {}

Canvas::~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

void Canvas::pixel(int x, int y, unsigned char rgba[4]) const {
    // Flushing makes cairo finish pending drawing before the memory is read directly.
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    // ARGB32 is a native 32-bit word with alpha in the top byte, so channels are taken by shifts,
    // which do not depend on byte order.
    const uint32_t p = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
    const unsigned a = p >> 24;
    // Divides by alpha with rounding: a stored 64 at alpha 128 gives (64 * 255 + 64) / 128 = 128.
    // Alpha 0 returns 0 and avoids dividing by zero.
    auto straight = [a](unsigned c) { return a ? static_cast<unsigned char>((c * 255 + a / 2) / a) : 0; };
    rgba[0] = straight((p >> 16) & 0xff);
    rgba[1] = straight((p >> 8) & 0xff);
    rgba[2] = straight(p & 0xff);
    rgba[3] = static_cast<unsigned char>(a);
}

bool Canvas::opaque() const {
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    for (int y = 0; y < height_; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < width_; ++x)
            if ((row[x] >> 24) != 0xff) return false;
    }
    return true;
}

namespace {

// Lets unique_ptr close the file on each return path. It is not called for a null pointer, so a
// failed fopen is fine.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Rows of straight RGB or RGBA bytes, as both writers want them.
std::vector<std::vector<unsigned char>> rows(const Canvas& canvas, int channels) {
    std::vector<std::vector<unsigned char>> out(canvas.height());
    unsigned char px[4];
    for (int y = 0; y < canvas.height(); ++y) {
        out[y].resize(static_cast<size_t>(canvas.width()) * channels);
        for (int x = 0; x < canvas.width(); ++x) {
            canvas.pixel(x, y, px);
            // With three channels alpha is simply dropped; the colour is not blended with any
            // background. channels must not exceed 4, the size of px.
            for (int c = 0; c < channels; ++c) out[y][x * channels + c] = px[c];
        }
    }
    return out;
}

}  // namespace

bool Canvas::writePng(const std::string& path, std::string& error) const {
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = "libpng could not start";
        return false;
    }
    const int channels = opaque() ? 3 : 4;
    auto data = rows(*this, channels);
    std::vector<png_bytep> pointers;
    for (auto& r : data) pointers.push_back(r.data());
    // libpng reports errors by jumping back here. The row buffers are built before this point, so
    // the jump does not skip their construction or destruction.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "libpng failed on " + path;
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, width_, height_, 8, channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool Canvas::writeJpeg(const std::string& path, int quality, std::string& error) const {
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    // JPEG has no alpha, so three channels are requested, matching input_components below.
    auto data = rows(*this, 3);
    jpeg_compress_struct jpeg{};
    jpeg_error_mgr err{};
    jpeg.err = jpeg_std_error(&err);
    jpeg_create_compress(&jpeg);
    jpeg_stdio_dest(&jpeg, file.get());
    jpeg.image_width = static_cast<JDIMENSION>(width_);
    jpeg.image_height = static_cast<JDIMENSION>(height_);
    jpeg.input_components = 3;
    jpeg.in_color_space = JCS_RGB;
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, quality, TRUE);
    // Makes libjpeg compute Huffman tables for this picture, which costs an extra pass and gives a
    // smaller file.
    jpeg.optimize_coding = TRUE;
    jpeg_start_compress(&jpeg, TRUE);
    for (auto& r : data) {
        JSAMPROW row = r.data();
        jpeg_write_scanlines(&jpeg, &row, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    return true;
}

}  // namespace assetgen
