// The answer dispatcher shared by every layout of the scene and the answers
// of the score service itself (device key, rank, lists, profile).
#include <cstdio>
#include <utility>

#include "engine/core/Log.h"
#include "engine/platform/NotificationCenter.h"
#include "game/online/LeaderboardScene.h"
#include "game/online/ServerAnswer.h"
#include "game/state/gameData.h"

namespace {

constexpr const char* kTag = "Leaderboard";

}  // namespace

const std::map<std::string, LeaderboardScene::AnswerHandler>& LeaderboardScene::answerHandlers() {
  static const std::map<std::string, AnswerHandler> handlers = {
      {"devkey", &LeaderboardScene::answerDevKey},
      {"myrank", &LeaderboardScene::answerMyRank},
      {"topscores", &LeaderboardScene::answerList},
      {"richest", &LeaderboardScene::answerList},
      {"profile", &LeaderboardScene::answerProfile},
      {"backup", &LeaderboardScene::answerBackup},
      {"activate", &LeaderboardScene::answerBackup},
      {"postscore", &LeaderboardScene::answerBackup},
      {"restore", &LeaderboardScene::answerRestore},
      {"coins", &LeaderboardScene::answerCoins},
      {"coinsupdate", &LeaderboardScene::answerCoinsUpdate},
  };
  return handlers;
}

void LeaderboardScene::requestResponse(engine::Ref* envelope) {
  // The scene may be released by what a branch does (a pop); keep it until the end.
  engine::Ptr<LeaderboardScene> keep(this);
  ServerAnswer answer(envelope);
  engine::logf(engine::LogLevel::Debug, kTag, "response: %s (%zu bytes)", answer.command().c_str(),
               answer.dataSize());
  auto found = answerHandlers().find(answer.command());
  // Answers to other screens' requests are not this scene's, connected or not.
  if (found == answerHandlers().end()) return;
  if (!answer.connected()) {
    if (!silent) showMessage(listStatusLabel ? listStatusLabel : statusLabel, "Error! unable to connect", true);
    return;
  }
  (this->*(found->second))(answer);
}

void LeaderboardScene::answerDevKey(const ServerAnswer& answer) {
  const std::string devid = answer.text("devid");
  // A success without a key is no registration.
  const bool registered = answer.success() && !devid.empty();
  // The background instance is done with its registration either way; a
  // visible submit screen stays responsive and tells the player.
  if (silent) stopListening();
  if (!registered) {
    if (!silent) showMessage(listStatusLabel ? listStatusLabel : statusLabel, "Error in registering app", true);
    return;
  }
  gameData* record = gameData::getData();
  record->devid = devid;
  engine::logf(engine::LogLevel::Debug, kTag, "devkey: %s", "stored");
  record->save();
  if (!silent) {
    if (postScoreButton) postScoreButton->setEnabled(true);
    if (backupScoreButton) backupScoreButton->setEnabled(true);
  }
  sendAutomaticBackup("");
  if (std::exchange(rankAwaitsKey, false)) getMyLeaderboardRank();
}

void LeaderboardScene::answerMyRank(const ServerAnswer& answer) {
  if (!answer.success()) return;
  const std::string rank = answer.text("rank");
  if (!rank.empty()) {
    engine::NotificationCenter::instance().postText("rankupdate", rank);
    sendAutomaticBackup(getBackupData());
  }
  if (silent) stopListening();
}

void LeaderboardScene::answerList(const ServerAnswer& answer) {
  if (silent) return;
  if (!answer.success()) {
    showMessage(listStatusLabel, "Error! while retrieving list", true);
    return;
  }
  const std::string rank = answer.text("rank");
  for (const ServerAnswer::Row& row : answer.rows("list")) {
    auto record = score::create();
    record->name = row.text("name");
    record->pid = row.text("pid");
    record->city = row.text("city");
    record->cont = row.text("cont");
    record->scr = leadingNumber(row.text("scr"));
    scoreList.push_back(record);
  }
  if (listTable) listTable->reloadData();
  if (!rank.empty() && rankLabel) rankLabel->setString("MY RANK: " + rank);
  if (listStatusLabel) listStatusLabel->setString("");
}

void LeaderboardScene::answerProfile(const ServerAnswer& answer) {
  if (silent || !awaitingProfile) return;
  awaitingProfile = false;
  if (!answer.success()) {
    showMessage(statusLabel, "Error! while retrieving profile", true);
    return;
  }
  gameData* record = gameData::getData();
  record->city = answer.text("city");
  record->country = answer.text("cont");
  record->name = answer.text("name");
  record->save();
  if (nameBox) nameBox->setText(record->name);
  if (cityBox) cityBox->setText(record->city);
  if (countryBox) countryBox->setText(record->country);
  showMessage(statusLabel, "Successfully fetched profile data!", false);
}
