// Scene update (actions and scheduler, no drawing) for 2,000 nodes with one
// running action each, plus a per-frame update on every tenth node. Prints the
// median frame over 600 frames; goal <= 0.5 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/action/Actions.h"
#include "engine/runtime/Director.h"

namespace {

// Gives the scheduler a per-frame callback with almost no work of its own, so the measured cost is
// mainly that of reaching the node.
class Ticking : public engine::Node {
 public:
  void update(float dt) override { elapsed += dt; }
  float elapsed = 0;
};

}  // namespace

int main() {
  using namespace engine;
  constexpr int kNodes = 2000;
  constexpr int kFrames = 600;
  auto* director = Director::getInstance();
  auto scene = Scene::create();
  for (int i = 0; i < kNodes; ++i) {
    auto node = make<Ticking>();
    node->setPosition(static_cast<float>(i % 800), static_cast<float>(i % 1280));
    // Four kinds of action, 500 nodes each. The repeating ones never run out, so the load stays
    // the same over the whole measurement.
    switch (i % 4) {
      case 0: node->runAction(RepeatForever::create(RotateBy::create(1.0f, 360))); break;
      case 1:
        node->runAction(RepeatForever::create(
            Sequence::create(MoveBy::create(0.5f, Vec2(10, 0)), MoveBy::create(0.5f, Vec2(-10, 0)))));
        break;
      case 2:
        node->runAction(RepeatForever::create(Sequence::create(FadeOut::create(0.4f), FadeIn::create(0.4f))));
        break;
      // Lasts 100 s, while the 601 steps cover only about 10 s of scene time, so these moves are
      // still running at the end.
      default: node->runAction(MoveTo::create(100.0f, Vec2(400, 640))); break;
    }
    // Multiples of ten are even, so the 200 ticking nodes all fall among the rotating and fading
    // ones.
    if (i % 10 == 0) node->scheduleUpdate();
    scene->addChild(node);
  }
  director->runWithScene(scene);
  // An untimed first step, so that entering the scene does not count as a frame.
  director->step(1.0f / 60);

  std::vector<double> ms;
  for (int i = 0; i < kFrames; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    director->step(1.0f / 60);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  // With 600 sorted samples the median is entry 300 and p95 is entry 570, leaving 29 slower frames
  // above it.
  std::printf("scene update: %d nodes with an action each: median %.3f ms, p95 %.3f ms per frame  (goal <= 0.5 ms)\n",
              kNodes, ms[ms.size() / 2], ms[ms.size() * 95 / 100]);
  director->reset();
  return 0;
}
