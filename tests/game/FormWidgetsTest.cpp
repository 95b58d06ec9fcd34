// The online screens' form widgets in each screen's style.
#include <gtest/gtest.h>

#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "game/ui/FormWidgets.h"
#include "tests/game/ShellFixture.h"

namespace {

using engine::Rect;

// Checks the widgets that the login, support and leaderboard screens share, by building them on a
// bare screen and reading the nodes back. A FormStyle picks images, sizes and colours, and
// FormWidgets adds the nodes to the screen it was given. The screen is also the delegate of its
// entry boxes, so typed text comes back to it. Draw order is the shared state to watch: buttons,
// panels and captions on the screen take their z-order from the screen's nextZ counter, while
// entry boxes and nodes put under another parent take it from a child count.
class FormScreen : public GraphicsBase, public engine::EditBoxDelegate {
 public:
  bool init() override { return initBase(); }
  void editBoxTextChanged(engine::EditBox* /*box*/, const std::string& text) override { changes.push_back(text); }
  // Each reported text in order, so a test sees both how often the screen was told and what it was
  // told.
  std::vector<std::string> changes;
};

class FormWidgetsTest : public shelltest::ShellFixture {
 protected:
  FormWidgetsTest() {
    // The picture sizes matter: unscaled caption centres expected below follow from them, such as
    // 160 / 2 = 80 across.
    for (const char* name : {"leaderboard/button1.png", "leaderboard/buttonfocus1.png",
                             "leaderboard/buttondisabled1.png", "leaderboard/button3.png"})
      image(name, 160, 85);
    image("leaderboard/button4.png", 150, 69);
    image("leaderboard/buttonfocus4.png", 150, 69);
    image("leaderboard/editbox1.png", 375, 55);
    image("leaderboard/supportedit.png", 385, 125);
    image("leaderboard/bg.png", 90, 90);
    screen_ = engine::createNode<FormScreen>();
    scene_->addChild(screen_);
  }

  // Gives "" for a state without a sprite or texture, so a missing image shows up as a failed
  // comparison and not as a crash.
  static std::string imageOf(engine::Node* state) {
    auto* sprite = dynamic_cast<engine::Sprite*>(state);
    return sprite && sprite->getTexture() ? sprite->getTexture()->getName() : "";
  }
  // Relies on the caption being the last child of the screen; the list must not be empty. Null
  // when the last child is not a label.
  static engine::Label* lastChildLabel(GraphicsBase* screen) {
    return dynamic_cast<engine::Label*>(screen->getChildren().back().get());
  }

  // Shares ownership with the scene, so the screen can be used directly for the whole test.
  engine::Ptr<FormScreen> screen_;
};

// Compares edges and sizes within a hundredth of a unit, which absorbs float rounding from
// stretching and conversion.
void expectRect(const Rect& actual, const Rect& expected) {
  EXPECT_NEAR(actual.origin.x, expected.origin.x, 0.01f);
  EXPECT_NEAR(actual.origin.y, expected.origin.y, 0.01f);
  EXPECT_NEAR(actual.size.width, expected.size.width, 0.01f);
  EXPECT_NEAR(actual.size.height, expected.size.height, 0.01f);
}

// Chooses the call under test: Small is addLabelButton, Large is addLabelButton1 with a size, Wide
// is addLabelButton2.
enum class Kind { Small, Large, Wide };

TEST_F(FormWidgetsTest, LabelButtonsTakeEachScreensImagesCaptionBoxCentreAndSize) {
  struct Case {
    const char* screen;
    FormStyle style;
    Kind kind;
    const char *normal, *pressed, *disabled;
    float boxW, boxH, centreX, centreY, size;
  };
  // Top left corner handed to every button. The table gives caption centres as offsets from it:
  // the 150 x 69 login picture has its centre at 75 and 34, with the half unit of 34.5 dropped.
  const float x = 100, y = 200;
  const Case cases[] = {
      {"login small", FormStyle::loginDialog(), Kind::Small, "leaderboard/button4.png", "leaderboard/buttonfocus4.png",
       "leaderboard/buttonfocus4.png", 150, 69, x + 75, y + 34, 17.5f},
      {"support large", FormStyle::supportScene(), Kind::Large, "leaderboard/button3.png", "leaderboard/button1.png",
       "leaderboard/button3.png", 195, 104, x + 82, y + 41.6f, 28},
      {"support small", FormStyle::supportScene(), Kind::Small, "leaderboard/button1.png",
       "leaderboard/buttonfocus1.png", "leaderboard/buttondisabled1.png", 195, 104, x + 82, y + 41.6f, 28},
      {"leaderboard large 200x80", FormStyle::leaderboardScene(), Kind::Large, "leaderboard/button3.png",
       "leaderboard/button1.png", "leaderboard/button3.png", 200, 120, x + 100, y + 40, 31.5f},
      {"leaderboard small", FormStyle::leaderboardScene(), Kind::Small, "leaderboard/button1.png",
       "leaderboard/buttonfocus1.png", "leaderboard/buttondisabled1.png", 160, 85, x + 80, y + 42, 31.5f},
      {"leaderboard wide", FormStyle::leaderboardScene(), Kind::Wide, "leaderboard/button1.png",
       "leaderboard/buttonfocus1.png", "leaderboard/buttondisabled1.png", 220, 85, x + 73, y + 42, 31.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    FormWidgets form(*screen_, c.style);
    EXPECT_FLOAT_EQ(form.captionSize(), c.size);
    // The screen is shared by all the cases and keeps their nodes, so counts and z-order are
    // compared with values taken just before the call.
    const uint32_t z = screen_->nextZ;
    const size_t children = screen_->getChildrenCount();
    int taps = 0;
    auto tapped = [&](engine::Ref*) { ++taps; };
    std::vector<engine::Node*> labels;
    // Only the large button is given a size. The leaderboard centres its caption by it, 200 / 2 =
    // 100 and 80 / 2 = 40, while the support screen expects 82 and 41.6 for the same 200 x 80.
    engine::MenuItemImage* button = c.kind == Kind::Large
                                        ? form.addLabelButton1(x, y, 200, 80, tapped, "Go", 77, &labels)
                                    : c.kind == Kind::Wide ? form.addLabelButton2(x, y, tapped, "Go", 77, &labels)
                                                           : form.addLabelButton(x, y, tapped, "Go", 77, &labels);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(imageOf(button->getNormalImage()), c.normal);
    EXPECT_EQ(imageOf(button->getSelectedImage()), c.pressed);
    EXPECT_EQ(imageOf(button->getDisabledImage()), c.disabled);
    EXPECT_NE(button->getTag(), 77);  // the tag argument is ignored
    // The wide button is the small picture stretched sideways only: 160 * 1.5 = 240 units across
    // at an unchanged height.
    EXPECT_FLOAT_EQ(button->getScaleX(), c.kind == Kind::Wide ? 1.5f : 1.0f);
    EXPECT_FLOAT_EQ(button->getScaleY(), 1.0f);

    // Two new children: the button's menu at nextZ, then the caption above it.
    ASSERT_EQ(screen_->getChildrenCount(), children + 2);
    EXPECT_EQ(screen_->nextZ, z + 2);
    EXPECT_EQ(button->getParent()->getLocalZOrder(), static_cast<int>(z));
    engine::Label* caption = lastChildLabel(screen_.get());
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->getLocalZOrder(), static_cast<int>(z + 1));
    EXPECT_EQ(caption->getString(), "Go");
    EXPECT_EQ(caption->getFontName(), "Arial Bold");
    EXPECT_FLOAT_EQ(caption->getFontSize(), c.size);
    EXPECT_EQ(caption->getDimensions(), engine::Size(c.boxW, c.boxH));
    EXPECT_EQ(caption->getHorizontalAlignment(), engine::TextHAlignment::CENTER);
    EXPECT_EQ(caption->getVerticalAlignment(), engine::TextVAlignment::CENTER);
    EXPECT_EQ(caption->getTextColor(), engine::Color4B(0, 0, 0, 255));
    EXPECT_EQ(caption->getPosition(), screen_->labelPosition(c.centreX, c.centreY));
    // The list starts empty for each case, so it must end up holding this caption and nothing
    // else.
    EXPECT_EQ(labels, std::vector<engine::Node*>{caption});
    // The leaderboard keeps the caption of its small and wide buttons.
    const bool remembered = c.style.remembersLastCaption && c.kind != Kind::Large;
    // A large button in a style that remembers captions enters neither branch: nothing is promised
    // about the remembered caption there.
    if (remembered) {
      EXPECT_EQ(form.lastButtonCaption(), caption);
    } else if (!c.style.remembersLastCaption) {
      EXPECT_EQ(form.lastButtonCaption(), nullptr);
    }
  }
}

TEST_F(FormWidgetsTest, AnEmptyCaptionStillMakesAWorkingButtonWhoseCaptionOutlivesItsHiding) {
  FormWidgets form(*screen_, FormStyle::loginDialog());
  int taps = 0;
  std::vector<engine::Node*> labels;
  engine::MenuItemImage* button = form.addLabelButton(
      300, 400, [&](engine::Ref*) { ++taps; }, "", 0, &labels);
  // An empty text must still produce a caption node, as callers get their handle on it through
  // this list.
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(dynamic_cast<engine::Label*>(labels[0])->getString(), "");
  // The middle of the 150 x 69 login button.
  tap(300 + 75, 400 + 34);
  EXPECT_EQ(taps, 1);

  // The caption is a child of the screen, not of the button, so hiding the button leaves it
  // showing. Whoever hides a button has to hide the caption from the list as well.
  button->setVisible(false);
  EXPECT_TRUE(labels[0]->isVisible());
  labels[0]->setVisible(false);
  EXPECT_FALSE(labels[0]->isVisible());
}

// The label an entry box shows its placeholder with.
engine::Label* placeholderLabel(engine::EditBox* box) {
  // Finds the label by its text, so the box needs a placeholder that no other label in it shows.
  // Null when nothing matches.
  for (const auto& child : box->getChildren())
    if (auto* label = dynamic_cast<engine::Label*>(child.get()); label && label->getString() == box->getPlaceHolder())
      return label;
  return nullptr;
}

TEST_F(FormWidgetsTest, EntryBoxesAreCentredInNodeUnitsWithTheirScreensSizeAndColours) {
  // The support screen leaves the placeholder colour alone, so the expected value is read from a
  // bare box. The "p" gives the lookup a text to match.
  auto plainBox = engine::EditBox::create(engine::Size(10, 10), "");
  plainBox->setPlaceHolder("p");
  const engine::Color4B boxDefault = placeholderLabel(plainBox.get())->getTextColor();
  struct Case {
    const char* screen;
    FormStyle style;
    bool support;
    float w, h;
    engine::Color4B placeholder;
    engine::EditBox::InputMode mode;
  };
  // Expected size in node units for each screen. The support box is twice its 385 x 125 picture,
  // which makes 770 x 250.
  const Case cases[] = {
      {"login", FormStyle::loginDialog(), false, 375, 55, {0, 0, 0, 255}, engine::EditBox::InputMode::SINGLE_LINE},
      {"leaderboard",
       FormStyle::leaderboardScene(),
       false,
       570,
       103,
       {255, 255, 255, 255},
       engine::EditBox::InputMode::SINGLE_LINE},
      {"support", FormStyle::supportScene(), true, 770, 250, boxDefault, engine::EditBox::InputMode::ANY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    FormWidgets form(*screen_, c.style);
    // Taken before the box is added, because its z-order is worked out from the number of children
    // already there.
    const size_t children = screen_->getChildrenCount();
    const uint32_t z = screen_->nextZ;
    engine::EditBox* box = c.support ? form.addEditControlSupport(400, 660, "Your name", 23.9f, 12)
                                     : form.addEditControl(400, 660, "Your name", 23.9f, 12);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getContentSize(), engine::Size(c.w, c.h));
    // Node point (400, 660): its centre is 620 units below the top edge.
    const Rect onScreen = screenRect(box);
    // Entry boxes are placed by their centre with y counted upwards, unlike the buttons: on a
    // screen 1280 high, 1280 - 660 = 620 from the top.
    EXPECT_FLOAT_EQ(onScreen.getMidX(), 400);
    EXPECT_FLOAT_EQ(onScreen.getMidY(), 620);
    // One more than the earlier child count. The nextZ counter is neither used nor moved, so a box
    // does not shift the order of widgets added later.
    EXPECT_EQ(box->getLocalZOrder(), static_cast<int>(children) + 1);
    EXPECT_EQ(screen_->nextZ, z);
    EXPECT_EQ(box->getPlaceHolder(), "Your name");
    ASSERT_NE(placeholderLabel(box), nullptr);
    EXPECT_EQ(placeholderLabel(box)->getTextColor(), c.placeholder);
    // The size is cut to a whole number, not rounded: 23.9 becomes 23.
    EXPECT_EQ(placeholderLabel(box)->getFontSize(), 23.0f);
    EXPECT_EQ(box->getMaxLength(), 12);
    EXPECT_EQ(box->getReturnType(), engine::EditBox::KeyboardReturnType::DONE);
    EXPECT_EQ(box->getInputFlag(), engine::EditBox::InputFlag::INITIAL_CAPS_SENTENCE);
    EXPECT_EQ(box->getInputMode(), c.mode);
    // This link is what makes typing arrive in the screen's list of changes.
    EXPECT_EQ(box->getDelegate(), static_cast<engine::EditBoxDelegate*>(screen_.get()));
  }
}

TEST_F(FormWidgetsTest, TypingStopsAtTheMaximumLengthAndTheScreenHearsIt) {
  FormWidgets form(*screen_, FormStyle::leaderboardScene());
  engine::EditBox* box = form.addEditControl(400, 660, "Name", 30, 5);
  box->openKeyboard();
  // Eight characters against a limit of five. The screen hears of it once and with the text
  // already cut, never with the overlong one.
  box->insertText("abcdefgh");
  EXPECT_EQ(box->getText(), "abcde");
  EXPECT_EQ(screen_->changes, std::vector<std::string>{"abcde"});
}

TEST_F(FormWidgetsTest, APasswordBoxIsMaskedAndKeepsWhatIsTypedExactly) {
  FormWidgets form(*screen_, FormStyle::loginDialog());
  engine::EditBox* box = form.addPasswordControl(400, 660, "Password", 17.5f, 20);
  EXPECT_EQ(box->getInputFlag(), engine::EditBox::InputFlag::PASSWORD);
  box->openKeyboard();
  box->insertText("sEcret pass");
  EXPECT_EQ(box->getText(), "sEcret pass");
  // Masking touches only what is drawn; the stored text keeps its capitals and its space.
  EXPECT_EQ(box->displayText().find("sEcret"), std::string::npos);

  engine::EditBox* plain = form.addEditControl(400, 560, "User", 17.5f, 20);
  // An ordinary entry box can be turned into a password box after it was made.
  FormWidgets::makePassword(plain);
  EXPECT_TRUE(plain->isPassword());
}

TEST_F(FormWidgetsTest, PanelsAreStretchedFromTheirTopLeftOntoTheScreenOrAParent) {
  FormWidgets form(*screen_, FormStyle::supportScene());
  const uint32_t z = screen_->nextZ;
  engine::Scale9Sprite* panel = form.addScaleGraphics(50, 100, 300, 200, "leaderboard/bg.png");
  EXPECT_EQ(panel->getContentSize(), engine::Size(300, 200));
  // The position given is the top left corner in screen units, and the picture of 90 x 90 is
  // stretched to the full 300 x 200.
  expectRect(screenRect(panel), Rect(50, 100, 300, 200));
  EXPECT_EQ(panel->getLocalZOrder(), static_cast<int>(z));
  EXPECT_EQ(screen_->nextZ, z + 1);

  auto parent = engine::Node::create();
  screen_->addChild(parent.get(), 100);
  // One child in place beforehand, so that the expected z-order of 2 is the child count plus one
  // and not a fixed value.
  parent->addChild(engine::Node::create().get());
  engine::Scale9Sprite* inner = form.addScaleGraphics(0, 0, 90, 40, "leaderboard/bg.png", parent.get());
  EXPECT_EQ(inner->getParent(), parent.get());
  EXPECT_EQ(inner->getLocalZOrder(), 2);
  // Still the value left by the first panel: a panel under its own parent does not use up a place
  // in the screen's order.
  EXPECT_EQ(screen_->nextZ, z + 1);
}

TEST_F(FormWidgetsTest, PlainCaptionsKeepTheirFontAndSizeAndTakeTheirTextsSize) {
  FormWidgets form(*screen_, FormStyle::leaderboardScene());
  const uint32_t z = screen_->nextZ;
  engine::Label* label = form.addLabel1(400, 300, "Top Scores", "Arial Bold", 31);
  EXPECT_EQ(label->getFontName(), "Arial Bold");
  EXPECT_FLOAT_EQ(label->getFontSize(), 31);
  // No fixed box, so the label takes its size from its text, unlike button captions, which are
  // centred in a box.
  EXPECT_EQ(label->getDimensions(), engine::Size::ZERO);
  EXPECT_EQ(label->getHorizontalAlignment(), engine::TextHAlignment::CENTER);
  EXPECT_EQ(label->getVerticalAlignment(), engine::TextVAlignment::TOP);
  EXPECT_EQ(label->getPosition(), screen_->labelPosition(400, 300));
  EXPECT_EQ(label->getLocalZOrder(), static_cast<int>(z));

  auto parent = engine::Node::create();
  screen_->addChild(parent.get(), 100);
  engine::Label* inner = form.addLabel1(10, 10, "x", "Arial Bold", 20, parent.get());
  EXPECT_EQ(inner->getParent(), parent.get());
  // The parent was empty, so the count plus one gives 1.
  EXPECT_EQ(inner->getLocalZOrder(), 1);
}

}  // namespace
