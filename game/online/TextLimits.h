#pragma once
// The longest player texts the server takes, in UTF-8 bytes (its name_max,
// city_max and country_max). The game cuts a longer text to fit before it is
// stored or sent, on a character boundary, so a name in Cyrillic or with
// emoji is shortened instead of refused.
#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t kNameBytes = 20;
inline constexpr std::size_t kCityBytes = 16;
inline constexpr std::size_t kCountryBytes = 16;

// The longest prefix of text of at most maxBytes bytes that does not end
// inside a character.
std::string utf8Prefix(std::string_view text, std::size_t maxBytes);
