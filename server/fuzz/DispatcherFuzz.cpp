// libFuzzer target over the request dispatcher: every input becomes one
// request (route, credential, method and body chosen by the first bytes)
// against a real SQLite store in memory. The markers @DEV@ and @TOK@ in a body
// are replaced by a live device key and login token, so inputs reach past
// the key checks.
#include "server/api/Api.h"
#include "server/auth/FieldCipher.h"
#include "server/auth/Secrets.h"
#include "server/rank/Ranks.h"
#include "server/store/SqliteStore.h"

#include <rapidjson/document.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace ornaly;

// The first input byte picks an entry modulo the table's length of 20, so byte 21 picks index 1.
// Reordering or adding entries changes which route a saved input reaches.
const char* const kPaths[] = {
    "/Score.svc/Rest/devid",
    "/Score.svc/Rest/myrank",
    "/Score.svc/Rest/topscores",
    "/users.svc/Rest/richest",
    "/Score.svc/Rest/score",
    "/Score.svc/Rest/backup",
    "/Score.svc/Rest/activate",
    "/Score.svc/Rest/restore",
    "/users.svc/Rest/coins",
    "/users.svc/Rest/credits",
    "/users.svc/Rest/valid1",
    "/users.svc/Rest/password1",
    "/users.svc/Rest/account1",
    "/users.svc/Rest/profile1",
    "/users.svc/Rest/updateprofile1",
    "/Message.svc/Rest/messages",
    "/Message.svc/Rest/message",
    "/health",
    "/metrics",
    "/nowhere",
};

// Kept for the whole process: what one input changes in the store can still be there for the next,
// so a result may depend on the inputs run before it.
struct World {
  config::Settings settings;
  std::unique_ptr<store::Store> db;
  std::unique_ptr<rank::Ranks> ranks;
  std::unique_ptr<auth::FieldCipher> cipher;
  std::unique_ptr<api::Api> api;
  std::string device;
  std::string token;
  std::string credential = "ZnI5ei5yqyPnXZ81vTQg";
};

World& world() {
  // Built by the first input and never deleted, so no destructor runs at exit.
  static World* w = [] {
    auto* made = new World;
    if (!auth::initialise()) std::abort();
    made->settings.credential = made->credential;
    // One pass over 8 KiB instead of the default three over 64 MiB, so inputs that hash a password
    // stay quick.
    made->settings.pwhashOps = 1;
    made->settings.pwhashMemory = 8 << 10;
    // A perMinute of 0 switches a limit off; otherwise the stream of inputs would soon meet
    // refusals instead of the handlers.
    for (auto limit : {&config::Settings::loginLimit, &config::Settings::accountLimit, &config::Settings::pwdresetLimit,
                       &config::Settings::devkeyLimit, &config::Settings::messagepostLimit,
                       &config::Settings::coinsupdateLimit, &config::Settings::backupLimit}) {
      made->settings.*limit = {0, 0};
    }
    made->db = store::openSqliteStore(":memory:");
    made->ranks = rank::makeRanks({});
    auto server = auth::generateKeyPair();
    auto game = auth::generateKeyPair();
    made->cipher = std::make_unique<auth::FieldCipher>(server.secretBase64, game.publicBase64);
    if (!made->db || !made->ranks || !made->cipher->ready()) std::abort();
    // The clock stands still at 1'800'000'000, which keeps runs repeatable. The token added below
    // uses the same moment and one 100'000'000 seconds later, so change these numbers together.
    made->api = std::make_unique<api::Api>(api::Services{made->settings, *made->db, *made->ranks, *made->cipher,
                                                         [] { return std::int64_t{1'800'000'000}; }});
    made->device = auth::newToken();
    made->db->addDevice("orvane", auth::tokenHash(made->device), "pdevice", 1);
    auto account = made->db->createAccount({"fuzzer", "x", "f@example.org", "Fuzz", "pfuzz", 1});
    made->token = auth::newToken();
    made->db->addToken(auth::tokenHash(made->token), {*account, 1'800'000'000, 1'900'000'000});
    return made;
  }();
  return *w;
}

// The search resumes behind the inserted text, so a replacement that contains the marker is not
// expanded again. from must not be empty, or the loop would never end.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  World& w = world();
  const char* path = kPaths[data[0] % std::size(kPaths)];
  // Bit 0 selects the right credential, bit 1 GET, bit 2 the client address: 5 means a valid
  // credential, POST and 10.0.0.1.
  std::uint8_t flags = data[1];
  std::string body(reinterpret_cast<const char*>(data + 2), size - 2);
  replaceAll(body, "@DEV@", w.device);
  replaceAll(body, "@TOK@", w.token);
  std::string credential = (flags & 1) ? "Basic " + w.credential : "Basic nope";
  api::Request request{(flags & 2) ? "GET" : "POST", path, credential, body, (flags & 4) ? "10.0.0.1" : "10.0.0.2"};
  api::Response response = w.api->handle(request);
  if (response.status < 100 || response.status > 599 || response.body.empty()) std::abort();
  if (response.contentType == "application/json") {
    // Every answer is one JSON object with a "status" string.
    rapidjson::Document answer;
    answer.Parse(response.body.c_str());
    // The order matters: HasMember needs an object, and operator[] needs the member to exist.
    if (answer.HasParseError() || !answer.IsObject() || !answer.HasMember("status") || !answer["status"].IsString()) {
      std::abort();
    }
  }
  return 0;
}
