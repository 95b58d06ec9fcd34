#pragma once
#include "AssetSet.h"

namespace assetgen {

// One PNG showing every picture of the set with its name, grouped by folder.
void writeContactSheet(AssetSet& set);

}  // namespace assetgen
