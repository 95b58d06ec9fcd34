#pragma once
// Reading the committed asset set: the manifest, PNG pictures and plain files.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace assets_test {

std::filesystem::path assetsDir();

struct ManifestEntry {
    std::string name, path, kind;
    int width = 0, height = 0;  // 0 when not a picture
};
// Lines of assets/manifest.txt; fails the calling test (ADD_FAILURE) on a malformed line.
std::vector<ManifestEntry> readManifest();

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // straight RGBA, row after row
    const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};
std::optional<Picture> readPng(const std::filesystem::path& file);

std::string readText(const std::filesystem::path& file);
std::vector<uint8_t> readBytes(const std::filesystem::path& file);

}  // namespace assets_test
