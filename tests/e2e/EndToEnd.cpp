/*
 * Runs a real server and the headless game as child processes and reads back what they leave
 * behind. A ServerProcess writes its configuration with fresh keys, forks the server and learns
 * the port from its first line of output; the game's settings file is then filled from that
 * object's credential and key texts, so the server has to be made first. runGame blocks until the
 * game ends, while GameProcess returns at once and can be killed. Results come back through files
 * in the data folder: JSON dumps, which state, texts and boxText walk, and SQLite stores, which
 * query reads.
 */
#include "tests/e2e/EndToEnd.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "game/online/JSONX.h"
#include "tests/server/HttpClient.h"

namespace e2e {

// mkdtemp fills in the XXXXXX in place and creates the folder. The first call registers one exit
// handler for the whole process; made is constructed before that registration, so it is destroyed
// after the handler has run and the handler can still walk it.
std::string privateFolder(const char* prefix) {
  static std::vector<std::string> made;
  static const bool cleanup = [] {
    std::atexit([] {
      std::error_code ignored;
      for (const auto& path : made) std::filesystem::remove_all(path, ignored);
    });
    return true;
  }();
  (void)cleanup;
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
  made.push_back(pattern);
  return pattern;
}

// Binds to port 0 so that the kernel picks a free port, reads the number back and closes the
// socket without calling listen. Returns 0 if a step fails.
int closedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}

// A file that cannot be opened or a statement that does not compile fails the test and gives no
// rows, so the returned value is the same as for no match.
std::vector<std::vector<std::string>> query(const std::string& file, const std::string& sql) {
  std::vector<std::vector<std::string>> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << file;
    // SQLite normally hands back a handle even when opening fails, and it has to be closed too.
    sqlite3_close(db);
    return rows;
  }
  // The server or the game may hold a lock on the file: wait up to 2 s for it instead of failing
  // at once.
  sqlite3_busy_timeout(db, 2000);
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
  } else {
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        auto text = sqlite3_column_text(statement, i);
        row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
      }
      rows.push_back(std::move(row));
    }
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

ServerProcess::ServerProcess() : folder_(privateFolder("ornaly-e2e-server")) {
  KeyPair server = newKeyPair(), game = newKeyPair();
  modulus_ = modulusText(server.publicKey, game.publicKey);
  delement_ = delementText(game);
  // Port 0 lets the system choose, so servers of parallel tests do not collide. The temporary
  // stream is closed at the end of this statement, so the file is complete before the fork.
  std::ofstream(folder_ + "/server.conf") << "listen = 127.0.0.1:0\n"
                                          << "data_dir = " << folder_ << "\n"
                                          << "credential = " << credential_ << "\n"
                                          << "cipher_secret_key = " << keyText(server.secretKey) << "\n"
                                          << "cipher_game_public_key = " << keyText(game.publicKey) << "\n"
                                          << "pwhash_ops = 1\npwhash_memory_kib = 8192\n";
  int out[2];
  if (pipe(out) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives a test that crashed
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    const std::string config = folder_ + "/server.conf";
    execl(ORNALY_SERVER_EXECUTABLE, ORNALY_SERVER_EXECUTABLE, "--config", config.c_str(), nullptr);
    // Reached only when execl failed. _exit skips the exit handlers copied from the parent, one of
    // which would delete the parent's private folders.
    _exit(127);
  }
  // The parent's copy of the write end has to go: while it is open, fgets would not see the end of
  // the pipe if the server died without printing a line.
  close(out[1]);
  // "listening on 127.0.0.1:PORT"
  FILE* lines = fdopen(out[0], "r");
  char line[256];
  if (lines && std::fgets(line, sizeof line, lines)) {
    const std::string text = line;
    const auto colon = text.rfind(':');
    if (text.rfind("listening on ", 0) == 0 && colon != std::string::npos) port_ = std::atoi(text.c_str() + colon + 1);
  }
  if (lines) std::fclose(lines);
}

// A server that has not ended 10 s after SIGTERM hangs (its stop finishes
// the requests in flight, which take far less here): it is killed and the
// test fails, instead of the whole test waiting for ctest's time-out.
ServerProcess::~ServerProcess() {
  // A pid of -1 means that the pipe or the fork failed; passing it to kill would signal every
  // process this user may signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // With WNOHANG, 0 means still running; the child's pid, once it is reaped, or -1 on an error
  // ends the loop.
  while (waitpid(pid_, nullptr, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      ADD_FAILURE() << "ornaly-server did not stop within 10 s of SIGTERM; killed";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Keeps the string members of the answer's top-level object and leaves out numbers and nested
// values. An answer that is not a JSON object gives an empty map, so a lookup with [] then reads
// as an empty string.
std::map<std::string, std::string> ServerProcess::call(const std::string& path, const std::string& body) const {
  std::map<std::string, std::string> members;
  auto answer = ornaly::testing::httpExchange(port_, ornaly::testing::gameRequest(path, body, credential_));
  rapidjson::Document data;
  data.Parse(answer.body.c_str());
  if (!data.IsObject()) return members;
  for (const auto& member : data.GetObject())
    if (member.value.IsString()) members[member.name.GetString()] = member.value.GetString();
  return members;
}

// Two exchanges: the first obtains a device key, the second posts the score under it as did. The
// ASSERT macros return from this method alone, so a caller runs on after a failure unless it
// checks for one.
void ServerProcess::seedPlayer(const std::string& name, const std::string& city, const std::string& country,
                               double score) const {
  JSONX key;
  key.add("game", "orvane");
  const std::string devid = call("/Score.svc/Rest/devid", key.getJSON())["devid"];
  ASSERT_FALSE(devid.empty()) << "no device key for " << name;
  JSONX backup;
  backup.add("game", "orvane");
  backup.add("did", devid);
  backup.add("name", name);
  backup.add("city", city);
  backup.add("cont", country);
  backup.add("data", "");
  backup.addfloat("scr", static_cast<float>(score));
  ASSERT_EQ(call("/Score.svc/Rest/backup", backup.getJSON())["status"], "success") << name;
}

// A missing or malformed file fails the test with the game's output attached, and gives an empty
// object so that state, texts and boxText can still be called on the result.
rapidjson::Document GameRun::dump(const std::string& name) const {
  std::ifstream in(dataFolder + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  rapidjson::Document document;
  document.Parse(text.str().c_str());
  if (!document.IsObject()) {
    ADD_FAILURE() << "no dump " << name << "\n" << output;
    document.SetObject();
  }
  return document;
}

// The key goes into the SQL text as it is, so it must not contain a single quote. An absent key
// and an empty value both read as an empty string.
std::string GameRun::stored(const std::string& key) const {
  auto rows = query(dataFolder + "/store.sqlite", "SELECT value FROM entries WHERE key = '" + key + "'");
  return rows.empty() ? std::string() : rows[0][0];
}

namespace {

// Writes the script (with "@DATA@" filled in) and the settings file into the
// run's data folder; returns the shell command that runs the game.
std::string prepareGame(GameRun& run, const std::string& script, const std::string& serverUrl,
                        const ServerProcess* keys, const std::string& dataFolder, const std::string& extraArgs) {
  // Passing an earlier run's folder starts the game on the store that run left, which is how a
  // restart is tested.
  run.dataFolder = dataFolder.empty() ? privateFolder("ornaly-e2e-game") : dataFolder;
  std::string text = script;
  // The search goes on from the start of the inserted path, so the path itself must not contain
  // the marker, or the loop would not end.
  for (size_t at = text.find("@DATA@"); at != std::string::npos; at = text.find("@DATA@", at))
    text.replace(at, 6, run.dataFolder);
  std::ofstream(run.dataFolder + "/script.txt") << text;
  {
    // The inner block closes the file, and so flushes it, before its permissions change and the
    // game reads it.
    std::ofstream conf(run.dataFolder + "/ornaly.conf");
    conf << "server = " << serverUrl << "\n";
    if (keys)
      conf << "credential = " << keys->credential() << "\nmodulus = " << keys->modulus()
           << "\ndelement = " << keys->delement() << "\n";
  }
  std::filesystem::permissions(run.dataFolder + "/ornaly.conf",
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // A shell parses the result: spaces in extraArgs separate options, and the data folder's path
  // must not contain any.
  return std::string(ORNALY_EXECUTABLE) + " --headless --seed 5 " + extraArgs + " --data-dir " + run.dataFolder +
         " --script " + run.dataFolder + "/script.txt";
}

}  // namespace

// Draining the pipe before pclose keeps a game with much output from blocking on a full pipe. The
// status stays -1 if popen fails, and is -1 if the shell did not exit normally.
GameRun runGame(const std::string& script, const std::string& serverUrl, const ServerProcess* keys,
                const std::string& dataFolder, const std::string& extraArgs) {
  GameRun run;
  const std::string command = prepareGame(run, script, serverUrl, keys, dataFolder, extraArgs) + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  const int raw = pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

GameProcess::GameProcess(const std::string& script, const std::string& serverUrl, const ServerProcess* keys,
                         const std::string& dataFolder, const std::string& extraArgs) {
  // exec replaces the shell with the game, so pid_ is the game's own and SIGKILL reaches it;
  // otherwise the signal could end the shell alone and leave the game running.
  const std::string command = "exec " + prepareGame(run_, script, serverUrl, keys, dataFolder, extraArgs) + " > " +
                              run_.dataFolder + "/output.txt 2>&1";
  pid_ = fork();
  if (pid_ == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
}

GameProcess::~GameProcess() { kill(); }

// Reaping the child means the game is gone on return, with its file locks released, so the next
// run can use the same folder. Resetting pid_ makes a second call, such as the destructor's, do
// nothing.
void GameProcess::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

// Blocks without a time limit. After kill() there is no process left to wait for: the status stays
// -1 and the output written so far is still returned.
GameRun GameProcess::wait() {
  if (pid_ > 0) {
    int raw = 0;
    waitpid(pid_, &raw, 0);
    pid_ = -1;
    run_.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  std::ifstream in(run_.dataFolder + "/output.txt");
  std::stringstream text;
  text << in.rdbuf();
  run_.output = text.str();
  return run_;
}

namespace {

// Adds a parent's text before its children's. A hidden node's own text is skipped, but its
// children are still visited and judged by their own visible member.
void collect(const rapidjson::Value& node, const std::string& type, std::vector<std::string>& out) {
  if (!node.IsObject()) return;
  if (node.HasMember("type") && node["type"].IsString() && type == node["type"].GetString() &&
      node.HasMember("visible") && node["visible"].GetBool() && node.HasMember("text") && node["text"].IsString())
    out.push_back(node["text"].GetString());
  if (node.HasMember("children") && node["children"].IsArray())
    for (const auto& child : node["children"].GetArray()) collect(child, type, out);
}

// Depth-first, so the first visible match in document order wins. The pointer refers into the dump
// and is valid only as long as that is. A node with a matching placeholder must have a boolean
// visible member.
const rapidjson::Value* findBox(const rapidjson::Value& node, const std::string& placeholder) {
  if (!node.IsObject()) return nullptr;
  if (node.HasMember("placeholder") && node["placeholder"].IsString() &&
      placeholder == node["placeholder"].GetString() && node["visible"].GetBool())
    return &node;
  if (node.HasMember("children") && node["children"].IsArray())
    for (const auto& child : node["children"].GetArray())
      if (auto found = findBox(child, placeholder)) return found;
  return nullptr;
}

}  // namespace

std::vector<std::string> texts(const rapidjson::Value& dump, const std::string& type) {
  std::vector<std::string> out;
  if (dump.IsObject() && dump.HasMember("nodes") && dump["nodes"].IsArray())
    for (const auto& node : dump["nodes"].GetArray()) collect(node, type, out);
  return out;
}

std::string boxText(const rapidjson::Value& dump, const std::string& placeholder) {
  if (dump.IsObject() && dump.HasMember("nodes") && dump["nodes"].IsArray())
    for (const auto& node : dump["nodes"].GetArray())
      if (auto box = findBox(node, placeholder)) return (*box)["text"].GetString();
  // The marker makes a failed comparison tell a missing box from an empty one.
  return "<no box " + placeholder + ">";
}

// Walks the path one part at a time, taking a part as an index when the current value is an array.
// For "a.1.b" it enters member a, then element 1, then member b. A missing member or an index past
// the end gives an empty string.
std::string state(const rapidjson::Value& dump, const char* key) {
  if (!dump.IsObject() || !dump.HasMember("state")) return {};
  const rapidjson::Value* at = &dump["state"];
  std::string path = key;
  for (size_t start = 0;;) {
    const size_t dot = path.find('.', start);
    const std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (at->IsArray()) {
      const auto index = static_cast<rapidjson::SizeType>(std::atoi(part.c_str()));
      if (index >= at->Size()) return {};
      at = &(*at)[index];
    } else {
      if (!at->IsObject() || !at->HasMember(part.c_str())) return {};
      at = &(*at)[part.c_str()];
    }
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (at->IsString()) return at->GetString();
  // Integers are tried before other numbers so that 1 reads as "1"; a value of 1.5 reads as
  // "1.500000". Null, objects and arrays give an empty string.
  if (at->IsInt()) return std::to_string(at->GetInt());
  if (at->IsBool()) return at->GetBool() ? "true" : "false";
  if (at->IsNumber()) return std::to_string(at->GetDouble());
  return {};
}

}  // namespace e2e
