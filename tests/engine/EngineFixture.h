#pragma once
// A running scene for engine tests: the Director is reset around each test
// and a plain Scene is made the running one, so nodes added to it get
// onEnter and their actions and timers step with Director::step.
#include <gtest/gtest.h>

#include "engine/runtime/Director.h"
#include "engine/scene/Scene.h"

namespace enginetest {

class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    director()->reset();
    scene_ = engine::Scene::create();
    director()->runWithScene(scene_);
    director()->step(kFrame);
  }
  void TearDown() override { director()->reset(); }

  static engine::Director* director() { return engine::Director::getInstance(); }
  engine::Scene* scene() const { return scene_.get(); }
  static void frames(int count) {
    for (int i = 0; i < count; ++i) director()->step(kFrame);
  }

  static constexpr float kFrame = 1.0f / 60.0f;

 private:
  engine::Ptr<engine::Scene> scene_;
};

}  // namespace enginetest
