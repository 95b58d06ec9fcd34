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
  std::string_view contentType = "application/json";  // a literal
  bool refused = false;  // a refusal answered 200 (a wrong password): counted and logged as one
  // Not answered: the request was handled where the store must not be waited
  // on and would have had to (a cache miss); run it again where it may.
  bool needsStore = false;
};

struct Services {
  const config::Settings& settings;
  store::Store& store;
  rank::Ranks& ranks;
  const auth::FieldCipher& cipher;
  std::function<std::int64_t()> clock;  // Unix seconds
};

inline constexpr std::size_t kBodyLimit = 64 * 1024;

// Where the HTTP server runs a route's work. Its connection threads answer
// what memory holds and never wait on the store: one slow commit would hold up
// every connection of the thread. Routes that read or write the store run on
// the store pool; the slow ones (they hash or verify a password, or wait out
// a time floor) on a pool of their own. A memory route whose caches miss is
// answered needsStore on a connection thread and run again on the store pool.
enum class Work { memory, store, slow };
Work workOf(std::string_view target);
// Whether the dispatcher answers this target (a route, /health, /metrics);
// the HTTP front serves files only for the others.
bool routed(std::string_view target);

class Api {
 public:
  explicit Api(Services services);
  ~Api();
  Api(const Api&) = delete;
  Api& operator=(const Api&) = delete;

  // With mayWaitOnStore false (a connection thread), a request that would
  // wait on the store is not answered: see Response::needsStore.
  Response handle(const Request& request, bool mayWaitOnStore = true);
  // The answer to a request turned away because the store's queue of work is
  // full: 503 "unavailable" (the game tries again later), counted and logged
  // as a refusal of its route.
  Response busy(const Request& request);
  // A connection the HTTP front turned away at its caps, counted for /metrics.
  void connectionRefused(ConnectionRefusal why);
  // Refills every rank board from the store (at start).
  bool loadRanks();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ornaly::api
