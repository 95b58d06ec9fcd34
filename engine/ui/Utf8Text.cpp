/*
 * Checks, repairs and cuts UTF-8 by looking at byte patterns. sanitize() relies on
 * validSequenceAt() to accept or refuse each sequence; length(), prefix() and popBack() check
 * nothing and merely tell continuation bytes from the rest, so their input must already be valid.
 */
#include "engine/ui/Utf8Text.h"

namespace engine::utf8 {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the valid sequence starting at text[i], or 0 when it is malformed.
size_t validSequenceAt(std::string_view text, size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) return 1;
  size_t n;
  char32_t cp, min;
  if ((c & 0xE0) == 0xC0) {
    n = 2, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if (!isContinuation(b)) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // min is the smallest code point that needs n bytes, which rules out overlong forms: C0 80
  // decodes to 0, below 0x80. E2 82 AC decodes to 0x20AC and passes.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

std::string sanitize(std::string_view text, size_t* replaced) {
  std::string out;
  // Only a first estimate: one bad byte becomes three, so the result can grow beyond it.
  out.reserve(text.size());
  size_t count = 0;
  for (size_t i = 0; i < text.size();) {
    if (const size_t n = validSequenceAt(text, i)) {
      out.append(text.substr(i, n));
      i += n;
      continue;
    }
    // One replacement for the lead byte and the continuation bytes that follow it.
    out.append(kReplacement);
    ++count;
    // For E2 82 41 the lead byte and 82 yield one replacement, and 41 is then kept as a letter.
    ++i;
    while (i < text.size() && isContinuation(static_cast<unsigned char>(text[i])) && !validSequenceAt(text, i)) ++i;
  }
  if (replaced) *replaced = count;
  return out;
}

size_t length(std::string_view validText) {
  size_t count = 0;
  for (char c : validText)
    if (!isContinuation(static_cast<unsigned char>(c))) ++count;
  return count;
}

std::string_view prefix(std::string_view validText, size_t characters) {
  size_t seen = 0;
  for (size_t i = 0; i < validText.size(); ++i) {
    if (isContinuation(static_cast<unsigned char>(validText[i]))) continue;
    // Cuts where the next character starts, so the last one kept has all its bytes.
    if (seen == characters) return validText.substr(0, i);
    ++seen;
  }
  return validText;
}

void popBack(std::string& validText) {
  while (!validText.empty()) {
    const auto c = static_cast<unsigned char>(validText.back());
    validText.pop_back();
    if (!isContinuation(c)) return;
  }
}

}  // namespace engine::utf8
