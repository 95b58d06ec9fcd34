#pragma once
// The pieces of an end-to-end run: a game server started for one test and
// stopped by its process id, the headless game run on a script with the real
// Java host, and readers for the dumps the script writes and for both stores.
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "tests/host/KeyTexts.h"

namespace e2e {

// A folder removed when the process ends.
std::string privateFolder(const char* prefix);

// A port on 127.0.0.1 that nothing listens on (a server that is gone).
int closedPort();

// Rows of a query on a SQLite file, each column as text (NULL as "").
std::vector<std::vector<std::string>> query(const std::string& file, const std::string& sql);

class ServerProcess {
 public:
  // Starts ornaly-server on 127.0.0.1:0 with SQLite in its own folder.
  ServerProcess();
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string store() const { return folder_ + "/ornaly.db"; }
  const std::string& credential() const { return credential_; }
  // The game's two key texts for this server's cipher.
  const std::string& modulus() const { return modulus_; }
  const std::string& delement() const { return delement_; }

  // A player with a device key and a posted score, as another phone would
  // make one: the answer's text members by name.
  std::map<std::string, std::string> call(const std::string& path, const std::string& body) const;
  void seedPlayer(const std::string& name, const std::string& city, const std::string& country, double score) const;

 private:
  std::string folder_;
  std::string credential_ = "ZTJlLWNyZWRlbnRpYWw=";
  std::string modulus_, delement_;
  pid_t pid_ = -1;
  int port_ = 0;
};

struct GameRun {
  int status = -1;
  std::string output;
  std::string dataFolder;

  // The dump the script wrote with "dump @DATA@/NAME".
  rapidjson::Document dump(const std::string& name) const;
  // A value of the game's own key-value store.
  std::string stored(const std::string& key) const;
};

// Runs the headless game with the real host on a script (each "@DATA@"
// replaced by its data folder) against the given server URL; extraArgs are
// more launcher options (such as "--credits 2500").
GameRun runGame(const std::string& script, const std::string& serverUrl, const ServerProcess* keys,
                const std::string& dataFolder = "", const std::string& extraArgs = "");

// The game started as runGame starts it, without waiting: a test can kill
// it (-9) at any moment. Its output goes to DATA/output.txt.
class GameProcess {
 public:
  GameProcess(const std::string& script, const std::string& serverUrl, const ServerProcess* keys,
              const std::string& dataFolder, const std::string& extraArgs = "");
  ~GameProcess();
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  // SIGKILL, as a phone's system or a crash ends a game: nothing is saved.
  void kill();
  // Waits for the script's end.
  GameRun wait();

 private:
  GameRun run_;
  pid_t pid_ = -1;
};

// In a dump: the texts of every node of a type, in order; and the text of the
// entry box whose placeholder is given.
std::vector<std::string> texts(const rapidjson::Value& dump, const std::string& type);
std::string boxText(const rapidjson::Value& dump, const std::string& placeholder);
// A text member of the dump's "state" (or of a nested object by path "a.b").
std::string state(const rapidjson::Value& dump, const char* key);

}  // namespace e2e
