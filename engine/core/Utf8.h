#pragma once
// UTF-8 decoding for text layout.
#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {

// The code points of the text; each malformed byte becomes U+FFFD.
std::vector<uint32_t> decodeUtf8(std::string_view text);

}  // namespace engine
