/*
 * The three links share one helper that logs at info level and returns false; no screen is touched
 * and the owner is not read.
 */
#include "game/bonus/CardGameLinks.h"

#include "engine/core/Log.h"

namespace {

bool unavailable(const char* screen) {
  engine::logf(engine::LogLevel::Info, "bonus", "%s is not part of this build", screen);
  return false;
}

}  // namespace

bool openSettingsDialog(GraphicsBase* /*owner*/) { return unavailable("the settings dialog"); }
bool pushLeaderboardScene() { return unavailable("the leaderboard"); }
bool pushSupportScene() { return unavailable("the support screen"); }
