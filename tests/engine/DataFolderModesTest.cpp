// The player's files are the player's alone: the data folder is made 0700
// and the store's files (the database and its write-ahead log and index) are
// 0600, however wide the process's umask and whatever an earlier version left.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/CredentialStore.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/KeyValueStore.h"
#include "tests/engine/TempFolder.h"

namespace fs = std::filesystem;

namespace {

unsigned modeOf(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 01000;
}

// A permissive umask for the test, as a careless launcher might leave.
class WideUmask {
 public:
  WideUmask() : previous_(umask(0)) {}
  ~WideUmask() { umask(previous_); }

 private:
  mode_t previous_;
};

TEST(DataFolderModes, TheStoresFilesAreTheOwnersAlone) {
  struct Case {
    const char* what;
    unsigned earlierMode;  // 0: no file before
  };
  for (const Case& c : {Case{"a new store", 0}, Case{"a store left 0644", 0644}, Case{"a store left 0666", 0666}}) {
    SCOPED_TRACE(c.what);
    WideUmask umaskZero;
    enginetest::TempFolder folder;
    const std::string path = folder.file("store.sqlite");
    if (c.earlierMode) {
      {
        engine::KeyValueStore earlier(path);
        ASSERT_TRUE(earlier.setInt("a", 1));
      }
      for (const char* suffix : {"", "-wal", "-shm"})
        if (fs::exists(path + suffix)) chmod((path + suffix).c_str(), c.earlierMode);
    }
    engine::KeyValueStore store(path);
    ASSERT_TRUE(store.setInt("b", 2));
    for (const char* suffix : {"", "-wal", "-shm"}) {
      if (fs::exists(path + suffix)) {
        EXPECT_EQ(modeOf(path + suffix), 0600u) << suffix;
      }
    }
    EXPECT_TRUE(fs::exists(path + "-wal")) << "the write-ahead log is there to check";
  }
}

TEST(DataFolderModes, AFolderMadeForThePlayerIsTheOwnersAlone) {
  WideUmask umaskZero;
  enginetest::TempFolder parent;
  const std::string previous = engine::dataFolder();
  struct Case {
    const char* what;
    std::string path;
    unsigned before;  // 0: absent
    unsigned after;
  };
  const std::vector<Case> cases = {
      {"made here", parent.file("new/data"), 0, 0700},
      {"named and already there: its mode is the owner's choice", parent.file("shared"), 0755, 0755},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.before) {
      fs::create_directories(c.path);
      chmod(c.path.c_str(), c.before);
    }
    engine::setDataFolder(c.path);
    EXPECT_EQ(modeOf(c.path), c.after);
    // What the engine keeps there is private either way.
    ASSERT_TRUE(engine::KeyValueStore::shared().setInt("k", 1));
    ASSERT_TRUE(engine::CredentialStore::shared().set("pwd", "x"));
    for (const char* name : {engine::KeyValueStore::kFileName, engine::CredentialStore::kValueFileName,
                             engine::CredentialStore::kKeyFileName})
      EXPECT_EQ(modeOf(c.path + "/" + name), 0600u) << name;
  }
  engine::setDataFolder(previous);
}

}  // namespace
