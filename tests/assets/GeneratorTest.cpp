// The committed set is what the generator in this tree makes: a change to the
// drawing code that was not followed by scripts/gen-assets shows up here. Text
// outputs are compared byte for byte; pictures by name and size, since pixel
// values may differ in the last bit between processors' drawing code paths.
#include "AssetFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>

namespace assets_test {
namespace {

TEST(AssetGenerator, MakesTheCommittedManifestFontAndWheelTable) {
#ifndef ORNALY_ASSETGEN
    GTEST_SKIP() << "the asset generator is not built here (cairo missing)";
#else
    const auto out = std::filesystem::temp_directory_path() /
                     ("ornaly-assetgen-" + std::to_string(std::random_device{}()));
    const std::string command = std::string(ORNALY_ASSETGEN) + " '" + out.string() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const char* file : {"manifest.txt", "wheel-segments.txt", "fonts/font.fnt"})
        EXPECT_EQ(readText(out / file), readText(assetsDir() / file)) << file << " differs: run scripts/gen-assets";
    std::filesystem::remove_all(out);
#endif
}

}  // namespace
}  // namespace assets_test
