/*
 * Turns the command line into one run of the server or of an operator's command, and its outcome
 * into the exit code: 2 for bad usage or settings, 1 for a later failure, 0 for success. Start-up
 * is a chain in which a step that fails ends the process, and the socket opens last, when store,
 * ranks and cipher are ready. The main thread then runs the server while a second thread waits for
 * a signal and stops it. The reset and audit commands share the settings and the store with the
 * server but take no folder lock.
 */
#include "server/app/ServerApp.h"

#include "server/api/Api.h"
#include "server/app/Backends.h"
#include "server/app/DataFolder.h"
#include "server/auth/FieldCipher.h"
#include "server/auth/Secrets.h"
#include "server/config/Config.h"
#include "server/http/HttpServer.h"
#include "server/log/ServerLog.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pthread.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

namespace ornaly::app {
namespace {

std::int64_t unixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

int usage() {
  std::fprintf(stderr,
               "usage: ornaly-server [--config FILE] [--listen HOST:PORT] [--data DIR] [--init]\n"
               "       ornaly-server keygen\n"
               "       ornaly-server reset-password TOKEN NEWPASS [--config FILE] [--data DIR]\n"
               "       ornaly-server audit [--days N] [--config FILE] [--data DIR]\n");
  return 2;
}

struct Options {
  std::string config;
  std::optional<std::string> listen;
  std::optional<std::string> data;
  int days = 7;
  bool init = false;  // begin a new store (and cipher key) where the data folder expected its own
  // Arguments that are not options, in order: the command, then its own arguments. Empty means run
  // the server.
  std::vector<std::string> words;
};

std::optional<Options> parseOptions(const std::vector<std::string>& args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument and moves i past it, so the loop does not read it again. The
    // reference a stays on the option's name, which the choice of target below relies on.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    if (a == "--config" || a == "--listen" || a == "--data") {
      // emplace() runs only for the option named, so a listen or data that was not given stays
      // empty and does not override the settings file.
      auto v = value();
      if (!v) return std::nullopt;
      (a == "--config" ? o.config : a == "--listen" ? o.listen.emplace() : o.data.emplace()) = *v;
    } else if (a == "--days") {
      auto v = value();
      // Digits only, four at most, so stoi cannot throw: 30 passes, -5 and 10000 are refused here,
      // and 0 just below.
      if (!v || v->empty() || v->size() > 4 || v->find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
      o.days = std::stoi(*v);
      if (o.days < 1) return std::nullopt;
    } else if (a == "--init") {
      o.init = true;
    } else if (a.rfind("--", 0) == 0) {
      return std::nullopt;
    } else {
      o.words.push_back(a);
    }
  }
  return o;
}

std::optional<config::Settings> loadSettings(const Options& o) {
  auto loaded = config::load(o.config);
  if (!loaded.settings) {
    std::fprintf(stderr, "ornaly-server: %s\n", loaded.error.c_str());
    return std::nullopt;
  }
  // Command-line values win, and are set before resolvePaths() so that it works on the final data
  // folder.
  if (o.listen) loaded.settings->listen = *o.listen;
  // A folder named on the command line is the caller's, from where it stands;
  // one from the settings file was already taken from the file's folder.
  if (o.data) loaded.settings->dataDir = *o.data;
  config::resolvePaths(*loaded.settings, std::filesystem::current_path().string());
  return loaded.settings;
}

// The cipher's secret key: from the settings, else from "cipher.key" in the
// data folder, made (mode 0600) on first start. Once accounts exist, every
// installed game enciphers to that key: a new one would lock them all out,
// so a missing key is then refused unless `init` says to make a new one.
std::optional<std::string> cipherSecret(const config::Settings& s, bool accountsExist, bool init) {
  if (!s.cipherSecretKey.empty()) return s.cipherSecretKey;
  auto path = (std::filesystem::path(s.dataDir) / "cipher.key").string();
  std::ifstream in(path);
  std::string key;
  // Reading stops at white space, so the final newline stays out of the key. An empty or
  // unreadable file fails here just as a missing one does.
  if (in >> key) return key;
  if (accountsExist && !init) {
    std::fprintf(stderr,
                 "ornaly-server: %s is missing but the store has accounts, whose games encipher to it; restore it, "
                 "or start with --init to make a new key (every game then needs the new key texts)\n",
                 path.c_str());
    return std::nullopt;
  }
  auto pair = auth::generateKeyPair();
  // O_EXCL refuses a path that exists: a key file that is there but gave no key is left alone and
  // start-up ends, instead of the file being overwritten.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return std::nullopt;
  std::string line = pair.secretBase64 + "\n";
  // The key is used only once it is written in full and flushed to disk: games encipher to its
  // public half, and losing it in a crash would leave their fields unreadable.
  bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written) return std::nullopt;
  log::write(accountsExist ? log::Level::warn : log::Level::info, "cipher_key_made", {{"path", path}});
  return pair.secretBase64;
}

// Splits at the last colon, since an IPv6 host has colons of its own: [::1]:8080 gives host ::1
// and port 8080.
bool splitListen(const std::string& listen, http::ServerOptions& out) {
  auto colon = listen.rfind(':');
  if (colon == std::string::npos) return false;
  out.host = listen.substr(0, colon);
  if (out.host.size() >= 2 && out.host.front() == '[' && out.host.back() == ']')
    out.host = out.host.substr(1, out.host.size() - 2);
  // stoi throws on text that does not start with a number and on one too large for int; both
  // become false. The range check precedes the cast, which would turn 65537 into 1.
  try {
    int port = std::stoi(listen.substr(colon + 1));
    if (port < 0 || port > 65535) return false;
    out.port = static_cast<unsigned short>(port);
  } catch (...) {
    return false;
  }
  return true;
}

// Returns once the server has stopped or a start-up step has failed. Locals are destroyed in
// reverse order, so the server goes before the store, and the store before the folder lock that
// guards it.
int serve(const Options& o) {
  // Signals are taken by one watcher thread: block them before any thread
  // (the store's checkpointer, the server's pool) starts, so all inherit it.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  auto settings = loadSettings(o);
  if (!settings) return 2;
  if (settings->credential.empty()) {
    std::fprintf(stderr, "ornaly-server: no request credential: set \"credential\" or ORNALY_CREDENTIAL\n");
    return 2;
  }
  http::ServerOptions listen;
  if (!splitListen(settings->listen, listen)) {
    std::fprintf(stderr, "ornaly-server: bad listen address \"%s\"\n", settings->listen.c_str());
    return 2;
  }
  http::ServerOptions http = http::optionsFor(*settings, listen.host, listen.port);

  log::write(log::Level::info, "data_folder", {{"path", settings->dataDir}, {"store", settings->store}});
  std::string error;
  if (!makePrivateFolder(settings->dataDir, error)) {
    std::fprintf(stderr, "ornaly-server: %s\n", error.c_str());
    return 1;
  }
  // Two servers on one SQLite file would each rank from their own memory.
  FolderLock lock(settings->dataDir);
  // Only SQLite insists on the lock; with another store the server goes on without it.
  if (settings->store == "sqlite" && !lock.held()) {
    std::fprintf(stderr, "ornaly-server: another ornaly-server runs on the data folder %s\n",
                 settings->dataDir.c_str());
    return 1;
  }
  auto db = openStore(*settings, o.init);
  if (!db) {
    std::fprintf(stderr, "ornaly-server: cannot open the store in %s (the log says why)\n", settings->dataDir.c_str());
    return 1;
  }
  auto ranks = openRanks(*settings);
  if (!ranks) {
    std::fprintf(stderr, "ornaly-server: the rank backend \"%s\" is unavailable\n", settings->rankBackend.c_str());
    return 1;
  }
  std::optional<std::string> secret;
  // The coins are read just to learn whether accounts exist, which decides if a missing key may be
  // made anew. When the store cannot tell, start-up ends rather than risk replacing a key that
  // games still use.
  try {
    secret = cipherSecret(*settings, !db->allCoins().empty(), o.init);
  } catch (const store::Unavailable& e) {
    std::fprintf(stderr, "ornaly-server: the store could not be read (%s); not starting\n", e.what());
    return 1;
  }
  if (!secret) return 1;
  auth::FieldCipher cipher(*secret, settings->cipherGamePublicKey);
  // The game's public key is not part of this test: without it fields can still be opened, but
  // answers cannot be enciphered.
  if (!cipher.ready()) {
    std::fprintf(stderr, "ornaly-server: the cipher key is missing or malformed\n");
    return 1;
  }

  log::write(log::Level::info, "cipher_ready",
             {{"server_public_key", cipher.publicKey()}, {"answers_enciphered", cipher.canSeal() ? "yes" : "no"}});
  api::Api api({*settings, *db, *ranks, cipher, unixNow});
  // Done before the socket opens, so no request meets ranks that are not loaded yet.
  try {
    api.loadRanks();
  } catch (const store::Unavailable& e) {
    std::fprintf(stderr, "ornaly-server: the store could not be read (%s); not starting\n", e.what());
    return 1;
  }
  http::HttpServer server(http, api);
  error.clear();
  if (!server.open(error)) {
    std::fprintf(stderr, "ornaly-server: %s\n", error.c_str());
    return 1;
  }

  // sigwait() takes a blocked signal as an ordinary call, so the code after it is free of the
  // limits of a signal handler. The thread holds signals and server by reference and must end
  // before they do.
  std::thread watcher([&] {
    int received = 0;
    sigwait(&signals, &received);
    log::write(log::Level::info, "server_stopping", {{"signal", received == SIGTERM ? "TERM" : "INT"}});
    server.stop();
  });

  std::printf("listening on %s\n", server.address().c_str());
  // Output to a pipe or file is normally held in a buffer, so without the flush a program waiting
  // for this line might not see it while the server runs.
  std::fflush(stdout);
  log::write(log::Level::info, "server_started",
             {{"address", server.address()},
              {"threads", std::to_string(http.threads)},
              {"tls", http.certificateFile.empty() ? "off" : "on"},
              {"web_root", http.webRoot.empty() ? "none" : http.webRoot}});
  server.run();
  // run() also returns when the watcher never fired (it cannot today); wake it.
  pthread_kill(watcher.native_handle(), SIGTERM);
  // Destroying a std::thread that is still joinable would end the process.
  watcher.join();
  return 0;
}

// Prints both sides' settings and touches no file or store. The two halves belong together: mixing
// the output of two runs gives keys that do not match.
int keygen() {
  auto server = auth::generateKeyPair();
  auto game = auth::generateKeyPair();
  auto texts = auth::gameKeyTexts(server, game);
  std::printf("# ornaly-server settings\n");
  std::printf("cipher_secret_key = %s\n", server.secretBase64.c_str());
  std::printf("cipher_game_public_key = %s\n", game.publicBase64.c_str());
  std::printf("# the game's settings (ornaly.conf)\n");
  std::printf("modulus = %s\n", texts.modulus.c_str());
  std::printf("delement = %s\n", texts.delement.c_str());
  return 0;
}

int resetPassword(const Options& o) {
  if (o.words.size() != 3) return usage();
  const std::string& token = o.words[1];
  const std::string& password = o.words[2];
  // Checked before consumeReset(), so a password of the wrong length does not use up the token.
  // The length is in bytes: a non-ASCII letter in UTF-8 counts more than once.
  if (password.size() < 6 || password.size() > 128) {
    std::fprintf(stderr, "ornaly-server: the new password needs 6 to 128 characters\n");
    return 2;
  }
  auto settings = loadSettings(o);
  if (!settings) return 2;
  auto db = openStore(*settings);
  if (!db) return 1;
  if (!auth::looksLikeToken(token)) {
    std::fprintf(stderr, "ornaly-server: that reset token is unknown, used or expired\n");
    return 1;
  }
  auto account = db->consumeReset(auth::tokenHash(token), unixNow());
  if (!account) {
    std::fprintf(stderr, "ornaly-server: that reset token is unknown, used or expired\n");
    return 1;
  }
  auto hash = auth::hashPassword(password, {settings->pwhashOps, settings->pwhashMemory});
  if (!hash || !db->setPassword(*account, *hash)) {
    std::fprintf(stderr, "ornaly-server: the password could not be stored\n");
    return 1;
  }
  std::printf("password changed\n");
  return 0;
}

// Lists the accounts an operator may want to look at: coins added up to the
// day's cap on some UTC day of the last N days, or backups linked from many
// devices. Reads only.
int audit(const Options& o) {
  if (o.words.size() != 1) return usage();
  auto settings = loadSettings(o);
  if (!settings) return 2;
  auto db = openStore(*settings);
  if (!db) return 1;
  // Integer division drops the time of day: 1000000 becomes 11 * 86400 = 950400, a UTC midnight.
  // With 7 days, since is 950400 - 6 * 86400 = 432000, so today is one of the seven.
  std::int64_t today = unixNow() / 86400 * 86400;
  std::int64_t since = today - static_cast<std::int64_t>(o.days - 1) * 86400;
  // With the cap off, a day of more than 200 coins still stands out.
  std::int64_t cap = settings->coinsAddedPerDay > 0 ? settings->coinsAddedPerDay : 200;
  auto rows = db->unusualAccounts(since, cap, settings->auditDevices);
  std::printf("# accounts with %lld coins added on one UTC day in the last %d days, or %lld devices or more\n",
              static_cast<long long>(cap), o.days, static_cast<long long>(settings->auditDevices));
  for (const auto& row : rows) {
    std::string why;
    // Applies the limits given to the query again to tell which was met: cap, devices, or both as
    // cap,devices.
    if (row.mostAddedInADay >= cap) why = "cap";
    if (row.devices >= settings->auditDevices) why += why.empty() ? "devices" : ",devices";
    // The user name goes last: it may hold spaces.
    std::printf("account=%lld alias=%s coins=%lld most_added_in_a_day=%lld devices=%lld why=%s uid=%s\n",
                static_cast<long long>(row.account), row.alias.c_str(), static_cast<long long>(row.coins),
                static_cast<long long>(row.mostAddedInADay), static_cast<long long>(row.devices), why.c_str(),
                row.uid.c_str());
  }
  std::printf("# %zu accounts listed\n", rows.size());
  return 0;
}

}  // namespace

// libsodium starts first because key generation, hashing and the cipher rest on it.
int runCommandLine(const std::vector<std::string>& args) {
  if (!auth::initialise()) {
    std::fprintf(stderr, "ornaly-server: libsodium failed to start\n");
    return 1;
  }
  auto options = parseOptions(args);
  if (!options) return usage();
  if (options->words.empty()) return serve(*options);
  // A further word after keygen falls through to usage(); the other two commands count their words
  // themselves.
  if (options->words[0] == "keygen" && options->words.size() == 1) return keygen();
  if (options->words[0] == "reset-password") return resetPassword(*options);
  if (options->words[0] == "audit") return audit(*options);
  return usage();
}

}  // namespace ornaly::app
