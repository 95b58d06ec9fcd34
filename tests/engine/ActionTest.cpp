/*
 * Runs engine actions on nodes in a fixture scene and checks, frame by frame, where they leave the
 * node. A test attaches an action, steps time with frames(), then reads position, rotation,
 * visibility or the count of running actions. Expected values follow from 60 frames to the second,
 * so a frame count stands for an exact time. The later tests cover callbacks that stop or remove
 * their own node, and nodes that are off the scene.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/action/Actions.h"

namespace {

using namespace engine;
using enginetest::EngineFixture;

class Actions : public EngineFixture {
 protected:
  // The scene's child list keeps the node alive after the local Ptr goes, so the raw pointer holds
  // only while the node stays a child.
  Node* addNode() {
    auto node = Node::create();
    scene()->addChild(node);
    return node.get();
  }
};

// Frames counted from the frame after runAction: a 1 s action at 60 fps is
// done after exactly 60 frames.
TEST_F(Actions, ActionsFinishOnTheirLastFrame) {
  struct Case {
    const char* name;
    std::function<Ptr<Action>()> make;
    // Duration times 60: 0.5 s + 0.25 s gives 45, three passes of 0.1 s give 18.
    int framesToFinish;
    // Must still be false one frame before the end. The Spawn case therefore checks both parts:
    // scale is 2 from frame 12, but rotation reaches 90 only on frame 30.
    std::function<bool(Node*)> atEnd;
  };
  const Case cases[] = {
      {"MoveTo 1 s", [] { return MoveTo::create(1.0f, Vec2(120, 0)); }, 60,
       [](Node* n) { return n->getPositionX() == 120; }},
      {"Sequence 0.5 + 0.25 s",
       [] { return Sequence::create(MoveBy::create(0.5f, Vec2(10, 0)), MoveBy::create(0.25f, Vec2(0, 10))); }, 45,
       [](Node* n) { return n->getPosition() == Vec2(10, 10); }},
      {"Spawn takes the longest", [] { return Spawn::create(ScaleTo::create(0.2f, 2), RotateBy::create(0.5f, 90)); },
       30, [](Node* n) { return n->getScale() == 2 && n->getRotation() == 90; }},
      {"Repeat 3 × 0.1 s", [] { return Repeat::create(RotateBy::create(0.1f, 10), 3); }, 18,
       [](Node* n) { return std::abs(n->getRotation() - 30) < 1e-3; }},
      {"DelayTime then Hide", [] { return Sequence::create(DelayTime::create(1.0f), Hide::create()); }, 60,
       [](Node* n) { return !n->isVisible(); }},
      {"FadeOut 0.3 s", [] { return FadeOut::create(0.3f); }, 18, [](Node* n) { return n->getOpacity() == 0; }},
      {"EaseBackOut ends on target", [] { return EaseBackOut::create(MoveTo::create(0.5f, Vec2(50, 50))); }, 30,
       [](Node* n) { return n->getPosition() == Vec2(50, 50); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Node* node = addNode();
    node->runAction(c.make());
    frames(c.framesToFinish - 1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    EXPECT_FALSE(c.atEnd(node));
    frames(1);
    EXPECT_TRUE(c.atEnd(node));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
  }
}

TEST_F(Actions, MoveToIsLinearInBetween) {
  Node* node = addNode();
  node->runAction(MoveTo::create(1.0f, Vec2(600, 0)));
  // 15 frames are 0.25 s, a quarter of the way to 600.
  frames(15);
  EXPECT_NEAR(node->getPositionX(), 150, 1e-2);
}

TEST_F(Actions, RepeatForeverCarriesSpareTimeIntoTheNextPass) {
  Node* node = addNode();
  node->runAction(RepeatForever::create(Sequence::create(RotateBy::create(1.0f, 360), RotateBy::create(1.0f, -360))));
  frames(30);
  EXPECT_NEAR(node->getRotation(), 180, 1e-2);
  // Frame 90 is 1.5 s, halfway through the turn back: 360 - 180. Frame 240 below ends the second 2
  // s pass, at 0.
  frames(60);
  EXPECT_NEAR(node->getRotation(), 180, 1e-2);
  frames(150);
  EXPECT_NEAR(node->getRotation(), 0, 1e-2);
  EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

TEST_F(Actions, CallFuncInsideSequenceRunsOnceAtItsTime) {
  Node* node = addNode();
  int calls = 0;
  node->runAction(
      Sequence::create(DelayTime::create(0.5f), CallFunc::create([&] { ++calls; }), DelayTime::create(0.5f)));
  frames(29);
  EXPECT_EQ(calls, 0);
  frames(1);
  EXPECT_EQ(calls, 1);
  // Runs on to frame 90, past the sequence's end at frame 60, to show the callback does not fire
  // again.
  frames(60);
  EXPECT_EQ(calls, 1);
}

TEST_F(Actions, RemoveSelfAndStopAllActionsFromACallback) {
  Node* node = addNode();
  // Holds a reference so the node outlives RemoveSelf and can still be read below.
  Ptr<Node> watch(node);
  node->runAction(Sequence::create(DelayTime::create(0.1f), RemoveSelf::create()));
  node->runAction(RepeatForever::create(RotateBy::create(1, 90)));
  frames(6);
  EXPECT_EQ(node->getParent(), nullptr);
  EXPECT_EQ(node->getNumberOfRunningActions(), 0u);

  Node* other = addNode();
  other->runAction(
      Sequence::create(CallFunc::create([other] { other->stopAllActions(); }), MoveBy::create(1, Vec2(100, 0))));
  frames(60);
  EXPECT_EQ(other->getPositionX(), 0);

  // The same from deep inside: nothing after the CallFunc runs, not even in the same frame.
  Node* nested = addNode();
  nested->runAction(RepeatForever::create(Sequence::create(
      Spawn::create(CallFunc::create([nested] { nested->stopAllActions(); }), MoveBy::create(1, Vec2(0, 50))),
      MoveBy::create(1, Vec2(100, 0)))));
  frames(60);
  EXPECT_EQ(nested->getPosition(), Vec2::ZERO);
  EXPECT_EQ(nested->getNumberOfRunningActions(), 0u);
}

TEST_F(Actions, ActionsPauseWhileTheNodeIsOffTheScene) {
  auto node = Node::create();
  node->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
  // No time is used up off the scene, so the 30 frames after addChild cover just the first half of
  // the 60 units.
  frames(30);
  EXPECT_EQ(node->getPositionX(), 0);
  scene()->addChild(node);
  frames(30);
  EXPECT_NEAR(node->getPositionX(), 30, 1e-3);
}

TEST_F(Actions, BlinkRestoresVisibility) {
  Node* node = addNode();
  node->runAction(Blink::create(1.0f, 4));
  int hiddenFrames = 0;
  for (int i = 0; i < 60; ++i) {
    frames(1);
    if (!node->isVisible()) ++hiddenFrames;
  }
  EXPECT_GT(hiddenFrames, 20);
  EXPECT_TRUE(node->isVisible());
}

}  // namespace
