/*
 * Exercises the player record against real files: a record is filled, saved, and read back through
 * a second record, so that what is compared has passed through storage and not just memory.
 * Ordinary fields travel through the key-value store, while the password takes its own path to the
 * credential store, including the move from an older plain entry. Sound switches and volumes are
 * loaded but not saved, and are handed to a listener after loading. Damaged, blocked and empty
 * storage is set up by writing files or folders where the stores expect theirs.
 */
#include "game/state/gameData.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/CredentialStore.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/KeyValueStore.h"

namespace fs = std::filesystem;
using engine::CredentialStore;
using engine::KeyValueStore;

namespace {

const std::string kPassword = "Hunter2-unique-9f3";

// A private data folder per test, and every log line kept so that no test can
// leak the password unnoticed.
class GameDataTest : public testing::Test {
 protected:
  // The folder is set before a test body touches either store, so their files land in it. mkdtemp
  // rewrites the X characters in place, which is why the pattern is a writable string and not a
  // literal.
  GameDataTest() {
    std::string pattern = (fs::temp_directory_path() / "gamedata-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    engine::setDataFolder(folder_);
    previousSink_ = engine::setLogSink(
        [this](engine::LogLevel, std::string_view, std::string_view text) { lines_.emplace_back(text); });
  }
  // The sink goes back first because the installed lambda holds this object. The sound hand-off is
  // cleared too, since tests install lambdas that refer to their own local variables. The
  // error_code form of remove_all reports a failed removal without throwing out of the destructor.
  ~GameDataTest() override {
    engine::setLogSink(std::move(previousSink_));
    gameData::setSoundHandOff(nullptr);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  // Runs after each test body and before the destructor, so the leak check applies to every test
  // here without the test asking for it.
  void TearDown() override {
    for (const auto& line : lines_) EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
  }

  // Makes a separate record instead of using getData, which keeps its first one; each call
  // therefore reads the stores again.
  static engine::Ptr<gameData> loadedRecord() {
    auto record = engine::make<gameData>();
    record->load();
    return record;
  }
  static KeyValueStore& store() { return KeyValueStore::shared(); }
  static CredentialStore& credentials() { return CredentialStore::shared(); }
  std::string file(const char* name) const { return folder_ + "/" + name; }

  std::string folder_;
  std::vector<std::string> lines_;
  engine::LogSink previousSink_;
};

// Comparing bit patterns demands an exact round trip: a double that came back one unit off in its
// last place would differ here.
uint64_t bits(double value) { return std::bit_cast<uint64_t>(value); }

// Shared by the first run, the corrupt store and the unusable store, which must all end in the
// same state. A new field with a default belongs here, so that all three cases cover it.
void expectDefaults(const gameData& r) {
  EXPECT_EQ(r.level, 100);
  EXPECT_EQ(r.games, 0.0);
  EXPECT_EQ(r.score, 500.0);
  EXPECT_EQ(r.challengescore, 0.0);
  EXPECT_EQ(r.chgames, 0);
  EXPECT_EQ(r.chTarget, 0);
  EXPECT_EQ(r.bet, 1);
  EXPECT_EQ(r.card, 0);
  EXPECT_EQ(r.gametype, 0);
  EXPECT_EQ(r.theme, 1);
  EXPECT_EQ(r.skin, 1);
  EXPECT_EQ(r.lines, 1);
  EXPECT_EQ(r.wheelspin, 0);
  for (bool on : {r.bonus, r.ranknoti, r.giftnoti, r.shake, r.soundeffect, r.music, r.sound}) EXPECT_TRUE(on);
  EXPECT_EQ(r.musicvol, 0.5f);
  EXPECT_EQ(r.effectvol, 0.5f);
  for (const std::string* text : {&r.pid, &r.uid, &r.pwd, &r.pname, &r.devid, &r.name, &r.city, &r.country})
    EXPECT_EQ(*text, "");
}

TEST_F(GameDataTest, FirstRunGivesTheDefaultsAndHandsThemToTheSoundModule) {
  std::optional<gameData::SoundSettings> handed;
  // The listener is installed before the load, so the load itself has to call it.
  gameData::setSoundHandOff([&](const gameData::SoundSettings& s) { handed = s; });
  expectDefaults(*loadedRecord());
  ASSERT_TRUE(handed.has_value());
  EXPECT_TRUE(handed->music && handed->sound && handed->soundeffect);
  EXPECT_EQ(handed->musicvol, 0.5f);
  EXPECT_EQ(handed->effectvol, 0.5f);
}

TEST_F(GameDataTest, BuildConfiguration) {
  EXPECT_STREQ(gameData::gameName, "orvane");
  EXPECT_STREQ(gameData::supportID, "967390");
  EXPECT_STREQ(gameData::packageID, "com.kv.ornaly");
  EXPECT_TRUE(gameData::bAdSupported);
  EXPECT_EQ(gameData::DownloadMarket, 1);
}

// Counts on no shared record having been loaded yet, because only the first getData reads the
// store. The score goes from 77.5 to 10 in memory, and the later 99 in the store must stay unseen;
// reading it again would throw away unsaved play.
TEST_F(GameDataTest, GetDataLoadsOnceAndKeepsTheSameRecord) {
  store().setDouble("score", 77.5);
  gameData* first = gameData::getData();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, gameData::mydata);
  EXPECT_EQ(first->score, 77.5);
  first->score = 10;
  store().setDouble("score", 99);
  EXPECT_EQ(gameData::getData(), first);
  EXPECT_EQ(gameData::getData()->score, 10.0);

  std::optional<gameData::SoundSettings> handed;
  // Changed in memory only, so the hand-off below can report false only if it is taken from the
  // live record and not from the store.
  first->music = false;
  gameData::setSoundHandOff([&](const gameData::SoundSettings& s) { handed = s; });
  ASSERT_TRUE(handed.has_value());  // installed after the load: handed at once
  EXPECT_FALSE(handed->music);
}

TEST_F(GameDataTest, SaveThenLoadRestoresEverySavedFieldExactly) {
  // Each value set here differs from its default, so a field left out of save or load shows up as
  // its default. 12345678901 does not fit in 32 bits, and 0.1 + 0.2 is not the same double as 0.3,
  // so a narrower type or rounded text would fail the bit comparisons.
  auto saved = engine::make<gameData>();
  saved->level = 7;
  saved->games = 12345678901.0;
  saved->score = 1234.5678901234567;
  saved->challengescore = 0.1 + 0.2;
  saved->chgames = 3;
  saved->chTarget = 9;
  saved->bet = 8;
  saved->card = 2;
  saved->gametype = 1;
  saved->theme = 2;
  saved->skin = 3;
  saved->lines = 8;
  saved->wheelspin = 4;
  saved->bonus = false;
  saved->ranknoti = false;
  saved->giftnoti = false;
  saved->shake = false;
  saved->pid = "player-42";
  // The quote would end an SQL string early if the text were pasted into a statement instead of
  // being bound as a value.
  saved->uid = "user'; DROP TABLE entries; --";
  saved->pwd = kPassword;
  saved->pname = "Pünktchen \"P\"";
  saved->devid = "0123456789abcdef0123456789abcdef";
  saved->name = "Zoë 🎰";
  saved->city = "São Paulo";
  saved->country = "日本";
  ASSERT_TRUE(saved->save());

  auto loaded = loadedRecord();
  EXPECT_EQ(loaded->level, 7);
  EXPECT_EQ(bits(loaded->games), bits(saved->games));
  EXPECT_EQ(bits(loaded->score), bits(saved->score));
  EXPECT_EQ(bits(loaded->challengescore), bits(saved->challengescore));
  EXPECT_EQ(loaded->chgames, 3);
  EXPECT_EQ(loaded->chTarget, 9);
  EXPECT_EQ(loaded->bet, 8);
  EXPECT_EQ(loaded->card, 2);
  EXPECT_EQ(loaded->gametype, 1);
  EXPECT_EQ(loaded->theme, 2);
  EXPECT_EQ(loaded->skin, 3);
  EXPECT_EQ(loaded->lines, 8);
  EXPECT_EQ(loaded->wheelspin, 4);
  EXPECT_FALSE(loaded->bonus);
  EXPECT_FALSE(loaded->ranknoti);
  EXPECT_FALSE(loaded->giftnoti);
  EXPECT_FALSE(loaded->shake);
  EXPECT_EQ(loaded->pid, saved->pid);
  EXPECT_EQ(loaded->uid, saved->uid);
  EXPECT_EQ(loaded->pwd, kPassword);
  EXPECT_EQ(loaded->pname, saved->pname);
  EXPECT_EQ(loaded->devid, saved->devid);
  EXPECT_EQ(loaded->name, saved->name);
  EXPECT_EQ(loaded->city, saved->city);
  EXPECT_EQ(loaded->country, saved->country);
}

// Each field goes to its own key with its own kind: doubles as doubles, switches
// as booleans, texts as texts; the password only to the credential store.
TEST_F(GameDataTest, SavedFieldsKeepTheirKindsAndThePasswordStaysOutOfTheStore) {
  auto record = engine::make<gameData>();
  record->score = 0.1;
  record->games = 2.5;
  record->bet = 3;
  record->shake = false;
  record->pid = "p";
  record->pwd = kPassword;
  ASSERT_TRUE(record->save());

  EXPECT_EQ(bits(store().getDouble("score", 0)), bits(0.1));
  EXPECT_EQ(store().getDouble("games", 0), 2.5);
  // Asking for a text where a number is stored returns the fallback, which proves the kind: had
  // games been written as the text "2.5", that text would come back.
  EXPECT_EQ(store().getString("games", "not a text"), "not a text");
  EXPECT_EQ(store().getInt("bet", 0), 3);
  EXPECT_EQ(store().getString("bet", "not a text"), "not a text");
  EXPECT_FALSE(store().getBool("shake", true));
  EXPECT_EQ(store().getString("pid"), "p");
  EXPECT_FALSE(store().has("pwd"));
  EXPECT_EQ(credentials().get("pwd"), kPassword);

  // SQLite can keep recent writes in the write-ahead log before moving them to the main file, so
  // the raw bytes of both are searched.
  for (const char* name : {KeyValueStore::kFileName, "store.sqlite-wal"}) {
    std::ifstream in(file(name), std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(bytes.find(kPassword), std::string::npos) << name;
  }
}

TEST_F(GameDataTest, SaveLeavesTheSoundSwitchesAndVolumesAlone) {
  // Only two of the five sound keys exist beforehand. That tells apart two mistakes in save:
  // overwriting stored values, and creating keys that were absent.
  store().setFloat("musicvol", 0.25f);
  store().setBool("sound", false);
  auto record = loadedRecord();
  EXPECT_EQ(record->musicvol, 0.25f);
  EXPECT_FALSE(record->sound);
  record->musicvol = 0.9f;
  record->effectvol = 0.1f;
  record->sound = true;
  record->music = false;
  record->soundeffect = false;
  ASSERT_TRUE(record->save());

  EXPECT_EQ(store().getFloat("musicvol", 0), 0.25f);
  EXPECT_FALSE(store().getBool("sound", true));
  for (const char* key : {"effectvol", "music", "soundeffect"}) EXPECT_FALSE(store().has(key)) << key;
}

TEST_F(GameDataTest, PlainPasswordFromAnEarlierStoreIsMovedToTheCredentialStore) {
  store().setString("pwd", kPassword);
  store().setString("uid", "old-user");
  // Loading does the move as a side effect: the plain entry is read, put in the credential store
  // and then erased. The second load below finds the password with only the protected copy left.
  EXPECT_EQ(loadedRecord()->pwd, kPassword);
  EXPECT_FALSE(store().has("pwd"));
  EXPECT_EQ(credentials().get("pwd"), kPassword);
  EXPECT_EQ(loadedRecord()->pwd, kPassword);
}

TEST_F(GameDataTest, EmptyPlainPasswordDefersToTheCredentialStore) {
  credentials().set("pwd", kPassword);
  // An empty plain entry counts as no password. If load moved it like a real one, it would replace
  // the protected password with nothing.
  store().setString("pwd", "");
  EXPECT_EQ(loadedRecord()->pwd, kPassword);
}

TEST_F(GameDataTest, PlainPasswordStaysWhenItCannotBeProtected) {
  // The plain copy may go only once the protected one has been written. A directory occupying the
  // temporary file's name makes that write fail, so load still returns the password, save reports
  // false, and the plain entry remains as the only stored copy.
  store().setString("pwd", kPassword);
  fs::create_directory(file("credentials.sealed.tmp"));  // the credential file cannot be written
  auto record = loadedRecord();
  EXPECT_EQ(record->pwd, kPassword);
  EXPECT_EQ(store().getString("pwd"), kPassword);
  EXPECT_FALSE(record->save());
  EXPECT_EQ(store().getString("pwd"), kPassword);

  fs::remove(file("credentials.sealed.tmp"));
  ASSERT_TRUE(record->save());  // now protected, and the plain copy is gone
  EXPECT_FALSE(store().has("pwd"));
  EXPECT_EQ(loadedRecord()->pwd, kPassword);
}

TEST_F(GameDataTest, EmptiedPasswordIsRemovedFromTheCredentialStore) {
  auto record = engine::make<gameData>();
  record->pwd = kPassword;
  ASSERT_TRUE(record->save());
  // Saving an empty password removes the entry instead of storing an empty one, so get answers
  // nullopt and the next load gives an empty text.
  record->pwd.clear();
  ASSERT_TRUE(record->save());
  EXPECT_EQ(credentials().get("pwd"), std::nullopt);
  EXPECT_EQ(loadedRecord()->pwd, "");
}

TEST_F(GameDataTest, CorruptStoreGivesDefaultsAndTheNextSaveWorks) {
  {
    // The inner blocks close both streams, which flushes the damaged bytes to disk before the load
    // opens the files.
    std::ofstream out(file(KeyValueStore::kFileName), std::ios::binary);
    out << std::string(8192, '\x13');
  }
  {
    std::ofstream out(file(CredentialStore::kValueFileName), std::ios::binary);
    out << "damaged";
  }
  auto record = loadedRecord();
  expectDefaults(*record);
  record->score = 321.25;
  record->pwd = kPassword;
  // Recovery has to leave both stores writable: saving must succeed, and a fresh record must read
  // back the score and the password.
  ASSERT_TRUE(record->save());
  auto again = loadedRecord();
  EXPECT_EQ(again->score, 321.25);
  EXPECT_EQ(again->pwd, kPassword);
}

TEST_F(GameDataTest, UnusableStoreStillLoadsDefaultsAndSaveReportsFailure) {
  fs::create_directory(file(KeyValueStore::kFileName));  // a folder where the file should be
  auto record = loadedRecord();
  expectDefaults(*record);
  record->score = 1;
  // A failed save must report false and leave the values in memory as they were, so play can go on
  // without storage.
  EXPECT_FALSE(record->save());
  EXPECT_EQ(record->score, 1.0);
}

}  // namespace
