/*
 * Checks that a nine-slice panel stretches its edges and centre but not its corners. A generated
 * image gives the corners, edges and centre distinct colours; the panel is drawn into a headless
 * frame and single pixels are read back to see which piece covers them. Pixels are addressed with
 * y up and compared without alpha, and 0 means nothing was drawn there. The last test needs no
 * drawing and looks at how insets and sizes are corrected.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "HeadlessFrame.h"
#include "engine/ui/Scale9Sprite.h"

namespace {

using namespace engine;
using enginetest::EngineFixture;

// None of these colours is 0, so a drawn pixel cannot be mistaken for the empty background.
constexpr uint32_t kTopLeft = 0xff0000, kTopRight = 0xffff00, kBottomLeft = 0xff00ff, kBottomRight = 0x00ffff;
constexpr uint32_t kEdge = 0x00ff00, kCentre = 0x0000ff;

// 30 × 30: 10-pixel corners in four colours, green edges, a blue centre.
Ptr<Texture2D> panelImage() {
  std::vector<uint32_t> pixels(900);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 30; ++x) {
      // Whole-number division sorts pixels into thirds: 0 to 9 give 0, 10 to 19 give 1, 20 to 29
      // give 2. Row 0 is the top of the image.
      const int col = x / 10, row = y / 10;
      uint32_t c = kEdge;
      if (col == 1 && row == 1) c = kCentre;
      if (row == 0 && col == 0) c = kTopLeft;
      if (row == 0 && col == 2) c = kTopRight;
      if (row == 2 && col == 0) c = kBottomLeft;
      if (row == 2 && col == 2) c = kBottomRight;
      // Full alpha, so the colours reach the frame unblended and can be compared exactly.
      pixels[static_cast<size_t>(y * 30 + x)] = 0xff000000u | c;
    }
  }
  return Texture2D::createWithPixels(30, 30, pixels, "test/panel.png");
}

class NineSlice : public EngineFixture {};

TEST_F(NineSlice, CornersKeepTheirSizeAtAnyPreferredSize) {
  enginetest::HeadlessFrame frame;
  ASSERT_TRUE(frame.ok());
  struct Case {
    int w, h;
  };
  // The natural size, both directions stretched, mostly one direction, and a width of 21 that
  // leaves a single column between the corners.
  for (const Case c : {Case{30, 30}, Case{200, 100}, Case{400, 60}, Case{21, 300}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    auto panel = Scale9Sprite::create();
    panel->setTexture(panelImage());
    panel->setPreferredSize(Size(static_cast<float>(c.w), static_cast<float>(c.h)));
    panel->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    panel->setPosition(100, 100);
    scene()->addChild(panel);
    frame.draw();
    // These are the last pixels inside the panel, hence the - 1: a width of 200 starting at 100
    // ends at 299.
    const int l = 100, b = 100, r = 100 + c.w - 1, t = 100 + c.h - 1;
    // Each corner is exactly 10 × 10; just inside it the edge (or centre) begins.
    for (int d = 0; d < 10; ++d) {
      EXPECT_EQ(frame.at(l + d, t - d), kTopLeft);
      EXPECT_EQ(frame.at(r - d, t - d), kTopRight);
      EXPECT_EQ(frame.at(l + d, b + d), kBottomLeft);
      EXPECT_EQ(frame.at(r - d, b + d), kBottomRight);
    }
    // At a width of 20 the corners would meet and leave no edge to look at.
    if (c.w > 20) {
      EXPECT_EQ(frame.at(l + 10, t), kEdge);
      EXPECT_EQ(frame.at(r - 10, b), kEdge);
    }
    if (c.w > 20 && c.h > 20) {
      EXPECT_EQ(frame.at(l + c.w / 2, b + c.h / 2), kCentre);
    }
    EXPECT_EQ(frame.at(l - 1, b), 0u) << "nothing drawn outside the preferred size";
    EXPECT_EQ(frame.at(r + 1, t), 0u);
    // Leaves the scene empty so that the next size is drawn alone.
    scene()->removeAllChildren();
  }
}

TEST_F(NineSlice, SizesBelowTwoCornersShrinkTheCornersEvenly) {
  enginetest::HeadlessFrame frame;
  ASSERT_TRUE(frame.ok());
  auto panel = Scale9Sprite::create();
  panel->setTexture(panelImage());
  // Two 10-pixel corners need 20, so at 12 each shrinks to 6: the left ones cover x 100 to 105,
  // the right ones 106 to 111, and 112 is already outside.
  panel->setPreferredSize(Size(12, 12));
  panel->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
  panel->setPosition(100, 100);
  scene()->addChild(panel);
  frame.draw();
  EXPECT_EQ(frame.at(100, 111), kTopLeft);
  EXPECT_EQ(frame.at(105, 106), kTopLeft);
  EXPECT_EQ(frame.at(106, 106), kTopRight);
  EXPECT_EQ(frame.at(111, 100), kBottomRight);
  EXPECT_EQ(frame.at(112, 100), 0u);
}

// Pieces whose shared edges fall between pixels must still meet: a gap would
// show the clear colour as a seam across the panel.
TEST_F(NineSlice, FractionalPlacementLeavesNoSeamBetweenPieces) {
  enginetest::HeadlessFrame frame;
  ASSERT_TRUE(frame.ok());
  // With 0.3 the panel starts at x 100.9 and is 137.7 wide, ending at 238.6. The scan from 103 to
  // 234 stays clear of the partly covered rim for all three offsets. It stops at the first gap, as
  // a seam would otherwise report a long run of pixels.
  for (const float offset : {0.3f, 0.5f, 0.7f}) {
    SCOPED_TRACE(offset);
    auto panel = Scale9Sprite::create();
    panel->setTexture(panelImage());
    panel->setPreferredSize(Size(137.4f + offset, 91.6f + offset));
    panel->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    panel->setPosition(100.6f + offset, 200.2f + offset);
    scene()->addChild(panel);
    frame.draw();
    // Every pixel well inside the panel is drawn by one of its nine pieces.
    for (int x = 103; x < 235; ++x)
      for (int y = 203; y < 289; ++y) ASSERT_NE(frame.at(x, y), 0u) << "seam at " << x << "," << y;
    scene()->removeAllChildren();
  }
}

TEST_F(NineSlice, InsetsAreClampedAndSizesSanitised) {
  auto panel = Scale9Sprite::create();
  panel->setTexture(panelImage());
  // With no insets set, the centre is the middle third of the 30 × 30 image.
  EXPECT_EQ(panel->getCapInsets(), Rect(10, 10, 10, 10));
  // The rectangle describes the centre piece. It starts at (5, 6) and would reach past the image,
  // so nothing remains for the right and bottom insets and they become 0, not negative.
  panel->setCapInsets(Rect(5, 6, 100, 100));
  EXPECT_EQ(panel->getInsetLeft(), 5);
  EXPECT_EQ(panel->getInsetTop(), 6);
  EXPECT_EQ(panel->getInsetRight(), 0);
  EXPECT_EQ(panel->getInsetBottom(), 0);
  panel->setInsetLeft(-4);
  EXPECT_EQ(panel->getInsetLeft(), 0);
  // NaN compares false with everything and can slip through a simple range check, so it is tried
  // along with a negative size.
  panel->setPreferredSize(Size(-10, std::numeric_limits<float>::quiet_NaN()));
  EXPECT_EQ(panel->getPreferredSize(), Size::ZERO);
  // A missing image is an empty panel.
  auto missing = Scale9Sprite::create("no/such/panel.png");
  EXPECT_EQ(missing->getOriginalSize(), Size::ZERO);
}

}  // namespace
