#pragma once
#include <SDL.h>

#include <cstdint>

namespace bench {

// Waits until the renderer has really drawn (a GL renderer queues work).
inline void finishDrawing(SDL_Renderer* renderer) {
  SDL_RenderFlush(renderer);
  uint32_t pixel = 0;
  const SDL_Rect one{0, 0, 1, 1};
  SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
}

}  // namespace bench
