#pragma once
// Standard base64 (RFC 4648 section 4) with "=" padding and no line breaks.
#include <cstdint>
#include <string>
#include <string_view>

class base64 {
 public:
  static const std::string base64_chars;

  static std::string base64_encode(const unsigned char* bytes, uint32_t length);
  // Reads up to the first "=" or the first character outside the alphabet and
  // ignores the rest; a final group of two or three characters still yields
  // its bytes, a single left-over character yields nothing.
  static std::string base64_decode(std::string_view text);
};
