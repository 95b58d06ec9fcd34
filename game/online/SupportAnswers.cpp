// The support screen's requests to the message service and its reading of
// every "httpresponse" envelope.
#include "engine/core/Log.h"
#include "game/host/JavaInvoke.h"
#include "game/online/JSONX.h"
#include "game/online/ScoreService.h"
#include "game/online/ServerAnswer.h"
#include "game/online/SupportScene.h"
#include "game/state/gameData.h"

void SupportScene::getMessages(const std::string& game, int32_t type, int32_t thid, int32_t index, int32_t count) {
  JSONX body;
  body.add("game", game);
  body.addInt("type", type);
  body.addInt("thid", thid);
  body.addInt("pid", 0);
  body.addInt("index", index);
  body.addInt("count", count);
  javaInvoke::executeHTTPRequest("messages", "/Message.svc/Rest/messages", body.getJSON());
}

void SupportScene::createMessage(const std::string& game, const std::string& pid, int32_t type, int32_t thid,
                                 const std::string& message) {
  JSONX body;
  body.add("game", game);
  body.add("pid", pid);
  body.add("message", message);
  body.addInt("type", type);
  body.addInt("thid", thid);
  javaInvoke::executeHTTPRequest("messagepost", "/Message.svc/Rest/message", body.getJSON());
}

void SupportScene::requestResponse(engine::Ref* envelope) {
  const ServerAnswer answer(envelope);
  // Answers may carry player ids: the log names the command and the size only.
  engine::logf(engine::LogLevel::Debug, "support", "response: %s (%zu bytes)", answer.command().c_str(),
               answer.dataSize());
  const std::string& command = answer.command();
  if (!answer.connected()) {
    showStatus(listStatus ? listStatus : postStatus, "Error! unable to connect", true);
    return;
  }
  if (command == "messagepost") {
    if (answer.success()) {
      showStatus(postStatus, "Message posted successfully", false);
      return;
    }
    showStatus(postStatus, "Error! while postin message!", true);
    // A login the server no longer knows is dropped: the next send or post
    // asks for a login instead of failing the same way.
    if (answer.text("error") == ScoreService::kPleaseLogIn && !gameData::getData()->pid.empty()) {
      gameData::getData()->pid.clear();
      gameData::getData()->save();
    }
    return;
  }
  // The post dialog answers nothing else.
  if (isPostDialog) return;

  if (command == "messages") {
    answerMessages(answer);
  } else if (command == "login") {
    answerLogin(answer);
  } else if (command == "devkey") {
    const std::string devid = answer.text("devid");
    if (answer.success() && !devid.empty()) {
      gameData::getData()->devid = devid;
      gameData::getData()->save();
    } else {
      showStatus(listStatus, "Error in registering app", true);
    }
  }
}

void SupportScene::answerMessages(const ServerAnswer& answer) {
  if (!answer.success()) {
    showStatus(listStatus, "Error! while retrieving profile", true);
    return;
  }
  const auto items = answer.rows("itemlist");
  if (!items.empty()) {
    std::vector<engine::Ptr<supportmessage>> page;
    page.reserve(items.size());
    for (const auto& item : items) {
      auto entry = supportmessage::create(item.text("msg"), item.text("name"));
      entry->pid = item.text("pid");
      entry->id = item.integer("id");
      entry->thid = item.integer("thid");
      page.push_back(std::move(entry));
    }
    messages = std::move(page);
  }
  if (nextButton) nextButton->setEnabled(!items.empty());
  if (table) table->reloadData();
  if (listStatus) listStatus->setString("");
}

void SupportScene::answerLogin(const ServerAnswer& answer) {
  // Only the answer to the form this screen opened, while it is still shown.
  if (!loginFormOpen()) return;
  gameData* record = gameData::getData();
  if (!answer.success()) {
    record->uid.clear();
    if (postStatus) postStatus->setString("Error! while authentication");
    return;
  }
  const std::string pid = answer.text("pid");
  if (answer.text("valid") != "yes" || pid.empty()) return;
  record->pid = pid;
  record->save();

  // The form goes without its own closing; the screen's buttons open again.
  if (LoginDialog* form = loginDialog) form->removeFromParent();
  loginDialog.reset();
  dialogOpen = false;

  const int32_t action = pendingAction;
  pendingAction = kNoAction;
  if (action == kSendFeedback)
    sendFeedback();
  else if (action == kOpenPostDialog)
    openPostDialog(false);
}
