/*
 * Checks the JSON description of the running scene by building a small node tree, dumping it and
 * parsing the text again with RapidJSON. A screen adds its own name and values through inspect(),
 * and these turn up as the scene name and under the state. Nodes are listed as a tree below that,
 * in drawing order. Rectangles are measured from the top left, while node positions have y up.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "EngineFixture.h"
#include "engine/backend/SceneDump.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/TextureCache.h"
#include "engine/ui/Menu.h"

namespace {

using namespace engine;

class Screen : public Layer {
 public:
  // Writes only key and value pairs, because the dump has already opened the object they go into.
  void inspect(JsonWriter& out) const override {
    out.Key("screen");
    out.String("Screen");
    out.Key("credits");
    out.Int(250);
  }
};

class Dump : public enginetest::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // Stored under the name the sprites ask for, so no image file is needed. The pixel count must
    // match the size: 40 × 20 = 800.
    TextureCache::getInstance()->addTexture(
        "dump/box.png", Texture2D::createWithPixels(40, 20, std::vector<uint32_t>(800, 0xff00ff00u), "dump/box.png"));
  }
  void TearDown() override {
    // The cache is shared between tests, so the made-up image must not stay behind.
    TextureCache::getInstance()->removeAllTextures();
    EngineFixture::TearDown();
  }
  rapidjson::Document parse() {
    rapidjson::Document doc;
    // Parse copies what it keeps, so the document remains valid after the temporary string is
    // gone.
    doc.Parse(dumpScene(*director()).c_str());
    EXPECT_FALSE(doc.HasParseError());
    return doc;
  }
};

TEST_F(Dump, DescribesTheRunningScreenAndItsNodesInTopLeftUnits) {
  auto screen = createNode<Screen>();
  scene()->addChild(screen);
  auto sprite = Sprite::create("dump/box.png");
  sprite->setPosition(100, 1180);  // centre; top-left corner at (80, 90) from the top
  sprite->setTag(7);
  // Added with z 3, 1 and 2 on purpose, so the order in the dump cannot simply be the order of
  // insertion.
  screen->addChild(sprite, 3);
  auto hidden = Node::create();
  hidden->setVisible(false);
  screen->addChild(hidden, 1);
  auto faded = Sprite::create("dump/box.png");
  faded->setOpacity(128);
  hidden->addChild(faded);
  auto item = MenuItemImage::create("dump/box.png", "", nullptr);
  item->setEnabled(false);
  auto menu = Menu::create(item);
  screen->addChild(menu, 2);

  const auto doc = parse();
  // GetString returns a character pointer; the std::string makes this a comparison of text, not of
  // addresses.
  EXPECT_EQ(doc["scene"].GetString(), std::string("Screen"));
  EXPECT_EQ(doc["state"]["credits"].GetInt(), 250);
  // Entry 0 is the screen, the scene's one child; the nodes under test are its children.
  const auto& nodes = doc["nodes"][0]["children"];
  // Stops the test here if the count is off, since indexing past the end of a RapidJSON array is
  // not allowed.
  ASSERT_EQ(nodes.Size(), 3u);
  // Children come in drawing order: z 1, 2, 3.
  const auto& hiddenNode = nodes[0];
  EXPECT_FALSE(hiddenNode["visible"].GetBool());
  // This sprite was not hidden itself: visibility is reported as it works out through the parents.
  EXPECT_FALSE(hiddenNode["children"][0]["visible"].GetBool());
  EXPECT_EQ(hiddenNode["children"][0]["opacity"].GetInt(), 128);
  const auto& itemNode = nodes[1]["children"][0];
  EXPECT_EQ(itemNode["type"].GetString(), std::string("MenuItemImage"));
  EXPECT_FALSE(itemNode["enabled"].GetBool());
  EXPECT_EQ(itemNode["image"].GetString(), std::string("dump/box.png"));
  EXPECT_FALSE(itemNode.HasMember("children"));
  const auto& spriteNode = nodes[2];
  EXPECT_EQ(spriteNode["tag"].GetInt(), 7);
  EXPECT_EQ(spriteNode["z"].GetInt(), 3);
  EXPECT_EQ(spriteNode["image"].GetString(), std::string("dump/box.png"));
  const auto& rect = spriteNode["rect"];
  // The order is left, top, width, height. Half the width off 100 gives 80; the top edge at 1190
  // in a scene 1280 high is 90 from the top.
  EXPECT_DOUBLE_EQ(rect[0].GetDouble(), 80);
  EXPECT_DOUBLE_EQ(rect[1].GetDouble(), 90);
  EXPECT_DOUBLE_EQ(rect[2].GetDouble(), 40);
  EXPECT_DOUBLE_EQ(rect[3].GetDouble(), 20);
}

TEST_F(Dump, EmptySceneHasNoScreenAndEmptyState) {
  const auto doc = parse();
  EXPECT_EQ(doc["scene"].GetString(), std::string("Scene"));
  // With nothing to report, state and nodes are still there but empty, so a reader may look them
  // up without checking first.
  EXPECT_TRUE(doc["state"].ObjectEmpty());
  EXPECT_TRUE(doc["nodes"].Empty());
  EXPECT_TRUE(doc["audio"]["music"].IsNull());
}

}  // namespace
