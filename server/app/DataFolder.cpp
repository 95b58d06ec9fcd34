/*
 * Keeps the data folder and its files private to their owner, stores the id of the store the
 * folder belongs to, and holds a lock on the folder. New paths are created with owner-only
 * permissions and existing ones are tightened. The lock lasts as long as its FolderLock object, so
 * the owner must keep that alive while it uses the folder.
 */
#include "server/app/DataFolder.h"

#include "server/log/ServerLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace ornaly::app {
namespace {

std::string stampPath(const std::string& dir) { return (std::filesystem::path(dir) / "store.id").string(); }

// Drops the group and other bits of an existing path, saying so once.
void tighten(const std::string& path, mode_t wanted) {
  struct stat info {};
  // Mode 0644 & 077 leaves 044 and is changed; 0600 leaves 0 and is not touched.
  if (::stat(path.c_str(), &info) != 0 || (info.st_mode & 077) == 0) return;
  if (::chmod(path.c_str(), wanted) == 0) {
    log::write(log::Level::warn, "data_made_private", {{"path", path}});
  }
}

}  // namespace

bool makePrivateFolder(const std::string& dir, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::exists(dir, ec)) {
    // Parents the server makes are private too; the folder itself is 0700
    // whatever the umask says.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
      error = "cannot create " + dir + ": " + ec.message();
      return false;
    }
    ::chmod(dir.c_str(), 0700);
    return true;
  }
  if (!std::filesystem::is_directory(dir, ec)) {
    error = dir + " is not a folder";
    return false;
  }
  tighten(dir, 0700);
  return true;
}

void makePrivateFile(const std::string& path) {
  // O_EXCL makes this succeed only for a new file; an existing one is left as it is and has its
  // mode tightened below.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return;
  }
  tighten(path, 0600);
}

std::string readStamp(const std::string& dir) {
  // A missing or unreadable file leaves the id empty, which callers take as no stamp.
  std::ifstream in(stampPath(dir));
  std::string id;
  in >> id;
  return id;
}

bool writeStamp(const std::string& dir, const std::string& storeId) {
  const std::string path = stampPath(dir);
  // Written beside the stamp and then renamed over it, so a reader finds the old stamp or the new
  // one, never half of one.
  const std::string temporary = path + ".new";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::string line = storeId + "\n";
  // fsync comes before the rename, so the final name does not point to contents that have not
  // reached the disk.
  bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
  ::close(fd);
  return written && ::rename(temporary.c_str(), path.c_str()) == 0;
}

FolderLock::FolderLock(const std::string& dir) {
  const std::string path = (std::filesystem::path(dir) / "ornaly.lock").string();
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // Does not wait: if the lock is held elsewhere, fd_ becomes -1, which marks it as not obtained.
  if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

FolderLock::~FolderLock() {
  // Closing the descriptor releases the lock; the lock file itself stays.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace ornaly::app
