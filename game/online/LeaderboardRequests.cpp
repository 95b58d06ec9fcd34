// The score service's requests under the names the screens call them by.
#include "game/online/LeaderboardScene.h"
#include "game/online/ScoreService.h"

// Passes the scene's requests on to the score service, and the cash request to CashLedger. The
// wrappers return nothing, so a caller learns the outcome through the scene's listener methods.
// Asking for a device key therefore registers that listener before sending, and with no screen
// shown (currentScreen below 0) it also sets silent.
void LeaderboardScene::getDevKey(const std::string& game) {
  // Only a scene without a screen goes silent; a visible screen shows the outcome.
  if (currentScreen < 0) silent = true;
  // Comes before the request, so that an answer finds the scene registered. A scene that listens
  // already keeps its one registration.
  listenForAnswers();
  ScoreService::instance().requestDeviceKey(game);
}

void LeaderboardScene::getMyRank(const std::string& game, const std::string& devID, const std::string& report,
                                 int32_t asc) {
  ScoreService::sendMyRank(game, devID, report, asc);
}

void LeaderboardScene::getTopScorer(const std::string& game, int32_t count, int32_t asc, const std::string& report,
                                    const std::string& did, int32_t cat) {
  ScoreService::sendTopScores(game, count, asc, report, did, cat);
}

void LeaderboardScene::getRichestList(const std::string& pid) { ScoreService::sendRichest(pid); }

void LeaderboardScene::postScore(const std::string& game, const std::string& did, float scr, int32_t ahead) {
  ScoreService::sendPostScore(game, did, scr, ahead);
}

void LeaderboardScene::backupdata(const std::string& game, const std::string& did, const std::string& name,
                                  const std::string& city, const std::string& cont, float scr,
                                  const std::string& data) {
  ScoreService::sendBackup(game, did, name, city, cont, scr, data);
}

void LeaderboardScene::restoreRequest(const std::string& game, const std::string& pid) {
  ScoreService::sendRestore(game, pid);
}

void LeaderboardScene::activateBackup(const std::string& game, const std::string& did, const std::string& pid) {
  ScoreService::sendActivate(game, did, pid);
}

void LeaderboardScene::getCoins(const std::string& pid) {
  // Set before sending, so that the balance's answer may already claim the status line when it
  // arrives.
  balanceMessageDue = true;
  ScoreService::sendCoins(pid);
}

void LeaderboardScene::updateCredits(const std::string& pid, const std::string& crd, int32_t op) {
  // The last argument goes out value-initialised. No member of the scene is read, so the method
  // can be static.
  CashLedger::sendRequest(pid, crd, op, {});
}
