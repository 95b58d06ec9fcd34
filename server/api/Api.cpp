#include "server/api/Api.h"

#include "server/api/Handlers.h"
#include "server/auth/RateLimiter.h"
#include "server/auth/Secrets.h"
#include "server/log/OncePerClient.h"
#include "server/log/ServerLog.h"

#include <chrono>
#include <optional>
#include <vector>

namespace ornaly::api {
namespace {

// Where a route's work runs (see Work): memory routes answer from the rank
// index and the caches (the store only on a miss), store routes read or write
// the store every time, slow ones hash or verify a password, or wait out a
// time floor.
struct Route {
  const char* command;
  const char* path;
  Handler handler;
  config::RateLimit config::Settings::*limit;  // nullptr: no per-client limit
  Work work;
};

// A memory route is run twice when its caches miss (first on a connection
// thread, then on the store pool): it has no rate limit, which would count
// it twice.
const Route kRoutes[] = {
    {"devkey", "/Score.svc/Rest/devid", &devkey, &config::Settings::devkeyLimit, Work::store},
    {"myrank", "/Score.svc/Rest/myrank", &myrank, nullptr, Work::memory},
    {"topscores", "/Score.svc/Rest/topscores", &topscores, nullptr, Work::memory},
    {"richest", "/users.svc/Rest/richest", &richest, nullptr, Work::store},
    {"postscore", "/Score.svc/Rest/score", &postscore, &config::Settings::backupLimit, Work::store},
    {"backup", "/Score.svc/Rest/backup", &backup, &config::Settings::backupLimit, Work::store},
    {"activate", "/Score.svc/Rest/activate", &activate, nullptr, Work::store},
    {"restore", "/Score.svc/Rest/restore", &restore, nullptr, Work::store},
    {"coins", "/users.svc/Rest/coins", &coins, nullptr, Work::store},
    {"coinsupdate", "/users.svc/Rest/credits", &coinsupdate, &config::Settings::coinsupdateLimit, Work::store},
    {"login", "/users.svc/Rest/valid1", &login, &config::Settings::loginLimit, Work::slow},
    {"pwdreset", "/users.svc/Rest/password1", &pwdreset, &config::Settings::pwdresetLimit, Work::slow},
    {"account", "/users.svc/Rest/account1", &account, &config::Settings::accountLimit, Work::slow},
    {"profile", "/users.svc/Rest/profile1", &profile, nullptr, Work::store},
    {"updateprofile", "/users.svc/Rest/updateprofile1", &updateprofile, nullptr, Work::slow},
    {"messages", "/Message.svc/Rest/messages", &messages, nullptr, Work::store},
    {"messagepost", "/Message.svc/Rest/message", &messagepost, &config::Settings::messagepostLimit, Work::store},
};
constexpr std::size_t kRouteCount = std::size(kRoutes);
constexpr std::size_t kHealthRoute = kRouteCount;
constexpr std::size_t kMetricsRoute = kRouteCount + 1;
constexpr std::size_t kOtherRoute = kRouteCount + 2;

std::vector<std::string> routeNames() {
  std::vector<std::string> names;
  for (const auto& route : kRoutes) names.emplace_back(route.command);
  names.emplace_back("health");
  names.emplace_back("metrics");
  names.emplace_back("other");
  return names;
}

std::size_t findRoute(std::string_view target) {
  // The query part (never sent by the game) does not select a route.
  target = target.substr(0, target.find('?'));
  for (std::size_t i = 0; i < kRouteCount; ++i) {
    if (target == kRoutes[i].path) return i;
  }
  if (target == "/health") return kHealthRoute;
  if (target == "/metrics") return kMetricsRoute;
  return kOtherRoute;
}

bool trustedProxy(std::string_view address, const std::vector<std::string>& proxies) {
  for (const auto& proxy : proxies) {
    if (proxy == address) return true;
  }
  return false;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The address the limits and the log use: the peer's, or behind the
// operator's proxies the right-most X-Forwarded-For address that is not one of
// them. Each proxy appends the address it was reached from (nginx to the one
// line, HAProxy as a line of its own; the server sees every line joined by
// commas, in order), so everything left of that address was written by the
// client and proves nothing.
std::string_view clientOf(const Request& request, const std::vector<std::string>& proxies) {
  if (!trustedProxy(request.client, proxies)) return request.client;
  std::string_view rest = request.forwardedFor;
  std::string_view hop;
  while (!rest.empty()) {
    auto comma = rest.rfind(',');
    hop = trimmed(comma == std::string_view::npos ? rest : rest.substr(comma + 1));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
    if (hop.empty() || hop.size() > 64) return request.client;  // malformed: trust only the peer
    if (!trustedProxy(hop, proxies)) return hop;
  }
  // Every hop was one of the proxies (or there was none): the left-most one.
  return hop.empty() ? request.client : hop;
}

double monotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

struct Api::Impl {
  explicit Impl(Services s) : services(std::move(s)), credential(services.settings.credential), metrics(routeNames()) {
    for (const auto& route : kRoutes) {
      limiters.emplace_back(route.limit ? std::make_unique<auth::RateLimiter>(services.settings.*route.limit)
                                        : nullptr);
    }
  }

  Response dispatch(std::size_t route, const Request& request, std::string_view client, bool mayWaitOnStore) {
    if (route == kOtherRoute) return failure(404, "unknown path");
    if (route == kHealthRoute) return health();
    if (route == kMetricsRoute) {
      return {200, metrics.render() + renderRankHealth(services.ranks.health()) + storeMetrics(),
              "text/plain; version=0.0.4"};
    }
    if (request.method != "POST") return failure(405, "use POST");
    if (request.body.size() > kBodyLimit) return failure(413, "request body too large");
    if (!credential.matches(request.credential)) {
      return failure(401, "unknown application");
    }
    if (limiters[route] && !limiters[route]->allow(client, monotonicSeconds())) {
      return failure(429, "too many requests, try again later");
    }
    std::string error;
    Fields fields;
    if (!fields.parse(request.body, error)) return failure(400, error);
    Call call{services, devices, rows, fields, client, mayWaitOnStore};
    try {
      return kRoutes[route].handler(call);
    } catch (const store::Unavailable&) {
      // Already logged by the store; the client learns only that it may try again.
      return unavailable();
    } catch (const StoreNeeded&) {
      Response again;
      again.needsStore = true;
      return again;
    }
  }

  std::string storeMetrics() {
    auto stats = services.store.stats();
    std::string out;
    if (stats.walBytes >= 0) {
      out += "# HELP ornaly_store_wal_bytes Size of the store's write-ahead log file.\n";
      out += "# TYPE ornaly_store_wal_bytes gauge\n";
      out += "ornaly_store_wal_bytes " + std::to_string(stats.walBytes) + "\n";
      out += "# HELP ornaly_store_checkpoints_total Checkpoints of the write-ahead log, by outcome.\n";
      out += "# TYPE ornaly_store_checkpoints_total counter\n";
      out += "ornaly_store_checkpoints_total{outcome=\"done\"} " + std::to_string(stats.checkpoints) + "\n";
      out += "ornaly_store_checkpoints_total{outcome=\"failed\"} " + std::to_string(stats.checkpointFailures) + "\n";
    }
    return out;
  }

  // 200 when the store and the ranks answer now, 503 naming the one that
  // does not. Ranks shared with other instances also say how current they
  // are: a stale instance still answers from what it holds, so it stays in
  // service.
  Response health() {
    bool storeUp = services.store.probe();
    const rank::RankHealth ranks = services.ranks.health();
    bool ranksUp = services.ranks.size(rank::Board::allTime).has_value();
    Answer answer(storeUp && ranksUp ? "success" : "failed");
    if (!storeUp || !ranksUp) answer.add("error", "unavailable");
    answer.add("store", storeUp ? "ok" : "failed")
        .add("ranks", !ranksUp       ? "failed"
                      : ranks.shared ? ranks.state
                                     : "ok");
    return {storeUp && ranksUp ? 200 : 503, answer.text()};
  }

  // Counts an answer, and logs a refusal (one line per client a minute: a
  // client with a wrong credential would otherwise write one per request).
  void finish(std::size_t route, std::string_view client, double started, const Response& response) {
    metrics.record(route, response.status, monotonicSeconds() - started);
    if ((response.status < 400 && !response.refused) || route == kOtherRoute) return;
    metrics.refused(route);
    std::uint64_t held = 0;
    if (refusalLog.admit(client, started, held)) {
      log::write(response.status >= 500 ? log::Level::error : log::Level::info, "request_refused",
                 {{"route", route < kRouteCount ? kRoutes[route].command : "admin"},
                  {"code", std::to_string(response.status)},
                  {"client", client},
                  {"held", std::to_string(held)}});
    }
    metrics.setHeldLines(refusalLog.heldTotal());
  }

  Services services;
  const auth::CredentialCheck credential;
  DeviceCache devices{services.settings.scoreGame};
  RowCache rows;
  Metrics metrics;
  log::OncePerClient refusalLog;
  std::vector<std::unique_ptr<auth::RateLimiter>> limiters;
};

// /health and /metrics stay on the connection threads: the health probe is
// one trivial read on a connection the pool keeps for these threads (see
// storeCallers), and a balancer must hear from an instance whose store queue
// is full.
Work workOf(std::string_view target) {
  std::size_t route = findRoute(target);
  return route < kRouteCount ? kRoutes[route].work : Work::memory;
}

bool routed(std::string_view target) { return findRoute(target) != kOtherRoute; }

Api::Api(Services services) : impl_(std::make_unique<Impl>(std::move(services))) {
  impl_->services.ranks.setHooks(
      {[this] { return loadRanks(); },
       [this](rank::Board board, rank::PlayerId player) { impl_->rows.forget(board, player); }});
}

Api::~Api() { impl_->services.ranks.setHooks({}); }

Response Api::handle(const Request& request, bool mayWaitOnStore) {
  double started = monotonicSeconds();
  std::size_t route = findRoute(request.target);
  std::string_view client = clientOf(request, impl_->services.settings.trustedProxies);
  Response response = impl_->dispatch(route, request, client, mayWaitOnStore);
  if (response.needsStore) return response;  // counted when it is answered
  impl_->finish(route, client, started, response);
  return response;
}

void Api::connectionRefused(ConnectionRefusal why) { impl_->metrics.connectionRefused(why); }

Response Api::busy(const Request& request) {
  double started = monotonicSeconds();
  std::size_t route = findRoute(request.target);
  Response response = unavailable();
  impl_->finish(route, clientOf(request, impl_->services.settings.trustedProxies), started, response);
  return response;
}

bool Api::loadRanks() {
  auto& s = impl_->services;
  std::vector<rank::RankRow> rows;
  for (const auto& entry : s.store.allScores(s.settings.scoreGame)) {
    rows.push_back({entry.device, entry.score, entry.postedAt});
  }
  bool ok = true;
  for (auto board : {rank::Board::daily, rank::Board::weekly, rank::Board::allTime}) {
    ok = s.ranks.load(board, rows) && ok;
  }
  std::vector<rank::RankRow> coinRows;
  for (const auto& entry : s.store.allCoins()) {
    if (entry.coins > 0) coinRows.push_back({entry.account, static_cast<double>(entry.coins), 0});
  }
  ok = s.ranks.load(rank::Board::coins, coinRows) && ok;
  log::write(ok ? log::Level::info : log::Level::error, "ranks_loaded",
             {{"scores", std::to_string(rows.size())}, {"coins", std::to_string(coinRows.size())}});
  return ok;
}

Response success(Answer& answer) { return {200, answer.text()}; }

Response success() {
  Answer answer("success");
  return success(answer);
}

Response failure(int httpStatus, std::string_view error) {
  Answer answer("failed");
  answer.add("error", error);
  return {httpStatus, answer.text()};
}

Response unavailable() { return failure(503, "unavailable"); }

Response invalid(const Call& call) { return failure(400, call.in.error()); }

std::optional<store::Account> accountOf(Call& call, const std::string& token, Response& out, store::Token* issued) {
  if (!auth::looksLikeToken(token)) {
    out = failure(401, "please log in");
    return std::nullopt;
  }
  auto found = call.store().findToken(auth::tokenHash(token), call.now());
  auto account = found ? call.store().findAccount(found->account) : std::nullopt;
  if (!account) out = failure(401, "please log in");
  if (account && issued) *issued = *found;
  return account;
}

std::optional<store::DeviceId> deviceOf(Call& call, std::string_view key, Response& out) {
  auto device = auth::looksLikeToken(key) ? call.devices.find(call.storeOf(), key) : std::nullopt;
  if (!device) out = failure(403, "unknown device, register it first");
  return device;
}

bool validGame(std::string_view game) {
  if (game.empty() || game.size() > 32) return false;
  for (char c : game) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace ornaly::api
