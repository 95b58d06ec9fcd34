#pragma once
// Texts across the bridge. Game texts are UTF-8; they cross as UTF-16 (JNI's
// NewString/GetStringChars) rather than JNI's modified UTF-8, so characters
// outside the basic plane (emoji) survive both ways. Malformed input becomes
// U+FFFD instead of being dropped or crashing.
#include <jni.h>

#include <string>
#include <string_view>

namespace hostbridge {

std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

// A new local reference, or null (with the pending exception cleared) when the
// VM cannot allocate it.
jstring newJavaString(JNIEnv* env, std::string_view utf8);

// A null string gives the empty text.
std::string toText(JNIEnv* env, jstring text);
// toText, then deletes the local reference.
std::string takeText(JNIEnv* env, jstring text);

}  // namespace hostbridge
