#pragma once
// What the endpoint families share: one call's context and the helpers that
// turn a problem into its answer.
#include "server/api/Api.h"
#include "server/api/DeviceCache.h"
#include "server/api/Json.h"
#include "server/api/RowCache.h"

#include <optional>

namespace ornaly::api {

// Thrown by Call::store() where the store must not be waited on; the request
// is then run again where it may (see Response::needsStore). A handler that
// can get here changes nothing before its first store call.
struct StoreNeeded {};

struct Call {
  Services& services;
  DeviceCache& devices;
  RowCache& rows;
  Fields& in;
  std::string_view client;
  bool mayWaitOnStore = true;

  const config::Settings& settings() const { return services.settings; }
  store::Store& store() const {
    if (!mayWaitOnStore) throw StoreNeeded{};
    return services.store;
  }
  // The store, asked for only when a cache misses.
  store::StoreOf storeOf() const {
    return [this]() -> store::Store& { return store(); };
  }
  std::int64_t now() const { return services.clock(); }
};

Response success(Answer& answer);
Response success();
Response failure(int httpStatus, std::string_view error);
// The answer when the store (or another backend) failed: the outcome is
// unknown to the client, which may try again later.
Response unavailable();
// The answer for a request whose fields did not validate.
Response invalid(const Call& call);

// The account a live login token names (and the token's record in issued);
// nullopt with the failure in out.
std::optional<store::Account> accountOf(Call& call, const std::string& token, Response& out,
                                        store::Token* issued = nullptr);
// The id of the device a device key names, of the ranked game; nullopt with
// the failure in out.
std::optional<store::DeviceId> deviceOf(Call& call, std::string_view key, Response& out);
// A game id: 1 to 32 letters, digits, '.', '_' or '-'.
bool validGame(std::string_view game);

using Handler = Response (*)(Call&);

Response devkey(Call&);
Response myrank(Call&);
Response topscores(Call&);
Response richest(Call&);
Response postscore(Call&);
Response backup(Call&);
Response activate(Call&);
Response restore(Call&);
Response coins(Call&);
Response coinsupdate(Call&);
Response login(Call&);
Response pwdreset(Call&);
Response account(Call&);
Response profile(Call&);
Response updateprofile(Call&);
Response messages(Call&);
Response messagepost(Call&);

}  // namespace ornaly::api
