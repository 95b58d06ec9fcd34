#pragma once
// The server's settings: a "key = value" file (# starts a comment), with the
// request credential also taken from ORNALY_CREDENTIAL. Unknown keys and bad
// values are refused with a reason, so a typo never silently runs defaults.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ornaly::config {

struct RateLimit {
  int perMinute = 0;  // sustained rate; 0 switches the limit off
  int burst = 0;      // requests allowed at once
};

struct Settings {
  std::string listen = "127.0.0.1:8080";
  std::string dataDir = "ornaly-data";
  int threads = 8;
  std::vector<std::string> trustedProxies;  // peers whose X-Forwarded-For names the client
  bool proxyProtocol = false;               // the trusted proxies send a PROXY protocol header first
  std::string credential;                   // the app's request credential (16-character base64)
  std::string store = "sqlite";
  bool sqliteFullSync = false;
  std::string postgresUrl;
  // Requests that read or write the store run on a pool of their own (the
  // connection threads never wait on a commit): its threads, and how many
  // requests may wait for one of them before more are answered 503
  // "unavailable" (the game tries those again later).
  int storeThreads = 16;
  std::size_t storeQueue = 2048;
  std::string rankBackend = "memory";
  std::string redisHost = "127.0.0.1";
  int redisPort = 6379;
  std::string redisKeyPrefix = "ornaly:rank";
  // Shared ranks: an instance whose rank changes arrive later than this, or
  // that has not heard from Redis for this long, reports itself stale.
  int rankStaleMs = 1000;
  std::string tlsCertificate;
  std::string tlsPrivateKey;
  std::string cipherSecretKey;      // base64 X25519 secret key that opens the enciphered fields
  std::string cipherGamePublicKey;  // base64 X25519 public key answers are enciphered to
  std::string scoreGame = "orvane";
  std::uint64_t pwhashOps = 3;
  std::uint64_t pwhashMemory = 64ull << 20;
  std::int64_t tokenSeconds = 30 * 24 * 3600;
  std::int64_t profileWindowSeconds = 600;
  std::int64_t resetSeconds = 3600;
  std::string resetLink = "https://ornaly.example/reset?token=";
  std::size_t nameMax = 20;
  std::size_t cityMax = 16;
  std::size_t countryMax = 16;
  std::size_t backupMax = 4096;
  std::size_t messageMax = 255;
  double scoreCap = 1e12;
  RateLimit loginLimit{30, 10};
  RateLimit accountLimit{10, 5};
  RateLimit pwdresetLimit{5, 3};
  RateLimit devkeyLimit{30, 10};
  RateLimit messagepostLimit{20, 5};
  RateLimit coinsupdateLimit{60, 10};
  RateLimit backupLimit{120, 30};

  // Coin store integrity: coins one account may add per UTC day (0: no cap),
  // and the device count from which the operator's audit lists an account.
  std::int64_t coinsAddedPerDay = 200;
  std::int64_t auditDevices = 5;

  // The HTTP front: browsers, connections.
  std::vector<std::string> corsOrigins;       // pages on these origins may call the server ("https://host:port")
  std::string webRoot;                        // folder of the browser page, served for GET and HEAD; empty: none
  std::size_t maxConnections = 10000;         // at once (fewer when the open-file limit is lower)
  std::size_t maxConnectionsPerClient = 256;  // from one address, trusted proxies exempt; 0: any
  int idleTimeoutSeconds = 30;                // waiting for the first byte of a request
  int headerTimeoutSeconds = 10;              // then for the rest of its head
  int bodyTimeoutSeconds = 10;                // then for its body
};

// Threads of the pool that hashes and verifies passwords.
int passwordThreads(const Settings& settings);
// Threads that may call the store at once: the connection threads (the
// health probe), the store pool and the password pool. The store keeps a
// connection for each, so none of them waits for another's.
int storeCallers(const Settings& settings);

struct Loaded {
  std::optional<Settings> settings;
  std::string error;  // why loading failed (file, line, key)
};

// Reads FILE over the defaults; an empty path gives the defaults. The
// environment's ORNALY_CREDENTIAL, when set, replaces the file's credential.
// Relative paths (data_dir, the TLS files, web_root; given or default) are
// taken from the file's folder, wherever the server was started from.
Loaded load(const std::string& path);
// Makes every relative path of the settings absolute under base.
void resolvePaths(Settings& settings, const std::string& base);
Loaded parse(const std::string& text, const std::string& origin);

}  // namespace ornaly::config
