/*
 * Turns configuration text into a Settings value that starts from the defaults. load reads the
 * file and hands its text to parse, which strips comments and blanks line by line, then looks the
 * key up in the table from setters; the function stored there checks the value and writes it into
 * the Settings being filled. The first line that fails ends parsing, and the result then carries a
 * message and no settings. Relative paths are resolved last, by load, once parsing has succeeded.
 */
#include "server/config/Config.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string_view>

namespace ornaly::config {
namespace {

// A newline is not in the set because getline has already removed it; \r is there for files with
// CRLF line ends.
std::string trim(const std::string& text) {
  auto begin = text.find_first_not_of(" \t\r");
  // Text of blanks alone must end here, since substr throws std::out_of_range when begin is npos.
  if (begin == std::string::npos) return "";
  auto end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

// Accepts the text only if from_chars consumes all of it and the value lies within low and high,
// both included. Empty text, "12x", a leading "+" or blank, and a value too large for the type are
// refused. On failure out keeps its old value.
template <typename Number>
bool number(const std::string& text, Number& out, Number low, Number high) {
  Number value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return false;
  out = value;
  return true;
}

// strtod also reads "inf" and "nan", so the finite check is needed beside the test for trailing
// characters. Zero and negative values are refused, and out changes only on success.
bool realNumber(const std::string& text, double& out) {
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !std::isfinite(value) || value <= 0) return false;
  out = value;
  return true;
}

// Reads "perMinute/burst": "30/10" gives 30 and 10. The halves are not trimmed, so "30 / 10" is
// refused. Both are parsed into a local first, so a bad burst cannot leave out half changed.
bool rate(const std::string& text, RateLimit& out) {
  auto slash = text.find('/');
  if (slash == std::string::npos) return false;
  RateLimit value;
  if (!number(text.substr(0, slash), value.perMinute, 0, 1'000'000) ||
      !number(text.substr(slash + 1), value.burst, 0, 1'000'000))
    return false;
  out = value;
  return true;
}

bool allOf(std::string_view text, bool (*ok)(char)) { return std::all_of(text.begin(), text.end(), ok); }

// An origin as browsers send it: "http://host" or "https://host:port", the
// scheme and host in lower case, no path.
bool validOrigin(std::string_view origin) {
  std::string_view rest = origin;
  if (rest.starts_with("https://")) {
    rest.remove_prefix(8);
  } else if (rest.starts_with("http://")) {
    rest.remove_prefix(7);
  } else {
    return false;
  }
  // The host: a bracketed IPv6 address or a lower-case name / IPv4 address.
  std::size_t hostEnd = rest.starts_with('[') ? rest.find(']') : rest.find(':');
  if (rest.starts_with('[')) {
    if (hostEnd == std::string_view::npos) return false;
    // Moves past the bracket so that it belongs to the host. For "[::1]:8080" find gives 4 and
    // hostEnd becomes 5: the characters checked are "::1", the host is "[::1]" and the port part
    // is ":8080".
    ++hostEnd;
    if (!allOf(rest.substr(1, hostEnd - 2),
               [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == ':' || c == '.'; }))
      return false;
  } else {
    // Without a colon find returned npos, which becomes the end of the text here.
    hostEnd = std::min(hostEnd, rest.size());
    if (!allOf(rest.substr(0, hostEnd),
               [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-'; }))
      return false;
  }
  std::string_view host = rest.substr(0, hostEnd);
  std::string_view port = rest.substr(hostEnd);
  // allOf holds for an empty range, so an empty host and "[]" get past the character checks and
  // are caught here.
  if (host.empty() || host == "[]" || host.size() > 253) return false;
  if (port.empty()) return true;
  if (port.front() != ':') return false;
  port.remove_prefix(1);
  return !port.empty() && port.size() <= 5 && allOf(port, [](char c) { return c >= '0' && c <= '9'; });
}

using Setter = std::function<bool(Settings&, const std::string&)>;

// The table is built on the first call and shared afterwards. The helper lambdas capture the
// member pointer by value, so the setters they return stay valid after this function has returned.
// A setter returns false to refuse a value.
const std::map<std::string, Setter>& setters() {
  auto text = [](std::string Settings::*field) {
    // The comma expression assigns and then yields true, so any text is accepted, including an
    // empty one.
    return Setter([field](Settings& s, const std::string& v) { return (s.*field = v, true); });
  };
  auto size = [](std::size_t Settings::*field, std::size_t high) {
    return Setter([=](Settings& s, const std::string& v) { return number(v, s.*field, std::size_t{1}, high); });
  };
  auto seconds = [](std::int64_t Settings::*field) {
    return Setter([=](Settings& s, const std::string& v) {
      return number(v, s.*field, std::int64_t{1}, std::int64_t{10} * 365 * 86400);
    });
  };
  auto limit = [](RateLimit Settings::*field) {
    return Setter([=](Settings& s, const std::string& v) { return rate(v, s.*field); });
  };
  static const std::map<std::string, Setter> table = {
      {"listen", text(&Settings::listen)},
      {"data_dir", text(&Settings::dataDir)},
      {"trusted_proxies",
       [](Settings& s, const std::string& v) {
         // Starts afresh so that a repeated key replaces the earlier list, as it does for single
         // values. Blank items are skipped: "a, ,b" gives "a" and "b".
         s.trustedProxies.clear();
         std::istringstream list(v);
         for (std::string item; std::getline(list, item, ',');) {
           item = trim(item);
           if (!item.empty()) s.trustedProxies.push_back(item);
         }
         return true;
       }},
      {"proxy_protocol",
       [](Settings& s, const std::string& v) {
         if (v != "on" && v != "off") return false;
         s.proxyProtocol = v == "on";
         return true;
       }},
      {"threads", [](Settings& s, const std::string& v) { return number(v, s.threads, 1, 256); }},
      {"credential", text(&Settings::credential)},
      {"store",
       [](Settings& s, const std::string& v) { return (v == "sqlite" || v == "postgres") && (s.store = v, true); }},
      {"sqlite_sync",
       [](Settings& s, const std::string& v) {
         if (v != "normal" && v != "full") return false;
         s.sqliteFullSync = v == "full";
         return true;
       }},
      {"postgres_url", text(&Settings::postgresUrl)},
      {"store_threads", [](Settings& s, const std::string& v) { return number(v, s.storeThreads, 1, 256); }},
      {"store_queue",
       [](Settings& s, const std::string& v) {
         return number(v, s.storeQueue, std::size_t{1}, std::size_t{1'000'000});
       }},
      {"rank_backend",
       [](Settings& s, const std::string& v) { return (v == "memory" || v == "redis") && (s.rankBackend = v, true); }},
      {"redis_host", text(&Settings::redisHost)},
      {"redis_port", [](Settings& s, const std::string& v) { return number(v, s.redisPort, 1, 65535); }},
      {"redis_key_prefix", text(&Settings::redisKeyPrefix)},
      {"rank_stale_ms", [](Settings& s, const std::string& v) { return number(v, s.rankStaleMs, 10, 3'600'000); }},
      {"tls_certificate", text(&Settings::tlsCertificate)},
      {"tls_private_key", text(&Settings::tlsPrivateKey)},
      {"cipher_secret_key", text(&Settings::cipherSecretKey)},
      {"cipher_game_public_key", text(&Settings::cipherGamePublicKey)},
      {"score_game", text(&Settings::scoreGame)},
      {"pwhash_ops",
       [](Settings& s, const std::string& v) { return number(v, s.pwhashOps, std::uint64_t{1}, std::uint64_t{20}); }},
      {"pwhash_memory_kib",
       [](Settings& s, const std::string& v) {
         std::uint64_t kib = 0;
         if (!number(v, kib, std::uint64_t{8}, std::uint64_t{4} << 20)) return false;
         // The file gives KiB and the setting holds bytes: 65536 becomes 67108864, the default.
         // The upper bound of 4 << 20 KiB is 4 GiB, which the 64-bit shift holds.
         s.pwhashMemory = kib << 10;
         return true;
       }},
      {"token_seconds", seconds(&Settings::tokenSeconds)},
      {"profile_window_seconds", seconds(&Settings::profileWindowSeconds)},
      {"reset_seconds", seconds(&Settings::resetSeconds)},
      {"reset_link", text(&Settings::resetLink)},
      {"name_max", size(&Settings::nameMax, 256)},
      {"city_max", size(&Settings::cityMax, 256)},
      {"country_max", size(&Settings::countryMax, 256)},
      {"backup_max", size(&Settings::backupMax, 32768)},
      {"message_max", size(&Settings::messageMax, 4096)},
      {"score_cap", [](Settings& s, const std::string& v) { return realNumber(v, s.scoreCap); }},
      {"rate_login", limit(&Settings::loginLimit)},
      {"rate_account", limit(&Settings::accountLimit)},
      {"rate_pwdreset", limit(&Settings::pwdresetLimit)},
      {"rate_devkey", limit(&Settings::devkeyLimit)},
      {"rate_messagepost", limit(&Settings::messagepostLimit)},
      {"rate_coinsupdate", limit(&Settings::coinsupdateLimit)},
      {"rate_backup", limit(&Settings::backupLimit)},

      {"coins_added_per_day",
       [](Settings& s, const std::string& v) {
         return number(v, s.coinsAddedPerDay, std::int64_t{0}, std::int64_t{1'000'000'000});
       }},
      {"audit_devices",
       [](Settings& s, const std::string& v) {
         return number(v, s.auditDevices, std::int64_t{1}, std::int64_t{1'000'000});
       }},
      // The HTTP front: browsers, connections.
      {"cors_origins",
       [](Settings& s, const std::string& v) {
         s.corsOrigins.clear();
         std::istringstream list(v);
         for (std::string item; std::getline(list, item, ',');) {
           item = trim(item);
           // CorsPolicy::allows compares exactly, so the stored origin must have the lower case
           // browsers send. Taking unsigned char matters, because tolower is undefined for
           // negative values other than EOF.
           std::transform(item.begin(), item.end(), item.begin(), [](unsigned char c) { return std::tolower(c); });
           // One bad origin refuses the whole setting, and parse then discards all settings.
           if (!item.empty() && !validOrigin(item)) return false;
           if (!item.empty()) s.corsOrigins.push_back(item);
         }
         return true;
       }},
      {"web_root", text(&Settings::webRoot)},
      {"max_connections",
       [](Settings& s, const std::string& v) {
         return number(v, s.maxConnections, std::size_t{1}, std::size_t{1'000'000});
       }},
      {"max_connections_per_client",
       [](Settings& s, const std::string& v) {
         return number(v, s.maxConnectionsPerClient, std::size_t{0}, std::size_t{1'000'000});
       }},
      {"idle_timeout_seconds",
       [](Settings& s, const std::string& v) { return number(v, s.idleTimeoutSeconds, 1, 3600); }},
      {"header_timeout_seconds",
       [](Settings& s, const std::string& v) { return number(v, s.headerTimeoutSeconds, 1, 3600); }},
      {"body_timeout_seconds",
       [](Settings& s, const std::string& v) { return number(v, s.bodyTimeoutSeconds, 1, 3600); }},
  };
  return table;
}

}  // namespace

// Half the connection threads, but at least two: 8 gives 4, while 1 to 5 give 2.
int passwordThreads(const Settings& settings) { return std::max(2, settings.threads / 2); }

// With the defaults this is 8 + 16 + 4 = 28.
int storeCallers(const Settings& settings) {
  return settings.threads + settings.storeThreads + passwordThreads(settings);
}

Loaded parse(const std::string& text, const std::string& origin) {
  Settings settings;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    // Counted before blank and comment lines are skipped, so the number in a message matches the
    // file.
    ++number;
    // The cut is made at the first # wherever it stands, so a value cannot contain one.
    auto hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    line = trim(line);
    if (line.empty()) continue;
    auto where = origin + ":" + std::to_string(number) + ": ";
    // Only the first equals sign separates, so "postgres_url = a=b" keeps "a=b" as its value.
    auto equals = line.find('=');
    if (equals == std::string::npos) return {std::nullopt, where + "expected key = value"};
    auto key = trim(line.substr(0, equals));
    auto value = trim(line.substr(equals + 1));
    auto setter = setters().find(key);
    if (setter == setters().end()) return {std::nullopt, where + "unknown setting \"" + key + "\""};
    if (!setter->second(settings, value)) return {std::nullopt, where + "bad value for \"" + key + "\""};
  }
  // Runs after the loop so that it wins over the file, and also when the text is empty. A variable
  // that is set but empty changes nothing.
  if (const char* credential = std::getenv("ORNALY_CREDENTIAL"); credential && *credential) {
    settings.credential = credential;
  }
  return {settings, ""};
}

Loaded load(const std::string& path) {
  // Returns before resolvePaths, so the default data directory stays relative to the working
  // directory.
  if (path.empty()) return parse("", "defaults");
  std::ifstream in(path);
  if (!in) return {std::nullopt, path + ": cannot read the file"};
  std::stringstream content;
  content << in.rdbuf();
  Loaded loaded = parse(content.str(), path);
  if (loaded.settings) resolvePaths(*loaded.settings, std::filesystem::absolute(path).parent_path().string());
  return loaded;
}

void resolvePaths(Settings& settings, const std::string& base) {
  for (std::string* path : {&settings.dataDir, &settings.tlsCertificate, &settings.tlsPrivateKey, &settings.webRoot}) {
    // An absolute path replaces base when joined; a relative one is appended and tidied, so
    // "../data" under "/etc/ornaly" becomes "/etc/data". Empty paths must stay empty: joined, they
    // would name the base folder itself, and an empty webRoot means that no files are served.
    if (!path->empty()) *path = (std::filesystem::path(base) / *path).lexically_normal().string();
  }
}

}  // namespace ornaly::config
