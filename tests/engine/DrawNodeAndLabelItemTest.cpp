/*
 * Checks drawn shapes by reading pixels back from a headless frame, and label menu items by
 * sending touches through the event dispatcher. The shapes go into one node, and single pixels
 * inside, outside and on the edge of them are compared after each draw. The label item must act as
 * a button does: it grows while held, fires on release and ignores touches when disabled.
 */
#include <gtest/gtest.h>

#include <limits>

#include "EngineFixture.h"
#include "HeadlessFrame.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Label.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItemLabel.h"

namespace {

using namespace engine;
using enginetest::EngineFixture;

class Shapes : public EngineFixture {};

TEST_F(Shapes, FilledOutlinedAndTranslucentShapesDrawWhereTheySay) {
  enginetest::HeadlessFrame frame;
  ASSERT_TRUE(frame.ok());
  auto node = DrawNode::create();
  node->drawSolidRect(Vec2(10, 10), Vec2(50, 50), Color4B(255, 0, 0, 255));
  node->drawDot(Vec2(100, 30), 15, Color4B(0, 255, 0, 255));
  // Outline only: the inside stays clear.
  node->drawPolygon({{200, 10}, {260, 10}, {260, 70}, {200, 70}}, Color4B(0, 0, 0, 0), 4, Color4B(0, 0, 255, 255));
  // A translucent thick segment is evenly translucent, ends included.
  node->drawSegment(Vec2(300, 40), Vec2(400, 40), 10, Color4B(255, 255, 255, 128));
  // Degenerate shapes are ignored.
  node->drawDot(Vec2(0, 0), -3, Color4B(255, 255, 255, 255));
  // Two points enclose no area, so this is dropped like the negative radius above and the NaN end
  // below.
  node->drawSolidPoly({{1, 1}, {2, 2}}, Color4B(255, 255, 255, 255));
  node->drawSegment(Vec2(std::numeric_limits<float>::quiet_NaN(), 0), Vec2(1, 1), 3, Color4B(255, 255, 255, 255));
  scene()->addChild(node);
  frame.draw();
  EXPECT_EQ(frame.at(30, 30), 0xff0000u);
  EXPECT_EQ(frame.at(60, 30), 0u);
  EXPECT_EQ(frame.at(100, 30), 0x00ff00u);
  // The dot reaches from its centre at y = 30 to y = 45, so 48 is just outside.
  EXPECT_EQ(frame.at(100, 48), 0u);
  // x = 201 falls on the 4-wide outline along the edge at 200, while 230 is the middle of the
  // square.
  EXPECT_EQ(frame.at(201, 40), 0x0000ffu);
  EXPECT_EQ(frame.at(230, 40), 0u);
  const uint32_t middle = frame.at(350, 40);
  EXPECT_NE(middle, 0u);
  // x = 302 is where a round end and the body would overlap. A value equal to the middle shows
  // that no part was blended twice.
  EXPECT_EQ(frame.at(302, 40), middle);
  EXPECT_EQ(frame.at(405, 40), middle) << "the round end is part of the same shape";
  // Fading the node fades its shapes.
  node->setOpacity(0);
  frame.draw();
  EXPECT_EQ(frame.at(30, 30), 0u);
  node->clear();
  EXPECT_EQ(node->shapeCount(), 0u);
}

TEST_F(Shapes, LabelItemsFollowTheImageItemRules) {
  int taps = 0;
  auto item = MenuItemLabel::create(Label::createWithSystemFont("Login", "Arial Bold", 30), [&](Ref*) { ++taps; });
  item->setPosition(400, 300);
  auto menu = Menu::create(item);
  menu->setPosition(0, 0);
  scene()->addChild(menu);
  // An item of no width could not be hit, and the touches below would prove nothing.
  ASSERT_GT(item->getContentSize().width, 0);
  auto* input = director()->getEventDispatcher();

  input->touchBegan(Vec2(400, 300));
  // The touch is held for ten frames so that the growth to the selected scale can finish. Release
  // must restore the scale at once, as no frame runs before that check.
  frames(10);
  EXPECT_TRUE(item->isSelected());
  EXPECT_FLOAT_EQ(item->getLabel()->getScale(), MenuItemLabel::kSelectedScale);
  input->touchEnded(Vec2(400, 300));
  EXPECT_EQ(taps, 1);
  EXPECT_FLOAT_EQ(item->getLabel()->getScale(), 1.0f);

  item->setEnabled(false);
  EXPECT_EQ(item->getLabel()->getColor(), item->getDisabledColor());
  input->touchBegan(Vec2(400, 300));
  input->touchEnded(Vec2(400, 300));
  // Still 1: the disabled item let the whole touch pass without a call.
  EXPECT_EQ(taps, 1);
  item->setEnabled(true);
  EXPECT_EQ(item->getLabel()->getColor(), Color3B::WHITE);

  item->setString("Logout");
  EXPECT_EQ(item->getString(), "Logout");
  // An item without a label is empty and harmless.
  auto bare = MenuItemLabel::create(static_cast<Node*>(nullptr));
  EXPECT_EQ(bare->getContentSize(), Size::ZERO);
  bare->selected();
  bare->setString("x");
  EXPECT_EQ(bare->getString(), "");
}

}  // namespace
