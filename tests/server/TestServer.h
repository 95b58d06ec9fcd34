#pragma once
// A real server in the test process: SQLite store in a private folder, the
// in-memory ranks, a scripted clock and an HTTP server on an ephemeral port of
// 127.0.0.1. Tests talk to it over real HTTP in the game's wire form and play
// the game's side of the field cipher.
#include "HttpClient.h"
#include "TempDir.h"
#include "server/api/Api.h"
#include "server/auth/FieldCipher.h"
#include "server/config/Config.h"
#include "server/http/HttpServer.h"
#include "server/rank/Ranks.h"
#include "server/store/Store.h"

#include <rapidjson/document.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace ornaly::testing {

inline constexpr const char* kCredential = "dGVzdC1jcmVkLTEy";

struct Reply {
  int http = 0;
  std::string body;
  rapidjson::Document json;

  bool ok() const;  // "status" is exactly "success"
  // A string member ("" when absent or not a string).
  std::string text(const char* key) const;
  bool has(const char* key) const;
};

// Puts something between the server and its store (a failing store).
using StoreWrapper = std::function<std::unique_ptr<store::Store>(std::unique_ptr<store::Store>)>;

class TestServer {
 public:
  explicit TestServer(std::function<void(config::Settings&)> adjust = {}, StoreWrapper wrap = {});
  ~TestServer();

  int port() const { return port_; }
  Reply post(const std::string& path, const std::string& body, const std::string& credential = kCredential);
  Reply raw(const std::string& request);

  // The server's clock starts at the real time (the operator's commands use
  // it) and moves only by advance().
  // The game's side of the cipher.
  std::string enc(const std::string& plain) const;
  std::optional<std::string> dec(const std::string& field) const;

  // Shortcuts for the paths most cases need first.
  std::string registerDevice();
  void createAccount(const std::string& uid, const std::string& password, const std::string& email = "",
                     const std::string& name = "");
  std::string login(const std::string& uid, const std::string& password);

  store::Store& store() { return *store_; }
  rank::Ranks& ranks() { return *ranks_; }
  const config::Settings& settings() const { return settings_; }
  void advance(std::int64_t seconds) { clock_ += seconds; }
  std::int64_t now() const { return clock_.load(); }
  std::string dataDir() const { return dir_.path().string(); }

 private:
  TempDir dir_;
  config::Settings settings_;
  std::atomic<std::int64_t> clock_;
  std::unique_ptr<store::Store> store_;
  std::unique_ptr<rank::Ranks> ranks_;
  std::unique_ptr<auth::FieldCipher> cipher_;
  unsigned char serverPublic_[32] = {};
  std::unique_ptr<auth::FieldCipher> gameSide_;
  std::unique_ptr<api::Api> api_;
  std::unique_ptr<http::HttpServer> http_;
  std::thread thread_;
  int port_ = 0;
};

// Settings every test server starts from: low password cost, no rate limits.
config::Settings testSettings();

}  // namespace ornaly::testing
