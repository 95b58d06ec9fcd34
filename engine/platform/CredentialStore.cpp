/*
 * Keeps named secrets in one encrypted file and rewrites that file whole on each change. get, set
 * and erase take the mutex, load all entries into memory, act on them and, for a change, pass them
 * to store. load and store both get the key through readKey, but only store lets it create one.
 * After the magic and the nonce, the file holds the sealed fields: name and value in turn, each
 * preceded by its length.
 */
#include "engine/platform/CredentialStore.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/DataFolder.h"

namespace engine {
namespace {

constexpr const char* kTag = "CredentialStore";
constexpr char kMagic[8] = {'O', 'R', 'N', 'Y', 'C', 'R', 'D', '1'};
// 8 bytes of magic and a 24-byte nonce make 32; with the 16-byte authentication tag, the smallest
// valid file has 48 bytes.
constexpr size_t kHeaderSize = sizeof kMagic + crypto_secretbox_NONCEBYTES;
// Far above any real content; a bigger file is not ours.
constexpr off_t kMaxFileSize = 1 << 20;

using Bytes = std::vector<unsigned char>;

void wipe(Bytes& bytes) {
  // sodium_memzero is used because a compiler may drop a plain memset of memory about to be
  // discarded; clear() alone would leave the bytes behind.
  if (!bytes.empty()) sodium_memzero(bytes.data(), bytes.size());
  bytes.clear();
}

void wipe(std::string& text) {
  if (!text.empty()) sodium_memzero(text.data(), text.size());
  text.clear();
}

template <class Map>
void wipeValues(Map& entries) {
  for (auto& entry : entries) wipe(entry.second);
  entries.clear();
}

bool sodiumReady() {
  // sodium_init returns 1 when the library is already initialised, so only a negative result is a
  // failure.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

enum class ReadResult { Ok, Absent, Failed };

// Reads a whole file of at most kMaxFileSize bytes, tightening its mode to 0600
// if someone widened it.
ReadResult readFile(const std::string& path, Bytes& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ENOENT) return ReadResult::Absent;
    logf(LogLevel::Error, kTag, "cannot open %s: %s", path.c_str(), std::strerror(errno));
    return ReadResult::Failed;
  }
  struct stat info {};
  // Checked on the open descriptor, so the result is about the very file being read; the size
  // limit also bounds the allocation below.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxFileSize) {
    logf(LogLevel::Error, kTag, "%s is not a credential file", path.c_str());
    ::close(fd);
    return ReadResult::Failed;
  }
  if ((info.st_mode & 0777) != 0600) {
    logf(LogLevel::Warn, kTag, "%s had mode %03o; set to 0600", path.c_str(), info.st_mode & 0777);
    fchmod(fd, 0600);
  }
  out.resize(static_cast<size_t>(info.st_size));
  size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  out.resize(done);
  return ReadResult::Ok;
}

// Replaces path with bytes so that a crash leaves either the old or the new
// file: a private temporary file is written and synced, then renamed over it.
bool writeFileAtomically(const std::string& path, const Bytes& bytes) {
  std::string temporary = path + ".tmp";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    logf(LogLevel::Error, kTag, "cannot create %s: %s", temporary.c_str(), std::strerror(errno));
    return false;
  }
  const char* failedStep = nullptr;
  // The mode given to open applies only to a file it creates, so a leftover temporary file needs
  // this.
  if (fchmod(fd, 0600) != 0) failedStep = "chmod";
  for (size_t done = 0; !failedStep && done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      failedStep = "write";
    else
      done += static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // empty or partial file.
  if (!failedStep && fsync(fd) != 0) failedStep = "sync";
  // Saved now because the close that follows may change errno.
  int error = errno;
  if (::close(fd) != 0 && !failedStep) {
    failedStep = "close";
    error = errno;
  }
  if (!failedStep && ::rename(temporary.c_str(), path.c_str()) != 0) {
    failedStep = "rename";
    error = errno;
  }
  if (failedStep) {
    logf(LogLevel::Error, kTag, "cannot write %s (%s): %s", path.c_str(), failedStep,
         error ? std::strerror(error) : "short write");
    ::unlink(temporary.c_str());
    return false;
  }
  // The rename itself is durable only once the folder is synced.
  std::string folder = path.substr(0, path.find_last_of('/') + 1);
  // A path without a slash gives npos + 1, which is 0, so folder is empty and the current
  // directory is synced.
  if (int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    fsync(dir);
    ::close(dir);
  }
  return true;
}

void appendField(Bytes& out, std::string_view field) {
  auto size = static_cast<uint32_t>(field.size());
  // Little-endian whatever the machine: a length of 258 is written as 2, 1, 0, 0.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>(size >> shift));
  out.insert(out.end(), field.begin(), field.end());
}

bool takeField(const Bytes& in, size_t& at, std::string& field) {
  // at never exceeds in.size(), so these subtractions can't wrap, and comparing the remainder with
  // size avoids a sum that might overflow.
  if (in.size() - at < 4) return false;
  uint32_t size = 0;
  for (int i = 0; i < 4; ++i) size |= static_cast<uint32_t>(in[at + static_cast<size_t>(i)]) << (8 * i);
  at += 4;
  if (in.size() - at < size) return false;
  field.assign(reinterpret_cast<const char*>(in.data() + at), size);
  at += size;
  return true;
}

}  // namespace

CredentialStore& CredentialStore::shared() {
  static std::mutex guard;
  static std::unique_ptr<CredentialStore> store;
  std::lock_guard lock(guard);
  std::string folder = dataFolder();
  std::string wanted = folder + "/" + kValueFileName;
  // A changed data folder replaces the store, which ends the life of references returned earlier.
  if (!store || store->valuePath() != wanted) {
    store.reset();
    store = std::make_unique<CredentialStore>(wanted, folder + "/" + kKeyFileName);
  }
  return *store;
}

CredentialStore::CredentialStore(std::string valuePath, std::string keyPath)
    : valuePath_(std::move(valuePath)), keyPath_(std::move(keyPath)) {
  if (!sodiumReady()) logf(LogLevel::Error, kTag, "libsodium failed to start; credentials are unavailable");
}

// Reads the key into key (crypto_secretbox_KEYBYTES). With create, a missing or
// damaged key file is replaced by a new random key.
bool CredentialStore::readKey(unsigned char* key, bool create) {
  Bytes bytes;
  ReadResult result = readFile(keyPath_, bytes);
  if (result == ReadResult::Ok && bytes.size() == crypto_secretbox_KEYBYTES) {
    std::memcpy(key, bytes.data(), crypto_secretbox_KEYBYTES);
    wipe(bytes);
    return true;
  }
  wipe(bytes);
  if (result == ReadResult::Ok)
    logf(LogLevel::Error, kTag, "key file %s is damaged%s", keyPath_.c_str(),
         create ? "; a new key replaces it and earlier credentials are lost" : "");
  // A key file that exists but could not be read is not replaced, since the sealed entries may
  // still depend on it.
  if (!create || result == ReadResult::Failed) return false;
  Bytes fresh(crypto_secretbox_KEYBYTES);
  randombytes_buf(fresh.data(), fresh.size());
  // The key is written to its file before it is handed out, so nothing gets sealed under a key
  // that was not saved.
  bool ok = writeFileAtomically(keyPath_, fresh);
  if (ok) std::memcpy(key, fresh.data(), crypto_secretbox_KEYBYTES);
  wipe(fresh);
  return ok;
}

CredentialStore::Entries CredentialStore::load(bool* unreadable) {
  Entries entries;
  if (unreadable) *unreadable = false;
  if (!sodiumReady()) return entries;
  Bytes sealed;
  ReadResult result = readFile(valuePath_, sealed);
  if (result != ReadResult::Ok) return entries;

  unsigned char key[crypto_secretbox_KEYBYTES];
  if (!readKey(key, false)) {
    logf(LogLevel::Error, kTag, "%s cannot be opened without its key %s; its entries read as absent",
         valuePath_.c_str(), keyPath_.c_str());
    if (unreadable) *unreadable = true;
    return entries;
  }
  Bytes plain;
  // The length test comes first: it keeps memcmp inside the buffer and the size computed for plain
  // from wrapping below zero.
  bool ok = sealed.size() >= kHeaderSize + crypto_secretbox_MACBYTES &&
            std::memcmp(sealed.data(), kMagic, sizeof kMagic) == 0;
  if (ok) {
    plain.resize(sealed.size() - kHeaderSize - crypto_secretbox_MACBYTES);
    // Opening also verifies the tag, so altered bytes or a wrong key fail here and no field gets
    // parsed.
    ok = crypto_secretbox_open_easy(plain.data(), sealed.data() + kHeaderSize, sealed.size() - kHeaderSize,
                                    sealed.data() + sizeof kMagic, key) == 0;
  }
  sodium_memzero(key, sizeof key);
  for (size_t at = 0; ok && at < plain.size();) {
    std::string name, value;
    ok = takeField(plain, at, name) && takeField(plain, at, value);
    if (ok) entries[std::move(name)] = std::move(value);
    wipe(value);
  }
  wipe(plain);
  if (!ok) {
    // Entries parsed before the bad field are dropped too, so callers see all or nothing.
    wipeValues(entries);
    logf(LogLevel::Error, kTag, "%s is damaged or sealed with another key; its entries read as absent",
         valuePath_.c_str());
    if (unreadable) *unreadable = true;
  }
  return entries;
}

bool CredentialStore::store(const Entries& entries) {
  if (!sodiumReady()) return false;
  unsigned char key[crypto_secretbox_KEYBYTES];
  if (!readKey(key, true)) return false;
  Bytes plain;
  for (const auto& [name, value] : entries) {
    appendField(plain, name);
    appendField(plain, value);
  }
  // One entry with name "ab" and value "xyz" takes 4 + 2 + 4 + 3 = 13 plain bytes, and a file of
  // 32 + 16 + 13 = 61.
  Bytes sealed(kHeaderSize + crypto_secretbox_MACBYTES + plain.size());
  std::memcpy(sealed.data(), kMagic, sizeof kMagic);
  unsigned char* nonce = sealed.data() + sizeof kMagic;
  // Each write needs a new nonce, because the same key seals them all and reusing a nonce under it
  // would break the encryption.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(sealed.data() + kHeaderSize, plain.data(), plain.size(), nonce, key);
  sodium_memzero(key, sizeof key);
  wipe(plain);
  return writeFileAtomically(valuePath_, sealed);
}

std::optional<std::string> CredentialStore::get(std::string_view name) {
  std::lock_guard lock(mutex_);
  Entries entries = load();
  std::optional<std::string> value;
  // Copied out before wipeValues overwrites the text that found refers to.
  if (auto found = entries.find(name); found != entries.end()) value = found->second;
  wipeValues(entries);
  return value;
}

bool CredentialStore::set(std::string_view name, std::string_view value) {
  // Held from load to store, so two threads using this store cannot lose each other's change.
  std::lock_guard lock(mutex_);
  Entries entries = load();
  entries[std::string(name)] = value;
  bool ok = store(entries);
  wipeValues(entries);
  return ok;
}

bool CredentialStore::erase(std::string_view name) {
  std::lock_guard lock(mutex_);
  bool unreadable = false;
  // If the file is missing or readable and lacks the name, the call returns true without reaching
  // store, so no key is created either.
  Entries entries = load(&unreadable);
  auto found = entries.find(name);
  // An unreadable file holds nothing anyone can get: it is replaced by an
  // empty one, so it is reported once and not at every later use.
  if (found == entries.end()) return !unreadable || store(entries);
  entries.erase(found);
  bool ok = store(entries);
  wipeValues(entries);
  return ok;
}

}  // namespace engine
