#pragma once
#include <filesystem>

namespace assetgen {

// Composes the main screens from a generated asset folder at the positions the
// game's layouts use, with stand-in texts where the game draws its labels, so
// the set can be reviewed as the player will see it. Returns false on failure.
bool writePreviews(const std::filesystem::path& assets, const std::filesystem::path& out);

}  // namespace assetgen
