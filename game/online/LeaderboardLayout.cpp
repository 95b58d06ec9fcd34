// The leaderboard layout: background, tab bar and switching between the
// submit screen and the list screens, each built once per visit.
#include <cstdio>

#include "engine/platform/NotificationCenter.h"
#include "game/online/LeaderboardScene.h"
#include "game/ui/ScreenText.h"

namespace {

// Titles, the callbacks in getBackGroundLayer and the tabs array share one index, the screen
// number, so a new screen needs its entry at the same place in each.
constexpr const char* kTabTitles[LeaderboardScene::kScreenCount] = {"Submit",        "Today",   "Week",
                                                                    "Ahead Players", "AllTime", "Richest"};

std::string image(const char* pattern) { return imageName(pattern, LeaderboardScene::pref); }

}  // namespace

void LeaderboardScene::getBackGroundLayer(bool /*flag*/, const std::string& score) {
  scoreText = score;
  controls.clear();
  const float W = static_cast<float>(screenWidth);
  const float H = static_cast<float>(screenHeight);
  textSize = captionUnit(W) * 0.9f;
  widgets->addScaleGraphics(0, 0, W, H, image("%sbg.png"));
  widgets->addScaleGraphics(0, 0, W, 130, image("%sheader.png"));

  // Without the richest list the sixth tab is left out and the others widen to fill the bar: 5 x
  // 160 = 800 against 6 x 130 = 780. With W = 1000 the first tab starts at 90 or 100.
  const int tabCount = bRichest ? 6 : 5;
  const float tabWidth = bRichest ? 130 : 160;
  const float x0 = (W - (bRichest ? 780 : 800)) / 2 - 10;
  void (LeaderboardScene::*callbacks[kScreenCount])(engine::Ref*) = {
      &LeaderboardScene::submitScoreCallback,  &LeaderboardScene::todayCallback, &LeaderboardScene::weekCallback,
      &LeaderboardScene::aheadPlayersCallback, &LeaderboardScene::allCallback,   &LeaderboardScene::richestCallback};
  for (int i = 0; i < tabCount; ++i) {
    auto callback = callbacks[i];
    tabs[static_cast<size_t>(i)] = widgets->addLabelButton1(
        x0 + static_cast<float>(i) * tabWidth, 29, tabWidth, 85,
        [this, callback](engine::Ref* sender) { (this->*callback)(sender); }, kTabTitles[i], 0);
  }
  // No screen is shown yet, so the first showScreen has nothing to hide.
  currentScreen = -1;
  currentTab = tabs[kSubmit];
  silent = false;

  auto& centre = engine::NotificationCenter::instance();
  listenForAnswers();
  centre.addObserver(
      this, [this](engine::Ref* text) { enabledisbalelead(text); }, "enabledisbalelead");
  centre.addObserver(
      this, [this](engine::Ref* result) { userloggedin(result); }, "userloggedin");
  // Comes last because showScreen reads currentScreen, currentTab and the tabs set up above.
  showScreen(kSubmit);
}

// Hides the current screen's nodes, then shows those of the requested one or builds them on the
// first visit. A list's request is sent while it is built, so returning to its tab shows the nodes
// again without asking the server anew.
void LeaderboardScene::showScreen(int32_t index) {
  if (index < 0 || index >= kScreenCount) return;
  if (currentScreen >= 0)
    for (engine::Node* node : controls[std::to_string(currentScreen)]) node->setVisible(false);
  currentScreen = index;
  const std::string key = std::to_string(index);
  auto found = controls.find(key);
  if (found != controls.end()) {
    for (engine::Node* node : found->second) node->setVisible(true);
  } else {
    controls[key] = index == kSubmit ? getSubmitLayer() : getListLayer(index);
  }
  // The old tab gets its resting images before the new one gets the selected ones. When both are
  // the same tab, as on the first call, the selected look wins.
  if (currentTab) {
    currentTab->setNormalImage(image("%sbutton3.png"));
    currentTab->setSelectedImage(image("%sbutton1.png"));
  }
  currentTab = tabs[static_cast<size_t>(index)];
  if (currentTab) {
    currentTab->setNormalImage(image("%sbutton1.png"));
    currentTab->setSelectedImage(image("%sbutton3.png"));
  }
}

void LeaderboardScene::submitScoreCallback(engine::Ref*) { showScreen(kSubmit); }
void LeaderboardScene::todayCallback(engine::Ref*) { showScreen(kToday); }
void LeaderboardScene::weekCallback(engine::Ref*) { showScreen(kWeek); }
void LeaderboardScene::aheadPlayersCallback(engine::Ref*) { showScreen(kAheadPlayers); }
void LeaderboardScene::allCallback(engine::Ref*) { showScreen(kAllTime); }
void LeaderboardScene::richestCallback(engine::Ref*) { showScreen(kRichest); }
