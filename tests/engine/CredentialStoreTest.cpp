/*
 * Checks that the credential store keeps values across instances, hides them in its file, narrows
 * file modes and recovers from damaged files. Each test has a folder of its own, and open() builds
 * a new store on the same paths, so most values are read back by another instance than the one
 * that set them. A log sink gathers lines for the whole test: some tests count its errors, and
 * tear-down searches it for the secret.
 */
#include "engine/platform/CredentialStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/DataFolder.h"
#include "tests/engine/FileBytes.h"

namespace fs = std::filesystem;
using engine::CredentialStore;
using enginetest::readBytes;
using enginetest::writeBytes;

namespace {

const std::string kSecret = "s3cr3t-Pa55word";

class CredentialStoreTest : public testing::Test {
 protected:
  CredentialStoreTest() {
    // mkdtemp() writes the final name over the X's, so it needs a writable buffer and not a
    // literal.
    std::string pattern = (fs::temp_directory_path() / "credentials-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    previousSink_ = engine::setLogSink([this](engine::LogLevel level, std::string_view, std::string_view text) {
      lines_.push_back({level, std::string(text)});
    });
  }
  ~CredentialStoreTest() override {
    // The sink appends to lines_ through this, so the old one goes back before the members are
    // destroyed.
    engine::setLogSink(std::move(previousSink_));
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  // Every line logged during a test is checked for the secret.
  void TearDown() override {
    for (const auto& line : lines_) EXPECT_EQ(line.text.find(kSecret), std::string::npos) << line.text;
  }

  std::string file(const std::string& name) const { return folder_ + "/" + name; }
  // Only the key file varies with the argument; the sealed file is the same for each key, which
  // lets a test open it with the wrong one.
  CredentialStore open(const std::string& key = "k.key") { return CredentialStore(file("c.sealed"), file(key)); }
  size_t errorCount() const {
    size_t n = 0;
    for (const auto& line : lines_) n += line.level == engine::LogLevel::Error;
    return n;
  }
  static unsigned mode(const std::string& path) {
    // The mask keeps the nine permission bits and drops set-id and sticky bits.
    return static_cast<unsigned>(fs::status(path).permissions()) & 0777u;
  }

  struct Line {
    engine::LogLevel level;
    std::string text;
  };
  std::string folder_;
  std::vector<Line> lines_;
  engine::LogSink previousSink_;
};

TEST_F(CredentialStoreTest, ValuesRoundTripAcrossInstances) {
  // The binary value is built with its length, 4, because a C string would end at the embedded
  // zero byte. The empty value must come back as present and empty, unlike an absent name, which
  // gives nullopt.
  const std::vector<std::pair<std::string, std::string>> values = {
      {"pwd", kSecret},
      {"empty", ""},
      {"binary", std::string("a\0b\xff", 4)},
      {"utf8 name ✓", "välue 🎰"},
  };
  {
    CredentialStore store = open();
    for (const auto& [name, value] : values) ASSERT_TRUE(store.set(name, value)) << name;
  }
  CredentialStore store = open();
  for (const auto& [name, value] : values) EXPECT_EQ(store.get(name), value) << name;
  EXPECT_EQ(store.get("absent"), std::nullopt);

  // A change must be visible to a new instance while this one is still alive, so it cannot wait
  // for the destructor to be written.
  EXPECT_TRUE(store.set("pwd", "changed"));
  EXPECT_EQ(open().get("pwd"), "changed");
  EXPECT_TRUE(store.erase("pwd"));
  EXPECT_EQ(open().get("pwd"), std::nullopt);
  EXPECT_EQ(open().get("empty"), "");
  EXPECT_EQ(errorCount(), 0u);
}

TEST_F(CredentialStoreTest, SealedFileHidesNamesAndValues) {
  ASSERT_TRUE(open().set("password-name", kSecret));
  std::string sealed = readBytes(file("c.sealed"));
  EXPECT_EQ(sealed.find(kSecret), std::string::npos);
  EXPECT_EQ(sealed.find("password-name"), std::string::npos);
}

TEST_F(CredentialStoreTest, BothFilesAreOwnerOnlyWhateverTheUmask) {
  // A zero umask strips no bits, so the 0600 has to come from the store itself. The umask belongs
  // to the whole process and is put back before the assertion that could leave the test.
  mode_t previous = umask(0);
  bool stored = open().set("pwd", kSecret);
  umask(previous);
  ASSERT_TRUE(stored);
  EXPECT_EQ(mode(file("c.sealed")), 0600u);
  EXPECT_EQ(mode(file("k.key")), 0600u);

  // The file is widened by hand here, and a mere get() must narrow it again.
  fs::permissions(file("c.sealed"), fs::perms(0644));
  EXPECT_EQ(open().get("pwd"), kSecret);
  EXPECT_EQ(mode(file("c.sealed")), 0600u);
}

TEST_F(CredentialStoreTest, EraseOfAbsentNameCreatesNoFile) {
  EXPECT_TRUE(open().erase("pwd"));
  EXPECT_EQ(open().get("pwd"), std::nullopt);
  EXPECT_FALSE(fs::exists(file("c.sealed")));
  EXPECT_FALSE(fs::exists(file("k.key")));
}

TEST_F(CredentialStoreTest, FileSealedWithAnotherKeyReadsAsAbsent) {
  ASSERT_TRUE(open("first.key").set("pwd", kSecret));
  CredentialStore foreign = open("second.key");
  ASSERT_TRUE(fs::exists(file("c.sealed")));
  EXPECT_EQ(foreign.get("pwd"), std::nullopt);  // no second key yet
  ASSERT_TRUE(foreign.set("other", "x"));       // makes the second key, replaces the file
  EXPECT_EQ(foreign.get("other"), "x");
  EXPECT_EQ(foreign.get("pwd"), std::nullopt);
  // The second store's set() replaced the whole file, so the first key no longer opens it.
  EXPECT_EQ(open("first.key").get("other"), std::nullopt);
  EXPECT_GE(errorCount(), 2u);
}

TEST_F(CredentialStoreTest, DamagedSealedFileReadsAsAbsentAndIsReplacedByTheNextSet) {
  ASSERT_TRUE(open().set("pwd", kSecret));
  const std::string good = readBytes(file("c.sealed"));
  std::string flipped = good;
  // One bit in the third byte from the end changes and the length stays the same, so only a check
  // of the contents can notice it.
  flipped[flipped.size() - 3] ^= 0x01;
  std::string badMagic = good;
  badMagic[0] = 'X';
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"header only", good.substr(0, 20)},
      {"truncated", good.substr(0, good.size() - 5)},
      {"one bit flipped", flipped},
      {"wrong magic", badMagic},
      {"garbage", std::string(300, '\x42')},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    writeBytes(file("c.sealed"), bytes);
    // The count is taken afresh for each case, so the one expected error belongs to the read just
    // below and not to earlier cases.
    size_t before = errorCount();
    EXPECT_EQ(open().get("pwd"), std::nullopt);
    EXPECT_EQ(errorCount(), before + 1);
    ASSERT_TRUE(open().set("pwd", kSecret));
    EXPECT_EQ(open().get("pwd"), kSecret);
  }
}

TEST_F(CredentialStoreTest, DamagedOrMissingKeyLosesValuesButNotTheStore) {
  ASSERT_TRUE(open().set("pwd", kSecret));
  fs::remove(file("k.key"));
  EXPECT_EQ(open().get("pwd"), std::nullopt);

  writeBytes(file("k.key"), "short");
  EXPECT_EQ(open().get("pwd"), std::nullopt);
  ASSERT_TRUE(open().set("pwd", "new"));
  // The five bytes of "short" are not a usable key, so set() replaced them with a full key of 32
  // bytes.
  EXPECT_EQ(fs::file_size(file("k.key")), 32u);
  EXPECT_EQ(open().get("pwd"), "new");
}

TEST_F(CredentialStoreTest, FailedWriteKeepsThePreviousContents) {
  ASSERT_TRUE(open().set("pwd", kSecret));
  fs::create_directory(file("c.sealed.tmp"));  // the temporary file cannot be created
  size_t before = errorCount();
  EXPECT_FALSE(open().set("pwd", "other"));
  EXPECT_EQ(errorCount(), before + 1);
  // The failure came before the sealed file was touched, so the old value is still readable.
  EXPECT_EQ(open().get("pwd"), kSecret);
}

TEST_F(CredentialStoreTest, SharedStoreLivesInTheDataFolder) {
  engine::setDataFolder(folder_);
  ASSERT_TRUE(CredentialStore::shared().set("pwd", kSecret));
  EXPECT_TRUE(fs::exists(file(CredentialStore::kValueFileName)));
  EXPECT_TRUE(fs::exists(file(CredentialStore::kKeyFileName)));
  // A separate store built on the two named paths reads the value, which shows that the shared
  // store used those files in the data folder.
  EXPECT_EQ(CredentialStore(file(CredentialStore::kValueFileName), file(CredentialStore::kKeyFileName)).get("pwd"),
            kSecret);
}

}  // namespace
