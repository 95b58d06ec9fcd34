#pragma once
// The request dispatcher: everything between a complete HTTP request and its
// answer, independent of the transport (the HTTP server, the tests' fuzz
// target and the benches drive it directly).
//
// Order of checks for a POST: route known, body within the limit, request
// credential, per-client rate limit, JSON object, then the endpoint's own
// validation. Every answer is a JSON object with "status" ("success" only on
// success) and on failure a short user-safe "error".
#include "server/api/Metrics.h"
#include "server/auth/FieldCipher.h"
#include "server/config/Config.h"
#include "server/rank/Ranks.h"
#include "server/store/Store.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ornaly::api {

struct Request {
  std::string_view method;
  std::string_view target;
  std::string_view credential;  // the "KelvoraAuth" header value
  std::string_view body;
  std::string_view client;             // the peer's address, for rate limits
  std::string_view forwardedFor = {};  // "X-Forwarded-For", trusted only from the configured proxies
};

struct Response {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  bool refused = false;  // a refusal answered 200 (a wrong password): counted and logged as one
};

struct Services {
  const config::Settings& settings;
  store::Store& store;
  rank::Ranks& ranks;
  const auth::FieldCipher& cipher;
  std::function<std::int64_t()> clock;  // Unix seconds
};

inline constexpr std::size_t kBodyLimit = 64 * 1024;

// Routes that are slow by design (they hash or verify a password, or wait out
// a time floor): the HTTP server runs them off its connection threads.
bool hashesPasswords(std::string_view target);
// Whether the dispatcher answers this target (a route, /health, /metrics);
// the HTTP front serves files only for the others.
bool routed(std::string_view target);

class Api {
 public:
  explicit Api(Services services);
  ~Api();
  Api(const Api&) = delete;
  Api& operator=(const Api&) = delete;

  Response handle(const Request& request);
  // Refills every rank board from the store (at start).
  bool loadRanks();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ornaly::api
