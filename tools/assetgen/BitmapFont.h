#pragma once
#include "AssetSet.h"

namespace assetgen {

// "fonts/font.fnt" (AngelCode BMFont text format) and its page "fonts/font.png":
// printable ASCII in bold gold with a dark outline, rendered with FreeType.
void writeBitmapFont(AssetSet& set);

}  // namespace assetgen
