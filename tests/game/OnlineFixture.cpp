/*
 * Sets up a recording host, a fresh score service and a known player before each online test, and
 * takes the host and observers away afterwards. Requests made by the screens end up in the
 * recorder, where sent and lastBody read them back, while answer feeds replies in through the
 * host's callback. Notifications a test has asked for with record gather in one list. The host and
 * the observers call back into the fixture, so neither may outlive it.
 */
#include "tests/game/OnlineFixture.h"

#include "engine/platform/NotificationCenter.h"
#include "game/host/HostCallbacks.h"
#include "game/online/ScoreService.h"
#include "game/state/gameData.h"

namespace gametest {

OnlineFixture::OnlineFixture() {
  struct Picture {
    const char* name;
    int width, height;
  };
  static constexpr Picture kPictures[] = {
      {"leaderboard/bg.png", 800, 1280},         {"leaderboard/header.png", 800, 130},
      {"leaderboard/board.png", 900, 1155},      {"leaderboard/popupheader.png", 730, 65},
      {"leaderboard/button1.png", 160, 85},      {"leaderboard/button3.png", 160, 85},
      {"leaderboard/buttonfocus1.png", 160, 85}, {"leaderboard/buttondisabled1.png", 160, 85},
      {"leaderboard/button4.png", 150, 69},      {"leaderboard/buttonfocus4.png", 150, 69},
      {"leaderboard/editbox1.png", 375, 55},     {"leaderboard/liststripe1.png", 730, 65},
      {"leaderboard/liststripe2.png", 730, 65},  {"leaderboard/loginbg.png", 574, 720},
      {"leaderboard/pause.png", 800, 1280},      {"leaderboard/leaderlogo.png", 258, 180},
  };
  for (const Picture& p : kPictures) image(p.name, p.width, p.height);
  auto host = std::make_unique<RecordingHost>();
  // Taken before the host is moved away below; from then on this pointer is the fixture's way to
  // it and owns nothing.
  recorder_ = host.get();
  host->encryptWith = [this](const std::string& text, const std::string&, const std::string&) {
    // cipherWorks is read at each call, so a test can make the cipher fail halfway through.
    return cipherWorks ? "enc(" + text + ")" : std::string();
  };
  host->decryptWith = [](const std::string& text, const std::string&, const std::string&) {
    // "enc(abc)" has 8 characters, so 3 are taken from position 4. Text without the prefix gives
    // the empty string, like a failed cipher.
    return text.size() >= 5 && text.rfind("enc(", 0) == 0 ? text.substr(4, text.size() - 5) : std::string();
  };
  setHost(std::move(host));
  ScoreService::instance().reset();
  gameData* record = gameData::getData();
  record->devid = "dev-1";
  record->pid.clear();
  record->uid.clear();
  record->name = "Ann";
  record->city = "Oslo";
  record->country = "Norway";
  record->score = 1234;
}

OnlineFixture::~OnlineFixture() {
  // The observers write to `posted`, so they have to go before the fixture's members do.
  engine::NotificationCenter::instance().removeAllObservers(this);
  setHost(nullptr);
}

void OnlineFixture::answer(const std::string& command, const std::string& data) {
  hostcallbacks::httpResponse(command, data);
}

std::vector<SentRequest> OnlineFixture::sent() const {
  std::vector<SentRequest> out;
  // The recorded arguments are read by position: command, path, body.
  for (const RecordingHost::Call& call : recorder_->callsOf("executeRequest"))
    out.push_back({call.args[0], call.args[1], call.args[2]});
  return out;
}

std::vector<SentRequest> OnlineFixture::sent(const std::string& command) const {
  std::vector<SentRequest> out;
  for (const SentRequest& request : sent())
    if (request.command == command) out.push_back(request);
  return out;
}

rapidjson::Document OnlineFixture::lastBody(const std::string& command) const {
  rapidjson::Document body;
  auto all = sent(command);
  // With no such request the text "null" is parsed, giving a null document instead of reading the
  // back of an empty list.
  body.Parse(all.empty() ? "null" : all.back().body.c_str());
  return body;
}

void OnlineFixture::record(const std::string& name) {
  engine::NotificationCenter::instance().addObserver(
      this,
      [this, name](engine::Ref* object) {
        auto text = dynamic_cast<engine::TextRef*>(object);
        // A notification without a text object is kept as "name=". All names share the list, so
        // order across names can be checked too.
        posted.push_back(name + "=" + (text ? text->text() : std::string()));
      },
      name);
}

}  // namespace gametest
