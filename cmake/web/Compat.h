#pragma once
// Included first in every file of the browser build: what Emscripten 3.1.6's
// C and C++ libraries lack of what the desktop's GCC 12 and glibc 2.36 offer.
#include <stdint.h>

#ifdef __cplusplus
#include <version>
#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
extern "C" {
#endif

// Random words from the browser's cryptographic generator (BrowserCompat.cpp).
uint32_t arc4random(void);

#ifdef __cplusplus
}
#endif
