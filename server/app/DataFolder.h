#pragma once
// The server's data folder. It holds the cipher key and, with SQLite, the
// store with every password hash, so it is private: the folder 0700, the
// files the server makes in it 0600. It is stamped ("store.id") with the id
// of the store it belongs to, so a store that was deleted, emptied or swapped
// is noticed instead of served as if nothing had happened; and one server at
// a time runs on it ("ornaly.lock").
#include <string>

namespace ornaly::app {

// Creates the folder 0700, or tightens an existing one; false with a reason.
bool makePrivateFolder(const std::string& dir, std::string& error);
// Creates the file 0600 when absent (SQLite's log and index take the mode of
// their database), or tightens an existing one.
void makePrivateFile(const std::string& path);

// The id the folder is stamped with; empty when it has none yet.
std::string readStamp(const std::string& dir);
bool writeStamp(const std::string& dir, const std::string& storeId);

// An exclusive lock on the folder, held for the object's life; a second
// server on the same folder does not get it.
class FolderLock {
 public:
  explicit FolderLock(const std::string& dir);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace ornaly::app
