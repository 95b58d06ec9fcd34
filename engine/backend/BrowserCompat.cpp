// arc4random for the browser build (declared in cmake/web/Compat.h): words
// from getentropy, which Emscripten answers with crypto.getRandomValues,
// drawn 64 words at a time.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

extern "C" uint32_t arc4random(void) {
  static uint32_t pool[64];
  static size_t left = 0;
  if (left == 0) {
    if (getentropy(pool, sizeof pool) != 0) std::abort();  // no generator: nothing safe to fall back to
    left = sizeof pool / sizeof pool[0];
  }
  return pool[--left];
}
