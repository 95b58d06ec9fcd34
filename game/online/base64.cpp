/*
 * Encoding packs three bytes into a 24-bit group and cuts it into four 6-bit indexes into one
 * alphabet string. Decoding reverses this through a 256-entry table derived from the same string,
 * so the two directions cannot disagree. Both handle a short final group after the full ones.
 */
#include "game/online/base64.h"

#include <array>

const std::string base64::base64_chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

namespace {

constexpr int kNotInAlphabet = -1;

std::array<int, 256> makeDecodeTable() {
  std::array<int, 256> table{};
  table.fill(kNotInAlphabet);
  // The cast keeps a character's index in 0..255 where plain char is signed.
  for (size_t i = 0; i < base64::base64_chars.size(); ++i)
    table[static_cast<unsigned char>(base64::base64_chars[i])] = static_cast<int>(i);
  return table;
}

}  // namespace

std::string base64::base64_encode(const unsigned char* bytes, uint32_t length) {
  std::string out;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((static_cast<size_t>(length) + 2) / 3 * 4);
  uint32_t i = 0;
  for (; i + 3 <= length; i += 3) {
    uint32_t group = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) out += base64_chars[(group >> shift) & 0x3f];
  }
  uint32_t left = length - i;
  if (left > 0) {
    uint32_t group = uint32_t{bytes[i]} << 16;
    if (left == 2) group |= uint32_t{bytes[i + 1]} << 8;
    out += base64_chars[(group >> 18) & 0x3f];
    out += base64_chars[(group >> 12) & 0x3f];
    out += left == 2 ? base64_chars[(group >> 6) & 0x3f] : '=';
    out += '=';
  }
  return out;
}

std::string base64::base64_decode(std::string_view text) {
  // Built once, on the first call, then shared by later calls.
  static const std::array<int, 256> table = makeDecodeTable();
  std::string out;
  out.reserve(text.size() / 4 * 3 + 2);
  uint32_t group = 0;
  int count = 0;
  for (char c : text) {
    int value = table[static_cast<unsigned char>(c)];
    if (value == kNotInAlphabet) break;  // "=" is outside the alphabet too
    group = (group << 6) | static_cast<uint32_t>(value);
    if (++count == 4) {
      out += static_cast<char>((group >> 16) & 0xff);
      out += static_cast<char>((group >> 8) & 0xff);
      out += static_cast<char>(group & 0xff);
      group = 0;
      count = 0;
    }
  }
  // Two characters carry 12 bits, one byte plus 4 filler bits: "TQ" is 19 and 16, group 1232, and
  // 1232 >> 4 = 77, "M". Three carry 18 bits, two bytes plus 2 filler bits.
  if (count == 2) {
    out += static_cast<char>((group >> 4) & 0xff);
  } else if (count == 3) {
    out += static_cast<char>((group >> 10) & 0xff);
    out += static_cast<char>((group >> 2) & 0xff);
  }
  return out;
}
