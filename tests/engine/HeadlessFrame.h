#pragma once
// Draws the running scene with the software renderer into an 800 × 1280
// image, as the headless game does, and reads pixels back by design point.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "engine/backend/RenderTarget.h"
#include "engine/runtime/Director.h"

namespace enginetest {

class HeadlessFrame {
 public:
  HeadlessFrame() : target_(engine::HeadlessTarget::create(engine::Director::getInstance()->getVisibleSize())) {}
  bool ok() const { return target_ != nullptr; }

  // Draws one frame cleared to `clear`.
  void draw(engine::Color3B clear = engine::Color3B::BLACK) {
    auto* director = engine::Director::getInstance();
    director->setClearColor(clear);
    director->setRenderContext(&target_->context());
    director->drawScene();
    director->setRenderContext(nullptr);
    SDL_RenderFlush(target_->context().renderer());
  }

  // 0xRRGGBB of the pixel whose top-left corner is design point (x, y), y up.
  uint32_t at(int x, int y) const {
    SDL_Surface* s = target_->surface();
    const int row = s->h - 1 - y;
    const auto* pixels = static_cast<const uint8_t*>(s->pixels);
    const uint32_t argb = *reinterpret_cast<const uint32_t*>(pixels + row * s->pitch + x * 4);
    return argb & 0xffffffu;
  }

  engine::RenderContext& context() { return target_->context(); }

 private:
  std::unique_ptr<engine::HeadlessTarget> target_;
};

}  // namespace enginetest
