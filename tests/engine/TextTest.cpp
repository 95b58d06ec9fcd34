/*
 * Checks how names become files, fonts, labels and textures, using real files that each fixture
 * test writes into its own temp folder. FileUtils, TextureCache and the log sink are shared by the
 * whole process, so the fixture points the lookup at its folder before a test and empties the
 * texture cache afterwards. Tests that count log lines swap in their own sink and put the previous
 * one back before checking the results.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "EngineFixture.h"
#include "TempFolder.h"
#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/FontCache.h"
#include "engine/scene/Label.h"
#include "engine/scene/LabelBMFont.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/TextureCache.h"

namespace {

using namespace engine;
using enginetest::TempFolder;

// Points FileUtils at a private asset folder for one test.
class Assets : public ::testing::Test {
 protected:
  void SetUp() override {
    FileUtils::getInstance()->setDefaultResourceRootPath(folder.path().string());
    // Clears search paths that an earlier test set on the shared FileUtils; TearDown leaves them
    // in place.
    FileUtils::getInstance()->setSearchPaths({});
  }
  void TearDown() override {
    // The folder is deleted after TearDown, when the fixture object is destroyed, so the root must
    // stop pointing at it.
    FileUtils::getInstance()->setDefaultResourceRootPath("/nonexistent");
    // Textures are keyed by the name given, so a cached "a.png" would otherwise outlive the folder
    // it was loaded from.
    TextureCache::getInstance()->removeAllTextures();
  }
  // Writes an opaque white image of w by h pixels. The parent folder is created first because
  // IMG_SavePNG does not create directories.
  void writePng(const std::string& name, int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, 0xffffffffu);
    std::filesystem::create_directories(std::filesystem::path(folder.file(name)).parent_path());
    IMG_SavePNG(s, folder.file(name).c_str());
    SDL_FreeSurface(s);
  }
  TempFolder folder;
};

TEST_F(Assets, SearchPathsAreTriedInOrderThenTheRoot) {
  folder.write("gfx/a.png", "gfx");
  folder.write("ads1/a.png", "ads");
  folder.write("b.png", "root");
  TempFolder outside;
  outside.write("c.png", "abs");
  auto* files = FileUtils::getInstance();
  // a.png exists under both ads1 and gfx, and ads1 wins by being listed earlier. c.png exists only
  // in the absolute folder, and b.png in none of the three, which leaves the root.
  files->setSearchPaths({outside.path().string(), "ads1", "gfx"});
  EXPECT_EQ(files->fullPathForFilename("a.png"), folder.file("ads1/a.png"));
  EXPECT_EQ(files->fullPathForFilename("b.png"), folder.file("b.png"));
  EXPECT_EQ(files->fullPathForFilename("c.png"), outside.file("c.png"));
  EXPECT_EQ(files->fullPathForFilename("gfx/a.png"), folder.file("gfx/a.png"));
  EXPECT_FALSE(files->isFileExist("nothing.png"));
  EXPECT_EQ(files->getStringFromFile("b.png"), "root");
  // A file that appears later is found.
  folder.write("late.png", "x");
  EXPECT_TRUE(files->isFileExist("late.png"));
  files->setSearchPaths({"", "gfx"});
  EXPECT_EQ(files->fullPathForFilename("b.png"), folder.file("b.png"));
}

TEST_F(Assets, FontNamesResolveToInstalledFonts) {
  auto* files = FileUtils::getInstance();
  // The asset folder holds no such font, so the path has to come from the fonts installed on the
  // machine.
  const std::string bold = files->fullPathForFont("Arial Bold");
  ASSERT_FALSE(bold.empty());
  EXPECT_NE(bold.find("Bold"), std::string::npos) << bold;
  // Before the game's font is bundled it falls back to a regular sans.
  const std::string fallback = files->fullPathForFont("fonts/advertregular.ttf");
  EXPECT_FALSE(fallback.empty());
  EXPECT_EQ(fallback.find("Bold"), std::string::npos) << fallback;
  // Plain text is enough here: resolving a font name yields a path and does not need the file to
  // open as a font.
  folder.write("fonts/advertregular.ttf", "bundled");
  EXPECT_EQ(files->fullPathForFont("fonts/advertregular.ttf"), folder.file("fonts/advertregular.ttf"));
  EXPECT_EQ(files->getWritablePath().back(), '/');
}

TEST_F(Assets, MissingFontFallsBackWithOneLogLine) {
  int lines = 0;
  // The sink captures lines by reference, so the previous sink must be back before this test
  // returns. Matching on the file name keeps unrelated log output out of the count.
  auto previous = setLogSink([&](LogLevel, std::string_view, std::string_view text) {
    if (text.find("nofont.ttf") != std::string_view::npos) ++lines;
  });
  const std::string a = FileUtils::getInstance()->fullPathForFont("fonts/nofont.ttf");
  const std::string b = FileUtils::getInstance()->fullPathForFont("fonts/nofont.ttf");
  setLogSink(previous);
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  EXPECT_EQ(lines, 1);
}

TEST_F(Assets, LabelSizesFollowTextAndBox) {
  auto label = Label::createWithTTF("Hello", "Arial Bold", 40);
  const Size single = label->getContentSize();
  // Only loose lower bounds, since the exact metrics depend on which installed font was resolved.
  EXPECT_GT(single.width, 60);
  EXPECT_GT(single.height, 30);
  EXPECT_EQ(label->getAnchorPoint(), Vec2::ANCHOR_MIDDLE);
  label->setString("Hello\nHello");
  EXPECT_NEAR(label->getContentSize().height, 2 * single.height, 4);

  auto boxed = Label::createWithTTF("one two three four five six seven eight nine ten", "Arial Bold", 30,
                                    Size(200, 300), TextHAlignment::CENTER, TextVAlignment::BOTTOM);
  // With both dimensions given, the box is the content size, however much room the text takes.
  EXPECT_EQ(boxed->getContentSize(), Size(200, 300));
  auto empty = Label::createWithTTF("", "Arial Bold", 30);
  EXPECT_EQ(empty->getContentSize(), Size::ZERO);
  // Width only: the height follows the wrapped text.
  auto wrapped = Label::createWithTTF("one two three four five six", "Arial Bold", 30, Size(150, 0));
  EXPECT_EQ(wrapped->getContentSize().width, 150);
  // At font size 30 a height above 60 shows that the text was broken into several lines.
  EXPECT_GT(wrapped->getContentSize().height, 2 * 30);
}

TEST_F(Assets, BitmapFontLaysOutGlyphsWithKerningAndWrapping) {
  writePng("fonts/font.png", 64, 64);
  folder.write("fonts/font.fnt",
               "info face=\"Test\" size=20\n"
               "common lineHeight=24 base=20 scaleW=64 scaleH=64 pages=1\n"
               "page id=0 file=\"font.png\"\n"
               "chars count=4\n"
               "char id=65 x=0 y=0 width=10 height=20 xoffset=0 yoffset=4 xadvance=12 page=0\n"
               "char id=86 x=10 y=0 width=10 height=20 xoffset=0 yoffset=4 xadvance=12 page=0\n"
               "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=6 page=0\n"
               "char id=49 x=20 y=0 width=8 height=20 xoffset=1 yoffset=4 xadvance=10 page=0\n"
               "kernings count=1\n"
               "kerning first=65 second=86 amount=-3\n");
  auto label = LabelBMFont::create("AV1", "fonts/font.fnt");
  // The advances of A, V and 1 are 12, 12 and 10, and the A-V kerning takes off 3, giving 31 wide
  // and one line of 24.
  EXPECT_EQ(label->getContentSize(), Size(12 + 12 - 3 + 10, 24));
  label->setString("A\nAA");
  // The widest line counts: AA is 2 * 12 = 24, and two lines of 24 make 48.
  EXPECT_EQ(label->getContentSize(), Size(24, 48));
  // Unknown characters are skipped.
  label->setString(
      "A\xE2\x9C\x93"
      "A");
  // Two A's of 12, with nothing added for the check mark. The literal is split because A is a hex
  // digit and would otherwise be read as part of the \x93 escape.
  EXPECT_EQ(label->getContentSize().width, 24);
  auto wrapped = LabelBMFont::create("AA AA AA", "fonts/font.fnt", 60, TextHAlignment::CENTER);
  // "AA AA" takes 24 + 6 + 24 = 54 and fits in 60; a third AA would need 84, so it moves to a
  // second line. The width reported is the given 60, not the 54 used.
  EXPECT_EQ(wrapped->getContentSize(), Size(60, 48));
}

TEST_F(Assets, UnreadableBitmapFontLogsOnceAndShowsNothing) {
  // Three ways to fail: no recognisable content, a description cut off inside a char line, and a
  // complete description whose page image does not exist.
  const struct {
    const char* name;
    const char* contents;
  } cases[] = {
      {"fonts/garbage.fnt", "\x01\x02 not a font at all"},
      {"fonts/truncated.fnt",
       "info face=\"Test\"\ncommon lineHeight=24 base=20\npage id=0 file=\"font.png\"\nchar id=65 x=0"},
      {"fonts/nopage.fnt",
       "common lineHeight=24 base=20\npage id=0 file=\"missing.png\"\nchar id=65 x=0 y=0 width=1 height=1 "
       "xadvance=1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    folder.write(c.name, c.contents);
    int lines = 0;
    auto previous = setLogSink([&](LogLevel, std::string_view, std::string_view text) {
      // Counts lines that name the .fnt file, so a message naming just the missing page image
      // would not count.
      if (text.find(c.name) != std::string_view::npos) ++lines;
    });
    auto a = LabelBMFont::create("AAA", c.name);
    auto b = LabelBMFont::create("AAA", c.name);
    setLogSink(previous);
    EXPECT_EQ(a->getContentSize().height, 0);
    // The label keeps its string even though it has no glyphs to show for it.
    EXPECT_EQ(b->getString(), "AAA");
    EXPECT_EQ(lines, 1);
  }
}

}  // namespace

namespace {

TEST(LabelFallback, CharactersTheFontLacksComeFromTheFallbackFont) {
  using namespace engine;
  auto* files = FileUtils::getInstance();
  const std::string liberation = files->fullPathForFont("Arial Bold");
  const std::string dejavu = files->fallbackFontPath(true);
  // The expectations below depend on which characters these two font families contain, so with
  // other fonts installed the test is skipped.
  if (dejavu.empty() || liberation.find("Liberation") == std::string::npos) GTEST_SKIP() << "fonts not installed";
  TTF_Font* primary = openFont(liberation, 30);
  ASSERT_NE(primary, nullptr);
  EXPECT_EQ(fontCovering(primary, "Credits 1500", dejavu, 30), primary);
  // U+2713 CHECK MARK is in DejaVu but not in Liberation Sans.
  EXPECT_EQ(fontCovering(primary, "Saved \xE2\x9C\x93", dejavu, 30), openFont(dejavu, 30));
  // Nothing has U+10FFFD: the label stays with its own font.
  EXPECT_EQ(fontCovering(primary, "\xF4\x8F\xBF\xBD", dejavu, 30), primary);
}

}  // namespace

namespace {

TEST_F(Assets, BrokenImagesGiveEmptySpritesAndOneLogLineEach) {
  using namespace engine;
  writePng("good.png", 32, 16);
  const std::string good = folder.file("good.png");
  std::ifstream in(good, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Half of a valid PNG still begins with the right signature, so it looks like an image until
  // decoding runs out of data. garbage.png fails on its first bytes instead.
  folder.write("truncated.png", bytes.substr(0, bytes.size() / 2));
  folder.write("garbage.png", "this is not an image");
  folder.write("empty.png", "");
  // absent.png is never written, which covers the missing file beside the three unreadable ones.
  for (const char* name : {"truncated.png", "garbage.png", "empty.png", "absent.png"}) {
    SCOPED_TRACE(name);
    int lines = 0;
    auto previous = setLogSink([&](LogLevel, std::string_view, std::string_view text) {
      if (text.find(name) != std::string_view::npos) ++lines;
    });
    auto first = Sprite::create(name);
    // The second attempt must fail as quietly as it can: still a usable, empty sprite, but no
    // further log line.
    auto second = Sprite::create(name);
    setLogSink(previous);
    EXPECT_EQ(first->getTexture(), nullptr);
    EXPECT_EQ(second->getContentSize(), Size::ZERO);
    EXPECT_EQ(lines, 1);
  }
  // A sound file in the same folder still loads, so the failures above come from the files and not
  // from the setup.
  EXPECT_EQ(Sprite::create("good.png")->getContentSize(), Size(32, 16));
}

}  // namespace

namespace {

TEST_F(Assets, TexturesLoadOnceAndUnusedOnesAreDropped) {
  using namespace engine;
  writePng("a.png", 8, 8);
  writePng("b.png", 8, 8);
  auto* cache = TextureCache::getInstance();
  // This texture has no file behind it and no sprite using it, so it tests that
  // removeUnusedTextures spares textures registered from pixels.
  cache->addTexture("drawn", Texture2D::createWithPixels(2, 2, std::vector<uint32_t>(4, 0xffffffffu), "drawn"));
  auto first = Sprite::create("a.png");
  auto again = Sprite::create("a.png");
  EXPECT_EQ(first->getTexture(), again->getTexture());
  {
    // The inner block ends this sprite's life before the clean-up, leaving b.png without a user.
    auto other = Sprite::create("b.png");
    // Counts drawn, a.png once for its two sprites, and b.png. The exact number relies on the
    // cache having been empty when the test began.
    EXPECT_EQ(cache->textureCount(), 3u);
  }
  cache->removeUnusedTextures();
  // b.png had no sprite left; a.png is still shown; drawn textures stay registered.
  EXPECT_EQ(cache->textureCount(), 2u);
  EXPECT_NE(cache->getTextureForKey("drawn"), nullptr);
  EXPECT_EQ(cache->getTextureForKey("a.png").get(), first->getTexture());
}

}  // namespace
