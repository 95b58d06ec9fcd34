/*
 * Turns UTF-8 bytes into code points in one pass, taking the sequence length from each lead byte.
 */
#include "engine/core/Utf8.h"

namespace engine {

std::vector<uint32_t> decodeUtf8(std::string_view text) {
  std::vector<uint32_t> out;
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int extra = lead < 0x80             ? 0
                      : (lead & 0xE0) == 0xC0 ? 1
                      : (lead & 0xF0) == 0xE0 ? 2
                      : (lead & 0xF8) == 0xF0 ? 3
                                              : -1;
    const auto more = static_cast<size_t>(extra);
    uint32_t cp = extra <= 0 ? lead : lead & (0x3Fu >> extra);
    // For an extra of -1, more has wrapped to a huge value; testing extra first keeps it unused.
    bool ok = extra >= 0 && i + more < text.size();
    for (size_t k = 1; ok && k <= more; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      ok = (next & 0xC0) == 0x80;
      // The bytes C3 A9 give 0x03 << 6 | 0x29, which is 0xE9.
      cp = cp << 6 | (next & 0x3Fu);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += more + 1;
  }
  return out;
}

}  // namespace engine
