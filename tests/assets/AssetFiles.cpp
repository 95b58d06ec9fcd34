/*
 * Finds and loads asset files for the tests, all under the assets folder of the source tree named
 * by ORNALY_SOURCE_DIR. Text and bytes share one binary read, so line endings arrive as stored,
 * and a file that cannot be opened comes back empty. Pictures go through libpng and give nullopt
 * on failure.
 */
#include "AssetFiles.h"

#include <gtest/gtest.h>
#include <png.h>

#include <fstream>
#include <sstream>

namespace assets_test {

std::filesystem::path assetsDir() { return std::filesystem::path(ORNALY_SOURCE_DIR) / "assets"; }

std::vector<ManifestEntry> readManifest() {
    std::vector<ManifestEntry> out;
    std::istringstream lines(readText(assetsDir() / "manifest.txt"));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        ManifestEntry e;
        std::string size;
        if (!std::getline(fields, e.name, '\t') || !std::getline(fields, e.path, '\t') ||
            !std::getline(fields, e.kind, '\t') || !std::getline(fields, size)) {
            ADD_FAILURE() << "malformed manifest line: " << line;
            continue;
        }
        // "64x32" gives width 64 and height 32, while "-" leaves both at 0. A malformed size fails
        // the test, yet the entry is still added.
        if (size != "-" && std::sscanf(size.c_str(), "%dx%d", &e.width, &e.height) != 2)
            ADD_FAILURE() << "malformed size in manifest line: " << line;
        out.push_back(e);
    }
    return out;
}

std::optional<Picture> readPng(const std::filesystem::path& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return std::nullopt;
    // Set between the two libpng calls so the finish call converts any PNG to four 8-bit channels
    // per pixel.
    image.format = PNG_FORMAT_RGBA;
    Picture p;
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    p.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, p.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return p;
}

std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<uint8_t> readBytes(const std::filesystem::path& file) {
    const std::string s = readText(file);
    return {s.begin(), s.end()};
}

}  // namespace assets_test
