// The answers to the score backup ("backup", "activate", "postscore") and to
// the restore, and applying a restored backup to the player record.
#include <cstdio>

#include "engine/platform/NotificationCenter.h"
#include "game/online/LeaderboardScene.h"
#include "game/online/ScoreService.h"
#include "game/online/ServerAnswer.h"
#include "game/online/base64.h"
#include "game/state/gameData.h"
#include "game/ui/ScreenText.h"

void LeaderboardScene::answerBackup(const ServerAnswer& answer) {
  if (silent) return;
  const bool shown = showsAnswerOf(answer.command());
  if (!answer.success()) {
    if (shown) showMessage(statusLabel, "Error!", true);
    return;
  }
  if (answer.command() == "activate") {
    if (shown) showMessage(statusLabel, "Score backedup Successfully!", false);
    return;
  }
  if (shown) showMessage(statusLabel, "Score updated Successfully!", false);
  // Only an account can take the backup over; without one the post is done.
  const gameData* record = gameData::getData();
  if (answer.command() == "backup" && !record->pid.empty())
    activateBackup(gameData::gameName, record->devid, record->pid);
}

void LeaderboardScene::answerRestore(const ServerAnswer& answer) {
  if (silent) return;
  if (!answer.success() || !restoreData(base64::base64_decode(answer.text("backup")))) {
    showMessage(statusLabel, "Error!", true);
    return;
  }
  showMessage(statusLabel, "Score restored Successfully!", false);
}

bool LeaderboardScene::restoreData(const std::string& data) {
  if (!ScoreService::applyBackup(data)) return false;
  const gameData* record = gameData::getData();
  const std::string credits = wholeText(record->score);
  if (myScoreLabel) myScoreLabel->setString("My Score:     " + credits);
  engine::NotificationCenter::instance().postText("updateinventory", credits);
  return true;
}
