// The answer dispatcher shared by every layout of the scene: what the screen
// shows of the score service's answers (lists, profile, device key).
#include "game/online/LeaderboardScene.h"
#include "game/online/ServerAnswer.h"
#include "game/state/gameData.h"

const std::map<std::string, LeaderboardScene::AnswerHandler>& LeaderboardScene::answerHandlers() {
  static const std::map<std::string, AnswerHandler> handlers = {
      {"devkey", &LeaderboardScene::answerApplied},          {"myrank", &LeaderboardScene::answerApplied},
      {"topscores", &LeaderboardScene::answerList},          {"richest", &LeaderboardScene::answerList},
      {"profile", &LeaderboardScene::answerProfile},         {"backup", &LeaderboardScene::answerBackup},
      {"activate", &LeaderboardScene::answerBackup},         {"postscore", &LeaderboardScene::answerBackup},
      {"restore", &LeaderboardScene::answerRestore},         {"coins", &LeaderboardScene::answerCoins},
      {"coinsupdate", &LeaderboardScene::answerCoinsUpdate},
  };
  return handlers;
}

void LeaderboardScene::requestResponse(engine::Ref* envelope) { scoreAnswer(ServerAnswer(envelope)); }

void LeaderboardScene::scoreAnswer(const ServerAnswer& answer) {
  // The scene may be released by what a branch does (a pop); keep it until the end.
  engine::Ptr<LeaderboardScene> keep(this);
  auto found = answerHandlers().find(answer.command());
  // Answers to other screens' requests are not this scene's, connected or not.
  if (found == answerHandlers().end()) return;
  if (!answer.connected()) {
    if (!silent && showsAnswerOf(answer.command()))
      showMessage(listStatusLabel ? listStatusLabel : statusLabel, "Error! unable to connect", true);
    // A cash operation without an answer is open again for the player to retry.
    if (answer.command() == "coinsupdate") showCashState();
    return;
  }
  (this->*(found->second))(answer);
}

bool LeaderboardScene::showsAnswerOf(const std::string& command) const {
  // The coin store's status line tells its own operations' outcomes; the
  // background backup that follows a rank answer is not one of them.
  return !cashOutButton || command == "coins" || command == "coinsupdate";
}

void LeaderboardScene::deviceKeyAnswered(bool registered) {
  // A screen that went silent is done with the registration; a visible
  // submit screen stays responsive and tells the player.
  if (silent) {
    stopListening();
    return;
  }
  if (!registered) {
    showMessage(listStatusLabel ? listStatusLabel : statusLabel, "Error in registering app", true);
    return;
  }
  if (postScoreButton) postScoreButton->setEnabled(true);
  if (backupScoreButton) backupScoreButton->setEnabled(true);
}

void LeaderboardScene::loggedOut(const std::string& command) {
  if (loginLabel) loginLabel->setString("Login");
  if (cashOutButton && loginButton) loginButton->setTag(0);
  // Only a visible screen asks, and not over a form already open.
  if (!loginLabel || silent || dialogOpen) return;
  int32_t action = kNoAction;
  if (command == "coins" || command == "coinsupdate") action = kFetchCoins;
  if (command == "restore") action = kRestoreScore;
  if (command == "profile") action = kSyncProfile;
  openLogin(action);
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
