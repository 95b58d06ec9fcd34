#pragma once
// A persistent string-keyed store of typed values (int, bool, float, double,
// string) in one SQLite file in WAL mode. Every set is committed with a full
// sync before it returns, so a value whose set returned true survives a crash
// of the process (and a power loss) right after.
//
// A file that SQLite cannot read (damaged, truncated, not a database) is moved
// aside as "<file>.corrupt-<UTC time>", one error is logged and the store starts
// empty. A failed write returns false with one logged reason and leaves the
// previous value in place.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class KeyValueStore {
 public:
  // The file name of the shared store inside the data folder.
  static constexpr const char* kFileName = "store.sqlite";

  // The store in engine::dataFolder(). It follows the data folder: if the
  // folder changes, the next call opens the store of the new folder.
  static KeyValueStore& shared();

  // Opens (or creates) the store at path.
  explicit KeyValueStore(std::string path);
  ~KeyValueStore();
  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  const std::string& path() const { return path_; }
  // False when the file could not be opened or created at all; then every get
  // gives its default and every set fails.
  bool isOpen() const { return db_ != nullptr; }

  // Numeric kinds convert into one another (a bool reads as 0/1, a double as an
  // int truncates toward zero, clamped to the int range); a string never reads
  // as a number nor a number as a string: those give the default.
  int getInt(std::string_view key, int fallback = 0);
  bool getBool(std::string_view key, bool fallback = false);
  float getFloat(std::string_view key, float fallback = 0.0f);
  double getDouble(std::string_view key, double fallback = 0.0);
  std::string getString(std::string_view key, std::string_view fallback = {});
  // True when the key has an entry, even one no getter can read (a number
  // entry holding text, say, that another writer left): callers can tell a
  // damaged value from an absent one.
  bool has(std::string_view key);
  // The value when it is of that kind: a number (int, bool or double, as a
  // double) or a string. Absent, or of the other kind, gives none.
  std::optional<double> findNumber(std::string_view key);
  std::optional<std::string> findString(std::string_view key);

  bool setInt(std::string_view key, int value);
  bool setBool(std::string_view key, bool value);
  // Floats are kept as doubles; every float converts to a double exactly.
  bool setFloat(std::string_view key, float value);
  // Bit-exact: every double, including -0.0, infinities and NaN payloads,
  // reads back with the same bits.
  bool setDouble(std::string_view key, double value);
  // Any bytes, including embedded NULs and invalid UTF-8, read back unchanged.
  bool setString(std::string_view key, std::string_view value);
  // Removing an absent key succeeds.
  bool erase(std::string_view key);

  // Runs body with every set and erase inside it in one transaction, committed
  // once when body returns true: all of them reach the file or none does. A
  // failed set inside, or body returning false, rolls everything back.
  // Nested calls join the outer transaction.
  bool transaction(const std::function<bool()>& body);

 private:
  enum class Kind : int { Int = 1, Bool = 2, Double = 3, String = 4 };
  struct Entry {
    Kind kind;
    int64_t number;  // ints, bools, and doubles as their bit pattern
    std::string text;
  };

  void open();
  void close();
  bool prepareConnection();
  void moveAsideAndStartEmpty(const char* reason);
  // None when the key is absent or its entry is unreadable; present (when
  // given) tells the two apart.
  std::optional<Entry> read(std::string_view key, bool* present = nullptr);
  bool write(std::string_view key, Kind kind, int64_t number, std::string_view text);
  enum class WriteResult { Done, Failed, StoreReplaced };
  WriteResult runWrite(sqlite3_stmt* statement, std::string_view key, const char* what);
  bool exec(const char* sql);
  bool handleCorruption(int code);
  void logFailure(const char* what, std::string_view key);

  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  int transactionDepth_ = 0;
  bool transactionFailed_ = false;
  std::recursive_mutex mutex_;
};

}  // namespace engine
