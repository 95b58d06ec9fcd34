/*
 * Converts text between UTF-8 and UTF-16 one code point at a time and builds the JNI string calls
 * on those two conversions. Outgoing text passes through utf8ToUtf16 into a new Java string;
 * incoming text is borrowed from the VM as UTF-16 units, converted by utf16ToUtf8 and released
 * again. Nothing is kept between calls, so the only requirement is a JNIEnv that belongs to the
 * calling thread.
 */
#include "game/host/jni/JniText.h"

namespace hostbridge {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point starting at text[i] and advances i; malformed or
// overlong sequences and surrogate code points give U+FFFD for one byte.
char32_t decodeUtf8(std::string_view text, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  // Leads 0x80 to 0xC1 give 0: they are continuation bytes, or could only begin an overlong
  // two-byte form.
  int length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  if (length == 0 || i + length > text.size()) {
    ++i;
    return kReplacement;
  }
  // Keeps the lead's payload bits: for length 3 the mask is 0x0F, so E2 82 AC starts as 2, becomes
  // 0x82 and ends as 0x20AC.
  char32_t code = lead & (0xFF >> (length + 1));
  for (int k = 1; k < length; ++k) {
    unsigned char next = byte(i + k);
    // Only the lead is skipped, so the byte that broke the sequence is decoded in its own right:
    // E2 41 42 gives U+FFFD, then "AB".
    if ((next & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    code = (code << 6) | (next & 0x3F);
  }
  // Indexed by length, the smallest code that needs that many bytes: E0 80 80 decodes to 0, below
  // 0x800, and is refused as overlong.
  static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kMinimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += length;
  return code;
}

void appendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

std::u16string utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // Enough for the whole result: a UTF-8 sequence never yields more UTF-16 units than it has
  // bytes.
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t code = decodeUtf8(utf8, i);
    if (code >= 0x10000) {
      // U+1F600 leaves 0xF600, which splits into 0x3D and 0x200 and gives the pair D83D DE00.
      code -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (code >> 10));
      out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
  }
  return out;
}

std::string utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t unit = utf16[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      appendUtf8(out, kReplacement);  // a lone surrogate
    } else {
      appendUtf8(out, unit);
    }
  }
  return out;
}

jstring newJavaString(JNIEnv* env, std::string_view utf8) {
  std::u16string utf16 = utf8ToUtf16(utf8);
  static_assert(sizeof(jchar) == sizeof(char16_t));
  jstring text = env->NewString(reinterpret_cast<const jchar*>(utf16.data()), static_cast<jsize>(utf16.size()));
  // The exception must be cleared here, because few JNI calls are allowed while one is pending.
  if (!text || env->ExceptionCheck()) {
    env->ExceptionClear();
    return nullptr;
  }
  return text;
}

std::string toText(JNIEnv* env, jstring text) {
  if (!text) return {};
  jsize length = env->GetStringLength(text);
  const jchar* chars = env->GetStringChars(text, nullptr);
  if (!chars) {
    env->ExceptionClear();
    return {};
  }
  // The units carry no guaranteed terminator, so the length bounds the view, and the text is
  // copied out before the units are released.
  std::string out = utf16ToUtf8(
      std::u16string_view(reinterpret_cast<const char16_t*>(chars), static_cast<size_t>(length)));
  env->ReleaseStringChars(text, chars);
  return out;
}

// The caller's reference is dead after this, which keeps long native loops from filling the local
// reference table.
std::string takeText(JNIEnv* env, jstring text) {
  std::string out = toText(env, text);
  if (text) env->DeleteLocalRef(text);
  return out;
}

}  // namespace hostbridge
