#pragma once
// Game screens driven through the Director with fixed 1/60 s frames: a private
// data folder and asset folder per test, the Director and the texture cache
// reset around it, and taps given in the screens' own top-left, y-down design
// units. Images a test needs are drawn into the texture cache by name, so no
// artwork has to exist.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/runtime/Director.h"
#include "engine/scene/Scene.h"

namespace gametest {

class ScreenFixture : public ::testing::Test {
 protected:
  ScreenFixture();
  ~ScreenFixture() override;

 public:
  static engine::Director* director() { return engine::Director::getInstance(); }
  // Runs the scene and steps one frame so that it has entered.
  static void run(engine::Scene* scene);
  static void frames(int count);
  // A touch down and up at (x, y) from the top-left, y down.
  static void tap(float x, float y);
  // Registers a plain w × h image under the name.
  static void image(const std::string& name, int width, int height, uint32_t argb = 0xFFFFFFFF);
  // Writes a real file into the test's asset folder (for code that checks files).
  void assetFile(const std::string& name) const;
  // The node's rectangle on screen: top-left origin, y down (as the dump shows it).
  static engine::Rect screenRect(const engine::Node* node);
  static constexpr float kFrame = 1.0f / 60.0f;

 protected:
  const std::string& dataFolder() const { return data_; }
  const std::string& assetFolder() const { return assets_; }

 private:
  std::string data_;
  std::string assets_;
};

}  // namespace gametest
