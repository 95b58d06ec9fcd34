/*
 * Checks when scene changes take effect and what nodes give back when they leave. A push, pop or
 * replacement is a request that the next frame carries out, so the tests step a frame before they
 * look at the running scene. The endless action in each counting scene tells two ways out apart: a
 * covered scene keeps it, a cleaned-up scene has none.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/action/Actions.h"
#include "engine/scene/Layer.h"

namespace {

using namespace engine;

// A scene that counts its enter and exit calls and runs an endless action.
class CountingScene : public Scene {
 public:
  bool init() override {
    if (!Scene::init()) return false;
    auto spinner = Node::create();
    spinner->runAction(RepeatForever::create(RotateBy::create(1, 360)));
    // The plain pointer stays valid because the scene holds the spinner as a child.
    spinner_ = spinner.get();
    addChild(spinner);
    return true;
  }
  void onEnter() override {
    Scene::onEnter();
    ++enters;
  }
  void onExit() override {
    Scene::onExit();
    ++exits;
  }
  size_t actions() const { return spinner_->getNumberOfRunningActions(); }
  int enters = 0, exits = 0;

 private:
  Node* spinner_ = nullptr;
};

class Scenes : public enginetest::EngineFixture {
 protected:
  static Ptr<CountingScene> scene() { return createNode<CountingScene>(); }
};

TEST_F(Scenes, PushPopAndReplaceTakeEffectOnTheNextFrame) {
  auto a = scene(), b = scene(), c = scene();
  director()->replaceScene(a);
  frames(1);
  director()->pushScene(b);
  EXPECT_EQ(director()->getRunningScene(), a.get());
  frames(1);
  EXPECT_EQ(director()->getRunningScene(), b.get());
  EXPECT_EQ(a->exits, 1);
  EXPECT_EQ(a->actions(), 1u);  // pushed under, not cleaned up
  // The stack is a, b here. Replacing swaps only the top, giving a, c, so the later pop uncovers
  // a.
  director()->replaceScene(c);
  frames(1);
  EXPECT_EQ(b->exits, 1);
  EXPECT_EQ(b->actions(), 0u);
  director()->popScene();
  frames(1);
  EXPECT_EQ(director()->getRunningScene(), a.get());
  // Entered once when it first ran and again when the pop uncovered it.
  EXPECT_EQ(a->enters, 2);
  EXPECT_EQ(c->actions(), 0u);
  EXPECT_EQ(director()->getSceneCount(), 1u);
  // Popping the last scene leaves nothing to run, and isEnding() tells so at once, without a
  // frame.
  director()->popScene();
  EXPECT_TRUE(director()->isEnding());
}

TEST_F(Scenes, ScenesDroppedBeforeTheyRanAreCleanedUp) {
  auto a = scene(), pushed = scene(), middle = scene(), top = scene();
  director()->replaceScene(a);
  frames(1);
  // Both requests fall in one frame, so this scene never enters. Its action began in init() and
  // must be cleaned up all the same.
  director()->pushScene(pushed);
  director()->popScene();
  frames(1);
  EXPECT_EQ(director()->getRunningScene(), a.get());
  EXPECT_EQ(pushed->enters, 0);
  EXPECT_EQ(pushed->actions(), 0u);

  director()->pushScene(middle);
  frames(1);
  director()->pushScene(top);
  frames(1);
  // The middle scene is covered and not running, yet it must lose its action along with the top
  // one.
  director()->popToRootScene();
  frames(1);
  EXPECT_EQ(director()->getRunningScene(), a.get());
  EXPECT_EQ(middle->actions(), 0u);
  EXPECT_EQ(top->actions(), 0u);
  EXPECT_EQ(a->actions(), 1u);
  EXPECT_EQ(director()->getSceneCount(), 1u);
}

}  // namespace

namespace {

TEST_F(Scenes, NodesLeavingReleaseTheirActionsListenersAndTimers) {
  auto* actions = director()->getActionManager();
  auto* input = director()->getEventDispatcher();
  auto* timers = director()->getScheduler();
  // The listeners and timers that exist already are counted first, so the checks measure only what
  // the layer adds.
  const size_t listenersBefore = input->listenerCount(), timersBefore = timers->timerCount();
  {
    auto layer = Layer::create();
    layer->setTouchEnabled(true);
    layer->runAction(RepeatForever::create(RotateBy::create(1, 90)));
    layer->schedule([](float) {}, 0.5f, "tick");
    director()->getRunningScene()->addChild(layer);
    frames(2);
    EXPECT_EQ(actions->targetCount(), 1u);
    EXPECT_EQ(input->listenerCount(), listenersBefore + 1);
    EXPECT_EQ(timers->timerCount(), timersBefore + 1);
    layer->removeFromParent();
  }
  frames(1);
  EXPECT_EQ(actions->targetCount(), 0u);
  EXPECT_EQ(input->listenerCount(), listenersBefore);
  EXPECT_EQ(timers->timerCount(), timersBefore);
}

}  // namespace
