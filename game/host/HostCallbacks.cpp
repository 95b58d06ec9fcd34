/*
 * Turns host callbacks into notifications for the game's screens, touching the player record only
 * for a login or a challenge start. Typed callers use the plain functions directly; script text
 * enters through deliverByName, which settles the name, checks the arguments and then calls the
 * same functions, so both routes have the same effects. The count of unanswered requests is the
 * one piece of state kept here: requestSent raises it and httpResponse lowers it.
 */
#include "game/host/HostCallbacks.h"

#include <cctype>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "engine/core/Log.h"
#include "engine/platform/NotificationCenter.h"
#include "game/host/HostRecord.h"

namespace hostcallbacks {
namespace {

constexpr const char* kTag = "HostCallback";
constexpr std::string_view kExportPrefix = "Java_com_kv_oy_FSAds_";

// Leaves *value untouched when the text is none of the four words; the match is exact, so "True"
// is refused.
bool parseFlag(const std::string& text, bool* value) {
  if (text == "1" || text == "true")
    *value = true;
  else if (text == "0" || text == "false")
    *value = false;
  else
    return false;
  return true;
}

// Puts one space between arguments, whatever separated them before; when first is past the end the
// result is empty, which is how a callback without a body arrives.
std::string joinFrom(const std::vector<std::string>& args, size_t first) {
  std::string out;
  for (size_t i = first; i < args.size(); ++i) {
    if (i > first) out += ' ';
    out += args[i];
  }
  return out;
}

// "Java_com_kv_oy_FSAds_ApiRankUpdate", "ApiRankUpdate", "apirankupdate" and
// "rankupdate" all name the same callback.
std::string canonicalName(std::string_view name) {
  // deliverByName compares with these exact spellings, so a new callback needs an entry here, to
  // be found in any letter case, as well as a branch there.
  static const char* const kNames[] = {
      "ApiHTTPResponse", "ApiRankUpdate",   "ApiLoginResult", "ApiStartChallenge", "ApiNetworkConnect",
      "ApiOnBackup",     "ApiScoreRestore", "ApiScoreUpdate", "ApiCoinUpdate",     "ApiMiniGameDisabled"};
  if (name.starts_with(kExportPrefix)) name.remove_prefix(kExportPrefix.size());
  auto lower = [](std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  std::string wanted = lower(name);
  for (const char* known : kNames) {
    std::string candidate = lower(known);
    // substr(3) drops "api": "RankUpdate" is lowered to "rankupdate", equals the tail of
    // "apirankupdate" and returns "ApiRankUpdate".
    if (wanted == candidate || wanted == candidate.substr(3)) return known;
  }
  return std::string(name);
}

// Requests sent whose answer has not come back (game thread only).
int awaited = 0;

}  // namespace

// The body goes in as a JSON string, not as nested JSON, so a reader has to parse it a second
// time: body {"a":1} for command x gives {"data":"{\"a\":1}","command":"x"}. Passing the lengths
// keeps text after a zero byte.
std::string makeEnvelope(const std::string& command, const std::string& data) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartObject();
  writer.Key("data");
  writer.String(data.data(), static_cast<rapidjson::SizeType>(data.size()));
  writer.Key("command");
  writer.String(command.data(), static_cast<rapidjson::SizeType>(command.size()));
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

void requestSent() { ++awaited; }

int requestsAwaitingAnswer() { return awaited; }

void httpResponse(const std::string& command, const std::string& data) {
  if (awaited > 0) --awaited;
  // Bodies may carry tokens and keys: the log names the command and the size.
  engine::logf(engine::LogLevel::Debug, kTag, "CPP call success: %s (%zu bytes)", command.c_str(), data.size());
  // An empty body (no connection) is posted too, so the screen that waits
  // shows its connection error instead of waiting for ever.
  std::string envelope = makeEnvelope(command, data);
  // Must stay ahead of the post, which moves the envelope away.
  engine::logf(engine::LogLevel::Debug, kTag, "httpresponse: %s (%zu bytes)", command.c_str(), envelope.size());
  engine::NotificationCenter::instance().postText("httpresponse", std::move(envelope));
}

void rankUpdate(const std::string& rank) { engine::NotificationCenter::instance().postText("rankupdate", rank); }

void loginResult(const std::string& uid, const std::string& pwd, const std::string& pid, bool ok) {
  if (ok) {
    const auto& record = hostRecordAccess();
    // The record is written and saved before the post, so whoever handles "userloggedin" finds the
    // new login there. Unset entries are skipped because calling an empty std::function throws.
    if (record.storeLogin) record.storeLogin(uid, pwd, pid);
    if (record.save) record.save();
  }
  engine::NotificationCenter::instance().postText("userloggedin", ok ? "1" : "0");
}

void startChallenge() {
  if (const auto& save = hostRecordAccess().save) save();
  engine::NotificationCenter::instance().post("challengestart");
}

void networkConnect(bool connected) {
  engine::NotificationCenter::instance().postText("networkconnection", connected ? "1" : "0");
}

bool deliverByName(std::string_view givenName, const std::vector<std::string>& args, std::string* error) {
  const std::string canonical = canonicalName(givenName);
  // A view into canonical, which therefore has to live as long as the lambdas that use name.
  std::string_view name = canonical;
  auto need = [&](size_t count) {
    if (args.size() >= count) return true;
    *error = std::string(name) + " needs " + std::to_string(count) + " argument(s)";
    return false;
  };
  auto flag = [&](const std::string& text, bool* value) {
    if (parseFlag(text, value)) return true;
    *error = std::string(name) + ": \"" + text + "\" is not 1/0/true/false";
    return false;
  };
  bool value = false;
  if (name == "ApiHTTPResponse") {
    if (!need(1)) return false;
    httpResponse(args[0], joinFrom(args, 1));
  } else if (name == "ApiRankUpdate") {
    if (!need(1)) return false;
    rankUpdate(args[0]);
  } else if (name == "ApiLoginResult") {
    // The order matters: need(4) fails first on a short list, so args[3] is not read out of range.
    if (!need(4) || !flag(args[3], &value)) return false;
    loginResult(args[0], args[1], args[2], value);
  } else if (name == "ApiStartChallenge") {
    startChallenge();
  } else if (name == "ApiNetworkConnect") {
    if (!need(1) || !flag(args[0], &value)) return false;
    networkConnect(value);
  } else if (name == "ApiOnBackup" || name == "ApiScoreRestore" || name == "ApiScoreUpdate" ||
             name == "ApiCoinUpdate" || name == "ApiMiniGameDisabled") {
    // Accepted with no effect on the game.
  } else {
    *error = "unknown host callback \"" + std::string(name) + "\"";
    return false;
  }
  return true;
}

}  // namespace hostcallbacks
