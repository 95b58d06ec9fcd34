/*
 * Lets a run begin on a named screen or with a given number of credits. One table of names and
 * factories serves the lookup, the check and the error message, so a new entry there is enough to
 * add a screen. startOnScreen() puts the slot machine underneath and pushes the named screen over
 * it.
 */
#include "game/app/StartScreens.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Seams.h"
#include "engine/runtime/Director.h"
#include "game/bonus/MatakaScene.h"
#include "game/bonus/VideoPokerScene.h"
#include "game/online/LeaderboardScene.h"
#include "game/online/SupportScene.h"
#include "game/slot/gameScene.h"
#include "game/state/gameData.h"

namespace {

using SceneFactory = engine::Ptr<engine::Scene> (*)();

const std::vector<std::pair<std::string, SceneFactory>>& startScreens() {
  static const std::vector<std::pair<std::string, SceneFactory>> screens = {
      {"videopoker", &VideoPokerScene::scene},
      {"mataka", &MatakaScene::scene},
      {"support", &SupportScene::scene},
      {"coinstore", &coinStoreScene},
  };
  return screens;
}

}  // namespace

engine::Ptr<engine::Scene> startScreenScene(const std::string& name) {
  for (const auto& [known, factory] : startScreens())
    if (known == name) return factory();
  return nullptr;
}

bool startOnScreen(const std::string& name, std::optional<uint64_t> seed) {
  const std::vector<std::string> known = startScreenNames();
  // Checked before the director is touched, so an unknown name starts nothing.
  if (std::find(known.begin(), known.end(), name) == known.end()) {
    std::string names;
    for (const std::string& each : known) names += " " + each;
    engine::logf(engine::LogLevel::Error, "app", "--start %s: no such screen (known:%s)", name.c_str(), names.c_str());
    return false;
  }
  auto* director = engine::Director::getInstance();
  director->runWithScene(gameScene::scene());
  // Seeded between building the machine and building the named screen, so random draws made while
  // the machine is built do not shift the sequence the named screen gets.
  if (seed) engine::seedRandom(*seed);
  director->pushScene(startScreenScene(name));
  return true;
}

std::vector<std::string> startScreenNames() {
  std::vector<std::string> names;
  for (const auto& screen : startScreens()) names.push_back(screen.first);
  return names;
}

bool setScriptedCredits(const std::string& text) {
  constexpr long long kMostCredits = 1'000'000'000'000LL;
  // Digits only, so "-5" and "1.5" are refused. The limit has 13 digits, and any 13-digit number
  // fits a long long, so the conversion cannot overflow; 9999999999999 passes here and fails the
  // next check.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 13) return false;
  const long long credits = std::strtoll(text.c_str(), nullptr, 10);
  if (credits > kMostCredits) return false;
  // Whole numbers up to this limit are exact in a double. Only the record in memory changes here.
  gameData::getData()->score = static_cast<double>(credits);
  return true;
}
