#pragma once
// Protected storage for secrets such as the account password. All entries live
// in one file sealed with libsodium's secretbox (XSalsa20-Poly1305) under a
// random 32-byte key kept in a second file; both files are mode 0600. Each
// change rewrites the sealed file atomically (write, sync, rename), so a crash
// leaves either the old or the new contents.
//
// A sealed file that is damaged, truncated or sealed under another key reads as
// empty: every get answers "absent", one line is logged (never a value), and
// the next set or erase replaces it. Values are never logged.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class CredentialStore {
 public:
  static constexpr const char* kValueFileName = "credentials.sealed";
  static constexpr const char* kKeyFileName = "credentials.key";

  // The store in engine::dataFolder(); it follows the data folder like
  // KeyValueStore::shared().
  static CredentialStore& shared();

  CredentialStore(std::string valuePath, std::string keyPath);
  CredentialStore(const CredentialStore&) = delete;
  CredentialStore& operator=(const CredentialStore&) = delete;

  const std::string& valuePath() const { return valuePath_; }
  const std::string& keyPath() const { return keyPath_; }

  std::optional<std::string> get(std::string_view name);
  // Creates the key on first use. False (and one logged reason) when the
  // sealed file could not be written; the previous contents then stay.
  bool set(std::string_view name, std::string_view value);
  // Erasing an absent name succeeds and creates no file.
  bool erase(std::string_view name);

 private:
  using Entries = std::map<std::string, std::string, std::less<>>;

  // unreadable, when given, tells whether a file was there that could not be opened.
  Entries load(bool* unreadable = nullptr);
  bool store(const Entries& entries);
  bool readKey(unsigned char* key, bool create);

  std::string valuePath_;
  std::string keyPath_;
  std::mutex mutex_;
};

}  // namespace engine
