// The settings, help, cross-promotion and exit screens call the host with
// exactly their arguments: each screen is built and its buttons' callbacks run
// against a real VM with the recording host.
#include <gtest/gtest.h>

#include "engine/platform/DataFolder.h"
#include "engine/runtime/Director.h"
#include "engine/ui/MenuItem.h"
#include "game/app/CrossAds.h"
#include "game/app/GamesLayer.h"
#include "game/app/HelpScene.h"
#include "game/app/SettingsScene.h"
#include "game/state/gameData.h"
#include "tests/host/HostTestSupport.h"

namespace {

// Screens are built without user input, and their callbacks are called directly. Each expectation
// takes the record, which also empties it, so it sees just the calls made since the previous one.
class ShellScreensHost : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_VM(ORNALY_RECORDING_JAR);
    // The private folder has to be set before gameData loads, so that each test starts from
    // default values and not from what an earlier test saved.
    engine::setDataFolder(privateFolder());
    engine::Director::getInstance()->reset();
    engine::Director::getInstance()->setDesignResolutionSize(800, 1280);
    gameData::getData()->load();
    // Drops whatever the set-up itself made the host record, so the first expectation of a test
    // starts from an empty record.
    record();
  }
  void TearDown() override { engine::Director::getInstance()->reset(); }

  static std::string record() { return callHostString("takeRecord", "()Ljava/lang/String;"); }

  // Depth-first search that tests a child before its descendants and returns the first match, or
  // null. Nodes of another type carrying the same tag are passed over but still searched below.
  static engine::MenuItemImage* buttonWithTag(engine::Node* root, int tag) {
    for (const auto& child : root->getChildren()) {
      if (auto* button = dynamic_cast<engine::MenuItemImage*>(child.get()); button && button->getTag() == tag)
        return button;
      if (auto* found = buttonWithTag(child.get(), tag)) return found;
    }
    return nullptr;
  }
};

TEST_F(ShellScreensHost, SettingsAsksForTheConsentAndTellsTheGiftSwitchAsZeroThenOne) {
  auto settings = engine::createNode<SettingsScene>();
  // Building this layer is what asks for the consent; no button is involved.
  settings->getBackGroundLayer();
  EXPECT_EQ(record(), "QueryConsent()");

  engine::MenuItemImage* gift = buttonWithTag(settings.get(), SettingsScene::kGiftTag);
  ASSERT_NE(gift, nullptr);
  // The switch starts on, so the first press has to send 0 and the second 1. With another starting
  // value the two expectations below would be swapped.
  ASSERT_TRUE(gameData::getData()->giftnoti);
  settings->selectedStateEvent(gift);
  EXPECT_EQ(record(), "setBonusNotification(0)");
  settings->selectedStateEvent(gift);
  EXPECT_EQ(record(), "setBonusNotification(1)");

  // The other switches say nothing to the host.
  settings->selectedStateEvent(buttonWithTag(settings.get(), SettingsScene::kRankTag));
  settings->selectedStateEvent(buttonWithTag(settings.get(), SettingsScene::kSoundTag));
  // One check covers both presses, as the record would hold a call from either of them.
  EXPECT_EQ(record(), "");

  settings->showConsent(nullptr);
  EXPECT_EQ(record(), "ShowConsent()");
}

TEST_F(ShellScreensHost, HelpShowsThePrivacyPageWithNoArguments) {
  auto help = engine::createNode<HelpScene>();
  help->getBackGroundLayer();
  // Unlike the settings, building the help screen asks nothing of the host.
  EXPECT_EQ(record(), "");
  help->privacyCallback(nullptr);
  EXPECT_EQ(record(), "showPrivacy()");
}

TEST_F(ShellScreensHost, EachCrossPromotionTilePassesItsNumberAndTheMarket) {
  auto ads = engine::createNode<CrossAds>();
  ASSERT_NE(ads, nullptr);
  // Tiles carry the tags 1 to 4, and the tag is the number the host receives: tile 2 gives
  // "showCrossAd(2," followed by the market.
  for (int tile = 1; tile <= 4; ++tile) {
    engine::MenuItemImage* button = buttonWithTag(ads.get(), tile);
    ASSERT_NE(button, nullptr);
    ads->showad(button);
    EXPECT_EQ(record(), "showCrossAd(" + std::to_string(tile) + "," + std::to_string(gameData::DownloadMarket) + ")");
  }
}

TEST_F(ShellScreensHost, AnIconOpensItsOwnGamesStorePageAndCancelTurnsTheBannerOn) {
  auto* director = engine::Director::getInstance();
  // A plain scene runs first so that the games screen is pushed on top of something. The step
  // after each change lets the director run a frame with it.
  director->runWithScene(engine::Scene::create());
  director->step(1.0f / 60);
  auto exitScene = GamesLayer::scene();
  director->pushScene(exitScene);
  director->step(1.0f / 60);
  // The layer is expected as the scene's first child; the cast gives null, and the test stops, if
  // another node comes first.
  auto* games = dynamic_cast<GamesLayer*>(exitScene->getChildren().front().get());
  ASSERT_NE(games, nullptr);
  for (int n : {0, 4, 19}) {
    // A bare node will do in place of an icon, since the tag alone selects the game. It is an
    // index into the catalogue from 0, so 19 needs at least twenty entries.
    auto icon = engine::Node::create();
    icon->setTag(n);
    games->gameClicked(icon.get());
    EXPECT_EQ(record(), "showAppDownload(" + games->catalogue[static_cast<size_t>(n)]->packageId + "," +
                            std::to_string(gameData::DownloadMarket) + ")");
  }
  games->menuCancelCallback(nullptr);
  EXPECT_EQ(record(), "showAds(1)");
}

}  // namespace
