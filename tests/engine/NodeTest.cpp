/*
 * Checks where nodes end up on screen, how a parent orders and finds its children, when nodes
 * count as running, and what a sprite does without its image. The transform and tree tests build
 * free-standing nodes and need no fixture. The last two use the engine fixture, whose scene is
 * running. World coordinates have y pointing up, and positive rotation turns clockwise in degrees.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/core/Log.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"

namespace {

using namespace engine;
using enginetest::EngineFixture;

// Compares within a thousandth, because the transforms work in floats and rotation does not give
// exact results.
void expectNear(Vec2 actual, Vec2 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3) << "x";
  EXPECT_NEAR(actual.y, expected.y, 1e-3) << "y";
}

Ptr<Node> box(float w, float h, Vec2 anchor) {
  auto node = Node::create();
  node->setContentSize(Size(w, h));
  node->setAnchorPoint(anchor);
  return node;
}

// The anchor is a fraction of the size and lands on the position. For 100 × 40 with a centre
// anchor that is (50, 20), so the local origin falls at (50, 80), or at (100 - 2·50, 100 - 2·20) =
// (0, 60) when doubled. In the last case (100, 20) lies 50 right of the anchor, and a clockwise
// quarter turn puts it 50 below, at (100, 50).
TEST(NodeTransform, AnchorScaleAndClockwiseRotation) {
  struct Case {
    const char* name;
    Vec2 anchor;
    float scale, rotation;
    Vec2 local, expectedWorld;
  };
  const Case cases[] = {
      {"anchor centre", {0.5f, 0.5f}, 1, 0, {0, 0}, {50, 80}},
      {"anchor bottom-left", {0, 0}, 1, 0, {0, 0}, {100, 100}},
      {"scaled about anchor", {0.5f, 0.5f}, 2, 0, {0, 0}, {0, 60}},
      {"quarter turn clockwise", {0.5f, 0.5f}, 1, 90, {100, 20}, {100, 50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto node = box(100, 40, c.anchor);
    node->setPosition(100, 100);
    node->setScale(c.scale);
    node->setRotation(c.rotation);
    expectNear(node->convertToWorldSpace(c.local), c.expectedWorld);
    // The way back must be the exact inverse, scale and rotation included.
    expectNear(node->convertToNodeSpace(c.expectedWorld), c.local);
  }
}

TEST(NodeTransform, NestedParentsAndBoundingBoxes) {
  auto parent = box(200, 200, Vec2::ANCHOR_BOTTOM_LEFT);
  parent->setPosition(300, 400);
  parent->setScale(0.5f);
  auto child = box(40, 20, Vec2::ANCHOR_MIDDLE);
  child->setPosition(100, 100);
  parent->addChild(child);
  // (20, 10) is the child's centre and so sits at (100, 100) in the parent; halved and moved by
  // (300, 400) it becomes (350, 450).
  expectNear(child->convertToWorldSpace(Vec2(20, 10)), Vec2(350, 450));
  // The world box includes the parent's scale: 40 × 20 becomes 20 × 10 around (350, 450), from x
  // 340 to 360, which leaves 361 just outside.
  const Rect box = child->getWorldBoundingBox();
  EXPECT_NEAR(box.origin.x, 340, 1e-3);
  EXPECT_NEAR(box.origin.y, 445, 1e-3);
  EXPECT_NEAR(box.size.width, 20, 1e-3);
  EXPECT_TRUE(box.containsPoint(Vec2(350, 450)));
  EXPECT_FALSE(box.containsPoint(Vec2(361, 450)));
  // The plain bounding box is in the parent's units, so the parent's scale does not enter into it.
  EXPECT_EQ(child->getBoundingBox(), Rect(80, 90, 40, 20));
}

TEST(NodeTransform, LayersPlaceTheirBottomLeftCornerAndScaleAboutTheCentre) {
  auto layer = Layer::create();
  layer->setContentSize(Size(400, 200));
  layer->setPosition(200, 540);
  expectNear(layer->convertToWorldSpace(Vec2::ZERO), Vec2(200, 540));
  layer->setScale(0.5f);
  // The centre stays put; the corner moves towards it.
  expectNear(layer->convertToWorldSpace(Vec2(200, 100)), Vec2(400, 640));
  // The centre is at (400, 640) and half the scaled size is (100, 50), which gives (300, 590).
  expectNear(layer->convertToWorldSpace(Vec2::ZERO), Vec2(300, 590));
}

TEST(NodeTree, ZOrderTiesKeepInsertionOrderAndTagsFindChildren) {
  auto parent = Node::create();
  std::vector<Node*> added;
  const int zs[] = {1, 0, 1, -1, 0};
  for (int i = 0; i < 5; ++i) {
    auto child = Node::create();
    parent->addChild(child, zs[i], 100 + i);
    // The local Ptr ends with each pass; the parent's hold on the child keeps this raw pointer
    // usable until the child is removed.
    added.push_back(child.get());
  }
  parent->sortAllChildren();
  std::vector<int> order;
  for (const auto& c : parent->getChildren()) order.push_back(c->getTag());
  // z -1 comes first (103), then the two at 0 (101, 104), then the two at 1 (100, 102), with
  // equals in the order they were added.
  EXPECT_EQ(order, (std::vector<int>{103, 101, 104, 100, 102}));
  EXPECT_EQ(parent->getChildByTag(102), added[2]);
  EXPECT_EQ(parent->getChildByTag(999), nullptr);
  added[2]->removeFromParent();
  EXPECT_EQ(parent->getChildByTag(102), nullptr);
  EXPECT_EQ(parent->getChildrenCount(), 4u);
}

TEST_F(EngineFixture, EnterAndExitFollowTheRunningScene) {
  auto parent = Node::create();
  auto child = Node::create();
  parent->addChild(child);
  EXPECT_FALSE(child->isRunning());
  // Attaching the parent to a running scene starts its whole subtree, so the child changes state
  // without being touched itself.
  scene()->addChild(parent);
  EXPECT_TRUE(child->isRunning());
  parent->removeFromParent();
  EXPECT_FALSE(child->isRunning());
}

TEST_F(EngineFixture, MissingImageGivesAnEmptySpriteAndOneLogLine) {
  int lines = 0;
  auto previous = setLogSink([&](LogLevel, std::string_view, std::string_view text) {
    // Counts just the lines that name the file, so unrelated log output cannot upset the result.
    if (text.find("no-such-image.png") != std::string_view::npos) ++lines;
  });
  auto a = Sprite::create("no-such-image.png");
  auto b = Sprite::create("no-such-image.png");
  // The sink writes to a local variable, so the previous one has to be back before the test
  // returns.
  setLogSink(previous);
  EXPECT_EQ(a->getContentSize(), Size::ZERO);
  EXPECT_EQ(a->getTexture(), nullptr);
  // The second request for the same missing image is silent, which keeps a sprite created over and
  // over from flooding the log.
  EXPECT_EQ(lines, 1);
}

}  // namespace
