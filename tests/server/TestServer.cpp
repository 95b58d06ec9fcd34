/*
 * Starts a complete server inside the test process and plays the game client against it. The
 * constructor builds store, ranks, ciphers, API and HTTP listener in that order, since each later
 * part holds references to earlier ones, and then runs the listener on its own thread. Requests go
 * through post or raw over a real socket and come back as a Reply with the parsed JSON. Both ends
 * of the field cipher live here, so tests can seal what the server reads and open what it answers.
 */
#include "TestServer.h"

#include "server/app/Backends.h"
#include "server/auth/Secrets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <stdexcept>

namespace ornaly::testing {

bool Reply::ok() const { return text("status") == "success"; }

// The object check comes first because RapidJSON's HasMember may only be called on an object, and
// a body that isn't JSON leaves json null.
bool Reply::has(const char* key) const { return json.IsObject() && json.HasMember(key); }

std::string Reply::text(const char* key) const {
  if (!json.IsObject()) return "";
  auto it = json.FindMember(key);
  if (it == json.MemberEnd() || !it->value.IsString()) return "";
  // The explicit length keeps text after an embedded zero character.
  return {it->value.GetString(), it->value.GetStringLength()};
}

config::Settings testSettings() {
  config::Settings s;
  s.credential = kCredential;
  s.pwhashOps = 1;
  s.pwhashMemory = 8 << 10;
  s.threads = 2;
  for (auto limit : {&config::Settings::loginLimit, &config::Settings::accountLimit, &config::Settings::pwdresetLimit,
                     &config::Settings::devkeyLimit, &config::Settings::messagepostLimit,
                     &config::Settings::coinsupdateLimit, &config::Settings::backupLimit}) {
    s.*limit = {0, 0};
  }
  return s;
}

TestServer::TestServer(std::function<void(config::Settings&)> adjust, StoreWrapper wrap)
    : settings_(testSettings()), clock_(std::time(nullptr)) {
  if (!auth::initialise()) throw std::runtime_error("libsodium");
  settings_.dataDir = dir_.path().string();
  // Runs after the defaults and dataDir are set, so a test can override either, and before the
  // store and ranks are opened from them.
  if (adjust) adjust(settings_);
  store_ = app::openStore(settings_);
  if (store_ && wrap) store_ = wrap(std::move(store_));
  ranks_ = app::openRanks(settings_, [this] { return clock_.load(); });
  auto serverKeys = auth::generateKeyPair();
  auto gameKeys = auth::generateKeyPair();
  // Each side combines its own secret key with the other's public key, so what one seals the other
  // can open.
  cipher_ = std::make_unique<auth::FieldCipher>(serverKeys.secretBase64, gameKeys.publicBase64);
  gameSide_ = std::make_unique<auth::FieldCipher>(gameKeys.secretBase64, serverKeys.publicBase64);
  auto pub = auth::fromBase64(serverKeys.publicBase64);
  std::memcpy(serverPublic_, pub->data(), 32);
  if (!store_ || !ranks_ || !cipher_->ready()) throw std::runtime_error("test server parts");
  api_ = std::make_unique<api::Api>(
      api::Services{settings_, *store_, *ranks_, *cipher_, [this] { return clock_.load(); }});
  api_->loadRanks();
  http_ = std::make_unique<http::HttpServer>(http::optionsFor(settings_, "127.0.0.1", 0), *api_);
  std::string error;
  if (!http_->open(error)) throw std::runtime_error(error);
  std::string address = http_->address();
  port_ = std::stoi(address.substr(address.rfind(':') + 1));
  thread_ = std::thread([this] { http_->run(); });
}

// run() must have returned before the members it uses are destroyed.
TestServer::~TestServer() {
  http_->stop();
  thread_.join();
}

Reply TestServer::raw(const std::string& request) {
  HttpAnswer answer = httpExchange(port_, request);
  Reply reply;
  reply.http = answer.status;
  reply.body = answer.body;
  reply.json.Parse(reply.body.c_str());
  return reply;
}

Reply TestServer::post(const std::string& path, const std::string& body, const std::string& credential) {
  return raw(gameRequest(path, body, credential));
}

std::string TestServer::enc(const std::string& plain) const {
  return auth::FieldCipher::sealTo(plain, serverPublic_).value_or("");
}

std::optional<std::string> TestServer::dec(const std::string& field) const { return gameSide_->open(field); }

std::string TestServer::registerDevice() {
  Reply r = post("/Score.svc/Rest/devid", R"({"game":"orvane"})");
  EXPECT_TRUE(r.ok()) << r.body;
  return r.text("devid");
}

// The name goes into the JSON unescaped, so it must not contain quotes or backslashes.
void TestServer::createAccount(const std::string& uid, const std::string& password, const std::string& email,
                               const std::string& name) {
  Reply r = post("/users.svc/Rest/account1", R"({"name":")" + name + R"(","email":")" + enc(email) + R"(","uid":")" +
                                                 enc(uid) + R"(","pass":")" + enc(password) + R"(","type":1})");
  EXPECT_TRUE(r.ok()) << r.body;
}

// Expects the login to succeed. To test a refused one, use post directly.
std::string TestServer::login(const std::string& uid, const std::string& password) {
  Reply r = post("/users.svc/Rest/valid1", R"({"uid":")" + enc(uid) + R"(","pass":")" + enc(password) + R"("})");
  EXPECT_TRUE(r.ok()) << r.body;
  EXPECT_EQ(r.text("valid"), "yes") << r.body;
  return r.text("pid");
}

}  // namespace ornaly::testing
