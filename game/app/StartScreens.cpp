#include "game/app/StartScreens.h"

#include <cstdlib>
#include <utility>

#include "game/bonus/MatakaScene.h"
#include "game/bonus/VideoPokerScene.h"
#include "game/state/gameData.h"

namespace {

using SceneFactory = engine::Ptr<engine::Scene> (*)();

const std::vector<std::pair<std::string, SceneFactory>>& startScreens() {
  static const std::vector<std::pair<std::string, SceneFactory>> screens = {
      {"videopoker", &VideoPokerScene::scene},
      {"mataka", &MatakaScene::scene},
  };
  return screens;
}

}  // namespace

engine::Ptr<engine::Scene> startScreenScene(const std::string& name) {
  for (const auto& [known, factory] : startScreens())
    if (known == name) return factory();
  return nullptr;
}

std::vector<std::string> startScreenNames() {
  std::vector<std::string> names;
  for (const auto& screen : startScreens()) names.push_back(screen.first);
  return names;
}

bool setScriptedCredits(const std::string& text) {
  constexpr long long kMostCredits = 1'000'000'000'000LL;
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 13) return false;
  const long long credits = std::strtoll(text.c_str(), nullptr, 10);
  if (credits > kMostCredits) return false;
  gameData::getData()->score = static_cast<double>(credits);
  return true;
}
