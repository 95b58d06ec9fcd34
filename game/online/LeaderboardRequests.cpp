// The score service's requests: each body is built member by member in the
// order the server's endpoints document.
#include "game/online/JSONX.h"
#include "game/online/LeaderboardScene.h"
#include "game/online/OnlineHost.h"
#include "game/online/base64.h"

void LeaderboardScene::getDevKey(const std::string& game) {
  // Only the background instance goes silent; a visible screen shows the outcome.
  if (currentScreen < 0) silent = true;
  JSONX body;
  body.add("game", game);
  sendRequest("devkey", "/Score.svc/Rest/devid", body.getJSON());
}

void LeaderboardScene::getMyRank(const std::string& game, const std::string& devID, const std::string& report,
                                 int32_t asc) {
  JSONX body;
  body.add("game", game);
  body.add("devID", devID);
  body.addInt("asc", asc);
  body.addInt("ahead", 2);
  body.add("report", report);
  sendRequest("myrank", "/Score.svc/Rest/myrank", body.getJSON());
}

void LeaderboardScene::getTopScorer(const std::string& game, int32_t count, int32_t asc, const std::string& report,
                                    const std::string& did, int32_t cat) {
  JSONX body;
  body.add("game", game);
  body.add("report", report);
  body.add("did", did);
  body.addInt("count", count);
  body.addInt("asc", asc);
  body.addInt("cat", cat);
  sendRequest("topscores", "/Score.svc/Rest/topscores", body.getJSON());
}

void LeaderboardScene::getRichestList(const std::string& pid) {
  JSONX body;
  body.add("pid", pid);
  sendRequest("richest", "/users.svc/Rest/richest", body.getJSON());
}

void LeaderboardScene::postScore(const std::string& game, const std::string& did, float scr, int32_t ahead) {
  JSONX body;
  body.add("game", game);
  body.add("did", did);
  body.addfloat("scr", scr);
  body.addInt("ahead", ahead);
  sendRequest("postscore", "/Score.svc/Rest/score", body.getJSON());
}

void LeaderboardScene::backupdata(const std::string& game, const std::string& did, const std::string& name,
                                  const std::string& city, const std::string& cont, float scr,
                                  const std::string& data) {
  JSONX body;
  body.add("game", game);
  body.add("did", did);
  body.add("name", name);
  body.add("city", city);
  body.add("cont", cont);
  body.add("data", data.empty() ? std::string()
                               : base64::base64_encode(reinterpret_cast<const unsigned char*>(data.data()),
                                                       static_cast<uint32_t>(data.size())));
  body.addfloat("scr", scr);
  sendRequest("backup", "/Score.svc/Rest/backup", body.getJSON());
}

void LeaderboardScene::restoreRequest(const std::string& game, const std::string& pid) {
  JSONX body;
  body.add("game", game);
  body.add("pid", pid);
  sendRequest("restore", "/Score.svc/Rest/restore", body.getJSON());
}
