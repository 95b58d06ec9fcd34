#include "engine/platform/KeyValueStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>
#include <tuple>

#include "engine/core/Log.h"
#include "engine/platform/DataFolder.h"

namespace engine {
namespace {

constexpr const char* kTag = "KeyValueStore";

enum class OpenResult { Ready, Unreadable, Failed };

bool isCorruption(int code) {
  int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string utcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  return text;
}

// "<path>.corrupt-<time>", with a counter when that name is already taken.
std::string asideName(const std::string& path) {
  std::string base = path + ".corrupt-" + utcStamp();
  std::string candidate = base;
  std::error_code error;
  for (int n = 1; std::filesystem::exists(candidate, error); ++n) candidate = base + "-" + std::to_string(n);
  return candidate;
}

// Resets a cached statement when a use ends. Holds the member itself, which a
// store replaced during the use has already re-prepared (or cleared).
struct ScopedStatement {
  sqlite3_stmt*& statement;
  ~ScopedStatement() {
    if (!statement) return;
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
  }
};

// Runs a statement that answers one text row (a pragma) into answer.
int queryText(sqlite3* db, const char* sql, std::string& answer) {
  sqlite3_stmt* statement = nullptr;
  int code = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  if (code == SQLITE_OK) code = sqlite3_step(statement);
  if (code == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(statement, 0);
    answer = text ? reinterpret_cast<const char*>(text) : "";
    code = SQLITE_OK;
  }
  sqlite3_finalize(statement);
  return code;
}

// The store holds the login and device keys: its file is the owner's alone
// (0600), created so or tightened if an earlier version made it wider.
// SQLite gives its write-ahead log and index files the mode of this file.
void makeOwnerOnly(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;  // sqlite3_open_v2 reports why
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0077) != 0) fchmod(fd, 0600);
  ::close(fd);
  // Companions an earlier version left open.
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::string companion = path + suffix;
    struct stat companionInfo {};
    if (lstat(companion.c_str(), &companionInfo) == 0 && S_ISREG(companionInfo.st_mode) &&
        (companionInfo.st_mode & 0077) != 0)
      chmod(companion.c_str(), 0600);
  }
}

// A double as the nearest int64 (NaN as 0).
int64_t saturatedInt64(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
  if (value <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

}  // namespace

KeyValueStore& KeyValueStore::shared() {
  static std::mutex guard;
  static std::unique_ptr<KeyValueStore> store;
  std::lock_guard lock(guard);
  std::string wanted = dataFolder() + "/" + kFileName;
  if (!store || store->path() != wanted) {
    store.reset();
    store = std::make_unique<KeyValueStore>(wanted);
  }
  return *store;
}

KeyValueStore::KeyValueStore(std::string path) : path_(std::move(path)) { open(); }

KeyValueStore::~KeyValueStore() { close(); }

void KeyValueStore::open() {
  makeOwnerOnly(path_);
  int code = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (code != SQLITE_OK) {
    logf(LogLevel::Error, kTag, "cannot open %s: %s", path_.c_str(), db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code));
    close();
    return;
  }
  prepareConnection();
}

void KeyValueStore::close() {
  for (sqlite3_stmt** statement : {&select_, &upsert_, &delete_}) {
    sqlite3_finalize(*statement);
    *statement = nullptr;
  }
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

// Sets the connection up and proves the file readable. A file SQLite reports as
// damaged, or a database that is not ours, is moved aside once and replaced by
// an empty store; any other failure (permissions, full disk) leaves the file
// alone and the store closed.
bool KeyValueStore::prepareConnection() {
  auto attempt = [this]() -> std::pair<OpenResult, std::string> {
    sqlite3_busy_timeout(db_, 2000);
    auto failure = [this](int code) -> std::pair<OpenResult, std::string> {
      return {isCorruption(code) ? OpenResult::Unreadable : OpenResult::Failed, sqlite3_errmsg(db_)};
    };
    // Read-only checks first: a file that is not ours is moved aside untouched.
    std::string verdict;
    if (int code = queryText(db_, "PRAGMA quick_check", verdict); code != SQLITE_OK) return failure(code);
    if (verdict != "ok") return {OpenResult::Unreadable, verdict};

    int code = sqlite3_exec(db_,
                            "CREATE TABLE IF NOT EXISTS entries("
                            "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID",
                            nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) return failure(code);

    // A database of another program has a different table under our name.
    const char* queries[] = {
        "SELECT kind, value FROM entries WHERE key = ?1",
        "INSERT INTO entries(key, kind, value) VALUES(?1, ?2, ?3) "
        "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
        "DELETE FROM entries WHERE key = ?1",
    };
    sqlite3_stmt** targets[] = {&select_, &upsert_, &delete_};
    for (int i = 0; i < 3; ++i) {
      code = sqlite3_prepare_v3(db_, queries[i], -1, SQLITE_PREPARE_PERSISTENT, targets[i], nullptr);
      if (code == SQLITE_ERROR) return {OpenResult::Unreadable, sqlite3_errmsg(db_)};
      if (code != SQLITE_OK) return failure(code);
    }

    std::string mode;
    if (code = queryText(db_, "PRAGMA journal_mode=WAL", mode); code != SQLITE_OK) return failure(code);
    if (mode != "wal") logf(LogLevel::Warn, kTag, "%s runs in journal mode %s, not wal", path_.c_str(), mode.c_str());
    // FULL: each commit syncs the write-ahead log, so a returned set is on disk.
    code = sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) return failure(code);
    return {OpenResult::Ready, {}};
  };

  auto [result, reason] = attempt();
  if (result == OpenResult::Unreadable) {
    moveAsideAndStartEmpty(reason.c_str());
    if (!db_) return false;
    std::tie(result, reason) = attempt();
  }
  if (result != OpenResult::Ready) {
    logf(LogLevel::Error, kTag, "cannot use %s: %s", path_.c_str(), reason.c_str());
    close();
    return false;
  }
  return true;
}

void KeyValueStore::moveAsideAndStartEmpty(const char* reason) {
  close();
  std::string aside = asideName(path_);
  std::error_code error;
  std::filesystem::rename(path_, aside, error);
  if (error) {
    logf(LogLevel::Error, kTag, "%s is unreadable (%s) and cannot be moved aside: %s", path_.c_str(), reason,
         error.message().c_str());
    return;
  }
  // The write-ahead log belongs to the damaged file; the shared-memory index is
  // rebuilt by SQLite.
  std::error_code ignored;
  std::filesystem::rename(path_ + "-wal", aside + "-wal", ignored);
  std::filesystem::remove(path_ + "-shm", ignored);
  logf(LogLevel::Error, kTag, "%s is unreadable (%s); moved aside to %s, starting empty", path_.c_str(), reason,
       aside.c_str());
  makeOwnerOnly(path_);
  int code = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (code != SQLITE_OK) {
    logf(LogLevel::Error, kTag, "cannot create %s: %s", path_.c_str(),
         db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code));
    close();
  }
}

// A file damaged while open (by another program, or by the disk) is handled as
// at start: moved aside, store empty. Not inside a transaction, whose earlier
// writes would silently vanish.
bool KeyValueStore::handleCorruption(int code) {
  if (!isCorruption(code) || transactionDepth_ > 0) return false;
  std::string reason = sqlite3_errmsg(db_);
  moveAsideAndStartEmpty(reason.c_str());
  return db_ && prepareConnection();
}

std::optional<KeyValueStore::Entry> KeyValueStore::read(std::string_view key, bool* present) {
  std::lock_guard lock(mutex_);
  if (present) *present = false;
  if (!db_) return std::nullopt;
  ScopedStatement scope{select_};
  sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  int code = sqlite3_step(select_);
  if (code == SQLITE_DONE) return std::nullopt;
  if (code != SQLITE_ROW) {
    logFailure("read", key);
    sqlite3_reset(select_);
    handleCorruption(code);
    return std::nullopt;
  }
  if (present) *present = true;
  int kind = sqlite3_column_int(select_, 0);
  if (kind < static_cast<int>(Kind::Int) || kind > static_cast<int>(Kind::String)) return std::nullopt;
  Entry entry{static_cast<Kind>(kind), 0, {}};
  if (entry.kind == Kind::String) {
    auto* bytes = static_cast<const char*>(sqlite3_column_blob(select_, 1));
    if (bytes) entry.text.assign(bytes, static_cast<size_t>(sqlite3_column_bytes(select_, 1)));
  } else if (sqlite3_column_type(select_, 1) == SQLITE_FLOAT) {
    // A number another writer left as an SQLite REAL is read as its value.
    const double value = sqlite3_column_double(select_, 1);
    entry.number = entry.kind == Kind::Double ? std::bit_cast<int64_t>(value) : saturatedInt64(value);
  } else if (sqlite3_column_type(select_, 1) == SQLITE_INTEGER) {
    entry.number = sqlite3_column_int64(select_, 1);
  } else {
    return std::nullopt;  // text or null where a number belongs
  }
  return entry;
}

KeyValueStore::WriteResult KeyValueStore::runWrite(sqlite3_stmt* statement, std::string_view key, const char* what) {
  int code = sqlite3_step(statement);
  if (code == SQLITE_DONE) return WriteResult::Done;
  logFailure(what, key);
  sqlite3_reset(statement);
  if (transactionDepth_ > 0) transactionFailed_ = true;
  return handleCorruption(code) ? WriteResult::StoreReplaced : WriteResult::Failed;
}

bool KeyValueStore::write(std::string_view key, Kind kind, int64_t number, std::string_view text) {
  std::lock_guard lock(mutex_);
  auto upsert = [&] {
    ScopedStatement scope{upsert_};
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(upsert_, 2, static_cast<int>(kind));
    if (kind == Kind::String)
      sqlite3_bind_text(upsert_, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    else
      sqlite3_bind_int64(upsert_, 3, number);
    return runWrite(upsert_, key, "store");
  };
  if (!db_) {
    logFailure("store", key);
    if (transactionDepth_ > 0) transactionFailed_ = true;
    return false;
  }
  WriteResult result = upsert();
  // A damaged file was just replaced by an empty store: the value goes there.
  if (result == WriteResult::StoreReplaced) result = upsert();
  return result == WriteResult::Done;
}

bool KeyValueStore::erase(std::string_view key) {
  std::lock_guard lock(mutex_);
  if (!db_) {
    logFailure("erase", key);
    return false;
  }
  ScopedStatement scope{delete_};
  sqlite3_bind_text(delete_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  // After a damaged file was replaced the key is gone, which is what was asked.
  return runWrite(delete_, key, "erase") != WriteResult::Failed;
}

bool KeyValueStore::exec(const char* sql) {
  int code = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (code == SQLITE_OK) return true;
  logf(LogLevel::Error, kTag, "%s failed in %s: %s", sql, path_.c_str(), sqlite3_errmsg(db_));
  return false;
}

bool KeyValueStore::transaction(const std::function<bool()>& body) {
  std::lock_guard lock(mutex_);
  if (transactionDepth_ > 0) {
    ++transactionDepth_;
    bool ok = body();
    --transactionDepth_;
    if (!ok) transactionFailed_ = true;
    return ok;
  }
  if (!db_) {
    logf(LogLevel::Error, kTag, "cannot write to %s: the store is not open", path_.c_str());
    return false;
  }
  if (!exec("BEGIN IMMEDIATE")) return false;
  // Restores the depth and rolls back even if body throws.
  struct Guard {
    KeyValueStore& store;
    bool done = false;
    ~Guard() {
      store.transactionDepth_ = 0;
      store.transactionFailed_ = false;
      if (!done && store.db_) store.exec("ROLLBACK");
    }
  } guard{*this};
  transactionDepth_ = 1;
  bool ok = body() && !transactionFailed_;
  if (!ok) return false;
  if (!exec("COMMIT")) return false;
  guard.done = true;
  return true;
}

void KeyValueStore::logFailure(const char* what, std::string_view key) {
  logf(LogLevel::Error, kTag, "cannot %s \"%.*s\" in %s: %s", what, static_cast<int>(key.size()), key.data(),
       path_.c_str(), db_ ? sqlite3_errmsg(db_) : "the store is not open");
}

int KeyValueStore::getInt(std::string_view key, int fallback) {
  auto entry = read(key);
  if (!entry || entry->kind == Kind::String) return fallback;
  if (entry->kind != Kind::Double) {
    int64_t n = entry->number;
    if (n > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (n < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(n);
  }
  double d = std::bit_cast<double>(entry->number);
  if (std::isnan(d)) return fallback;
  if (d >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (d <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(d);
}

bool KeyValueStore::getBool(std::string_view key, bool fallback) {
  auto entry = read(key);
  if (!entry || entry->kind == Kind::String) return fallback;
  if (entry->kind == Kind::Double) return std::bit_cast<double>(entry->number) != 0.0;
  return entry->number != 0;
}

float KeyValueStore::getFloat(std::string_view key, float fallback) {
  return static_cast<float>(getDouble(key, static_cast<double>(fallback)));
}

double KeyValueStore::getDouble(std::string_view key, double fallback) {
  auto entry = read(key);
  if (!entry || entry->kind == Kind::String) return fallback;
  if (entry->kind == Kind::Double) return std::bit_cast<double>(entry->number);
  return static_cast<double>(entry->number);
}

std::string KeyValueStore::getString(std::string_view key, std::string_view fallback) {
  auto entry = read(key);
  if (!entry || entry->kind != Kind::String) return std::string(fallback);
  return std::move(entry->text);
}

bool KeyValueStore::has(std::string_view key) {
  bool present = false;
  read(key, &present);
  return present;
}

std::optional<double> KeyValueStore::findNumber(std::string_view key) {
  auto entry = read(key);
  if (!entry || entry->kind == Kind::String) return std::nullopt;
  if (entry->kind == Kind::Double) return std::bit_cast<double>(entry->number);
  return static_cast<double>(entry->number);
}

std::optional<std::string> KeyValueStore::findString(std::string_view key) {
  auto entry = read(key);
  if (!entry || entry->kind != Kind::String) return std::nullopt;
  return std::move(entry->text);
}

bool KeyValueStore::setInt(std::string_view key, int value) { return write(key, Kind::Int, value, {}); }

bool KeyValueStore::setBool(std::string_view key, bool value) { return write(key, Kind::Bool, value ? 1 : 0, {}); }

bool KeyValueStore::setFloat(std::string_view key, float value) { return setDouble(key, static_cast<double>(value)); }

bool KeyValueStore::setDouble(std::string_view key, double value) {
  return write(key, Kind::Double, std::bit_cast<int64_t>(value), {});
}

bool KeyValueStore::setString(std::string_view key, std::string_view value) {
  return write(key, Kind::String, 0, value);
}

}  // namespace engine
