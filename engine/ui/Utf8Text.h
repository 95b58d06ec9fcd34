#pragma once
// UTF-8 helpers for text that the player types: counting and cutting by
// characters (code points), never inside one, and mending broken input.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine::utf8 {

// Valid UTF-8 with every malformed sequence (a bad lead byte with the
// continuation bytes after it, a run of stray continuation bytes, truncated,
// overlong, surrogate or out-of-range forms) replaced by one U+FFFD.
// `replaced` (optional) counts the replacements.
std::string sanitize(std::string_view text, size_t* replaced = nullptr);
// Characters in valid UTF-8.
size_t length(std::string_view validText);
// The first `characters` characters of valid UTF-8.
std::string_view prefix(std::string_view validText, size_t characters);
// Removes the last character of valid UTF-8 (nothing when empty).
void popBack(std::string& validText);

}  // namespace engine::utf8
