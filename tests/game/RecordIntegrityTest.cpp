// A damaged player record is never used as it is: every loaded field is of
// its kind, finite and in its range, or it falls back to its default with one
// logged line naming the key; a number another writer left as an SQLite REAL
// loads as its value; and whatever the record holds, the scene dump stays
// valid JSON and the machine plays on the loaded values.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sqlite3.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "engine/backend/SceneDump.h"
#include "engine/core/Log.h"
#include "engine/platform/CredentialStore.h"
#include "engine/platform/KeyValueStore.h"
#include "game/bonus/GiftScene.h"
#include "game/state/gameData.h"
#include "tests/game/SlotMachineFixture.h"

namespace {

using gametest::SlotMachineFixture;
// NaN fails every ordered comparison and is unequal even to itself, so a range check that only
// rejects values below the minimum or above the maximum would let it through. That is why it
// stands beside the infinities in the cases below.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Collects every log line while a test runs, so a case can check both what a field loaded as and
// whether the load reported it. The tests damage the store or the live record directly, then go
// through the ordinary load, save or dump.
class RecordIntegrity : public SlotMachineFixture {
 protected:
  RecordIntegrity() {
    // The sink captures this, so it must not outlive the fixture: the destructor puts the previous
    // sink back before the members are destroyed. Each text is copied into a string, so lines_
    // does not depend on the logger's buffer after the call.
    previousSink_ = engine::setLogSink(
        [this](engine::LogLevel, std::string_view, std::string_view text) { lines_.emplace_back(text); });
  }
  ~RecordIntegrity() override { engine::setLogSink(std::move(previousSink_)); }
  static engine::KeyValueStore& store() { return engine::KeyValueStore::shared(); }
  // Lines logged that name the key as damaged.
  int damagedLines(const std::string& key) const {
    // The search includes both quotes around the key, so a key that ends another one is not
    // counted for it: a report on "challengescore" does not match "score".
    int count = 0;
    for (const auto& line : lines_)
      if (line.find("\"" + key + "\" is damaged") != std::string::npos) ++count;
    return count;
  }
  // Runs SQL on the store's file through a connection of its own.
  void rawSql(const std::string& sql) const {
    // A separate connection can write rows that the store's own setters would not produce, such as
    // text under a number kind. Each statement commits by itself, and the connection is closed
    // before the store reads the row.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(store().path().c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    // The message is allocated by SQLite and has to be released by it; after a success it is still
    // null, which sqlite3_free accepts.
    sqlite3_free(error);
    sqlite3_close(db);
  }

  // Grows over the whole test, so a case that counts reports clears it just before the load or
  // save it measures.
  std::vector<std::string> lines_;
  engine::LogSink previousSink_;
};

using Stored = std::variant<double, int, bool, std::string>;

// The variant's alternative decides the kind that is stored, not the field the key belongs to. So
// 77 under "score" is written as an int and 3.5 under "bet" as a double, which is how the cases
// produce a mismatch of kinds.
void put(engine::KeyValueStore& store, const std::string& key, const Stored& value) {
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        // The branches must be if constexpr: the lambda is compiled once for each alternative, and
        // a plain if would still have to compile setDouble with a string.
        if constexpr (std::is_same_v<T, double>) store.setDouble(key, v);
        if constexpr (std::is_same_v<T, int>) store.setInt(key, v);
        if constexpr (std::is_same_v<T, bool>) store.setBool(key, v);
        if constexpr (std::is_same_v<T, std::string>) store.setString(key, v);
      },
      value);
}

TEST_F(RecordIntegrity, EveryLoadedFieldIsCheckedAndADamagedOneTakesItsDefault) {
  struct Case {
    const char* key;
    // Text cases are spelled as std::string because a bare literal is a pointer, which some
    // variant conversion rules turn into a bool.
    Stored stored;
    std::function<bool(const gameData&)> loadedAs;
    // True expects exactly one report for the key and false expects none, so a default taken
    // silently fails as surely as a good value reported as damage.
    bool damaged;
  };
  // The pairs mark the borders of what is accepted. For bet, 8 loads but 0 and 9 fall back to 1,
  // and 3.5 falls back too instead of being cut to 3. Kinds may differ when the value fits: the
  // int 77 loads as a score and the int 0 as a false sound, both without a report. Text is not
  // parsed, so "1000" gives the default score of 500.
  const std::vector<Case> cases = {
      {"score", kNaN, [](const gameData& r) { return r.score == 500; }, true},
      {"score", kInf, [](const gameData& r) { return r.score == 500; }, true},
      {"score", -kInf, [](const gameData& r) { return r.score == 500; }, true},
      {"score", -5.0, [](const gameData& r) { return r.score == 500; }, true},
      {"score", 1e300, [](const gameData& r) { return r.score == 500; }, true},
      {"score", std::string("1000"), [](const gameData& r) { return r.score == 500; }, true},
      {"score", 1234.5, [](const gameData& r) { return r.score == 1234.5; }, false},
      {"score", 0.0, [](const gameData& r) { return r.score == 0; }, false},
      {"score", 77, [](const gameData& r) { return r.score == 77; }, false},
      {"games", kNaN, [](const gameData& r) { return r.games == 0; }, true},
      {"games", 42.0, [](const gameData& r) { return r.games == 42; }, false},
      {"challengescore", kInf, [](const gameData& r) { return r.challengescore == 0; }, true},
      {"bet", 0, [](const gameData& r) { return r.bet == 1; }, true},
      {"bet", 9, [](const gameData& r) { return r.bet == 1; }, true},
      {"bet", 3.5, [](const gameData& r) { return r.bet == 1; }, true},
      {"bet", 8, [](const gameData& r) { return r.bet == 8; }, false},
      {"lines", -1, [](const gameData& r) { return r.lines == 1; }, true},
      {"lines", 5, [](const gameData& r) { return r.lines == 5; }, false},
      {"skin", 0, [](const gameData& r) { return r.skin == 1; }, true},
      {"theme", 2, [](const gameData& r) { return r.theme == 2; }, false},
      {"wheelspin", -3, [](const gameData& r) { return r.wheelspin == 0; }, true},
      {"chTarget", kNaN, [](const gameData& r) { return r.chTarget == 0; }, true},
      {"musicvol", kNaN, [](const gameData& r) { return r.musicvol == 0.5f; }, true},
      {"musicvol", std::string("loud"), [](const gameData& r) { return r.musicvol == 0.5f; }, true},
      {"effectvol", 2.0, [](const gameData& r) { return r.effectvol == 0.5f; }, true},
      {"effectvol", 0.25, [](const gameData& r) { return r.effectvol == 0.25f; }, false},
      {"bonus", std::string("yes"), [](const gameData& r) { return r.bonus; }, true},
      {"shake", false, [](const gameData& r) { return !r.shake; }, false},
      {"sound", 0, [](const gameData& r) { return !r.sound; }, false},
      {"name", 5, [](const gameData& r) { return r.name.empty(); }, true},
      {"city", std::string("Gent"), [](const gameData& r) { return r.city == "Gent"; }, false},
  };
  for (const Case& c : cases) {
    // The number in the trace is the variant index: 0 double, 1 int, 2 bool, 3 string.
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.stored.index()));
    put(store(), c.key, c.stored);
    lines_.clear();
    // A new record for each case, so a value loaded by an earlier case cannot pass for this one's
    // result.
    auto record = engine::make<gameData>();
    record->load();
    EXPECT_TRUE(c.loadedAs(*record));
    EXPECT_EQ(damagedLines(c.key), c.damaged ? 1 : 0);
    // Without this the damaged row would still be there for the following cases, which load the
    // whole record and not just their own key.
    store().erase(c.key);
  }
}

TEST_F(RecordIntegrity, ANumberWrittenAsAnSqliteRealLoadsAsItsValue) {
  struct Case {
    const char* key;
    const char* sql;  // kind 3 is a double, 1 an int
    std::function<bool(const gameData&)> loadedAs;
  };
  // The bet row pairs the int kind with the real 4.0, which loads because it is a whole number.
  // The fraction 0.75 is exact in a float, so the test can compare with == after the narrowing.
  const std::vector<Case> cases = {
      {"score", "INSERT OR REPLACE INTO entries VALUES('score', 3, 1234.5)",
       [](const gameData& r) { return r.score == 1234.5; }},
      {"games", "INSERT OR REPLACE INTO entries VALUES('games', 3, 12.0)",
       [](const gameData& r) { return r.games == 12; }},
      {"bet", "INSERT OR REPLACE INTO entries VALUES('bet', 1, 4.0)", [](const gameData& r) { return r.bet == 4; }},
      {"musicvol", "INSERT OR REPLACE INTO entries VALUES('musicvol', 3, 0.75)",
       [](const gameData& r) { return r.musicvol == 0.75f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // These rows stay in the store after their case, because the round trip after the loop needs
    // the score of 1234.5 to be there.
    rawSql(c.sql);
    auto record = engine::make<gameData>();
    record->load();
    EXPECT_TRUE(c.loadedAs(*record));
    EXPECT_EQ(damagedLines(c.key), 0);
  }
  // Saved back as this store writes doubles, and loaded the same again.
  auto record = engine::make<gameData>();
  record->load();
  ASSERT_TRUE(record->save());
  // Loading into a second record proves the value came through the store; the first would still
  // hold 1234.5 even if save had written nothing.
  auto again = engine::make<gameData>();
  again->load();
  EXPECT_EQ(again->score, 1234.5);
}

// A row whose kind says number but whose value another writer left as text
// (or empty, or of a kind we never write) is damage like any other.
TEST_F(RecordIntegrity, ANumberRowHoldingTextIsReportedAndTakesItsDefault) {
  struct Case {
    const char* key;
    const char* sql;
    std::function<bool(const gameData&)> loadedAs;
  };
  // The stored type has to agree with the kind: '4' under an int kind gives the default bet of 1,
  // although it reads as a number. An unknown kind is damage even when the value would suit the
  // field, as with 3 for lines or 'Ann' for name.
  const std::vector<Case> cases = {
      {"score", "INSERT OR REPLACE INTO entries VALUES('score', 3, '1000')",
       [](const gameData& r) { return r.score == 500; }},
      {"games", "INSERT OR REPLACE INTO entries VALUES('games', 3, 'many')",
       [](const gameData& r) { return r.games == 0; }},
      {"bet", "INSERT OR REPLACE INTO entries VALUES('bet', 1, '4')", [](const gameData& r) { return r.bet == 1; }},
      {"shake", "INSERT OR REPLACE INTO entries VALUES('shake', 2, 'off')", [](const gameData& r) { return r.shake; }},
      {"musicvol", "INSERT OR REPLACE INTO entries VALUES('musicvol', 3, NULL)",
       [](const gameData& r) { return r.musicvol == 0.5f; }},
      {"lines", "INSERT OR REPLACE INTO entries VALUES('lines', 7, 3)", [](const gameData& r) { return r.lines == 1; }},
      {"name", "INSERT OR REPLACE INTO entries VALUES('name', 9, 'Ann')",
       [](const gameData& r) { return r.name.empty(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    rawSql(c.sql);
    // Cleared after the SQL and before the load, so the count of one below belongs to this load
    // alone.
    lines_.clear();
    auto record = engine::make<gameData>();
    record->load();
    EXPECT_TRUE(c.loadedAs(*record));
    EXPECT_EQ(damagedLines(c.key), 1);
    store().erase(c.key);
  }
}

TEST_F(RecordIntegrity, TheMachinePlaysOnTheDefaultOfADamagedCreditsValue) {
  for (double damaged : {kNaN, kInf, -kInf, 1e300, -20.0}) {
    SCOPED_TRACE(damaged);
    store().setDouble("score", damaged);
    // The old scene goes first, then the shared record takes the damaged row from the store, and
    // only then is a machine built, so its display starts from the loaded value.
    director()->reset();
    gameData::getData()->load();
    gameScene* m = startMachine();
    EXPECT_EQ(m->creditsDisplay->getString(), "500");
    tapSpin();
    frames(kSpinFrames);
    const double afterSpin = gameData::getData()->score;
    EXPECT_TRUE(std::isfinite(afterSpin));
    // The stake is 1 bet on 1 line, so a spin that wins 4 leaves 500 - 1 + 4 = 503. A damaged
    // value carried into the sum would miss this, and NaN or an infinity would already fail the
    // check above.
    EXPECT_EQ(afterSpin, 500 - 1 + m->lastWin);
    m->backClicked();
    // Leaving by the back key must have saved by the time it returns, as this separate record
    // reads the store straight away.
    auto stored = engine::make<gameData>();
    stored->load();
    EXPECT_EQ(stored->score, afterSpin) << "saved back as played, not as the damage";
  }
}

TEST_F(RecordIntegrity, TheDumpStaysValidJsonWhateverTheRecordHolds) {
  startMachine();
  for (double value : {kNaN, kInf, -kInf}) {
    // Set on the live record, past the checks that load makes, so the dump has to cope with these
    // values by itself. JSON has no spelling for NaN or infinity, and null is expected in their
    // place.
    gameData::getData()->score = value;
    gameScene::ProgressiveJackpot = static_cast<float>(value);
    rapidjson::Document dump;
    dump.Parse(engine::dumpScene(*director()).c_str());
    // An assertion and not an expectation, because the lookups below need a parsed document.
    ASSERT_FALSE(dump.HasParseError()) << value;
    EXPECT_TRUE(dump["state"]["credits"].IsNull());
    EXPECT_TRUE(dump["state"]["record"]["score"].IsNull());
    EXPECT_TRUE(dump["state"]["jackpot"].IsNull());
  }
  // A finite score must come out as a number, which rules out a dump that writes null every time.
  gameData::getData()->score = 750;
  rapidjson::Document dump;
  dump.Parse(engine::dumpScene(*director()).c_str());
  EXPECT_EQ(dump["state"]["record"]["score"].GetDouble(), 750);
  EXPECT_FALSE(dump["state"]["record"].HasMember("pid")) << "no online identifier or secret in the dump";
  EXPECT_FALSE(dump["state"]["record"].HasMember("uid"));
  EXPECT_FALSE(dump["state"]["record"].HasMember("pwd"));
  EXPECT_FALSE(dump["state"]["record"].HasMember("devid"));
}

TEST_F(RecordIntegrity, AGiftTimeBeyondAnyClockDoesNotBlockTheGift) {
  struct Case {
    double stored;
    bool shown;
  };
  // A stored time a minute before or after the clock holds the gift back, so a small step of the
  // clock does not release it. 1e300 and 4e10 lie too far ahead to be believed and the gift is
  // shown. 4e10 still fits a 64-bit integer, so guarding against overflow alone would not be
  // enough.
  for (const Case& c : {Case{1e300, true}, Case{4e10, true}, Case{kClock + 60, false}, Case{kClock - 60, false}}) {
    SCOPED_TRACE(c.stored);
    store().setDouble(GiftScene::kShownKey, c.stored);
    EXPECT_EQ(GiftScene::isTimeToShow(), c.shown);
  }
}

TEST_F(RecordIntegrity, ADamagedPasswordFileIsReplacedAndNotReportedAtEverySave) {
  struct Case {
    const char* what;
    const char* password;  // what the record holds when it saves
  };
  for (const Case& c : {Case{"no password", ""}, Case{"a password", "s3cret-Pw"}}) {
    SCOPED_TRACE(c.what);
    auto& credentials = engine::CredentialStore::shared();
    ASSERT_TRUE(credentials.set("pwd", "old"));
    {
      // Mode r+b changes one byte in place; a mode that truncates would leave an empty file, which
      // is another kind of damage. Closing the file flushes the byte before the first save reads
      // it.
      std::FILE* file = std::fopen(credentials.valuePath().c_str(), "r+b");
      ASSERT_NE(file, nullptr);
      std::fseek(file, 30, SEEK_SET);
      std::fputc('X', file);
      std::fclose(file);
    }
    gameData& record = *gameData::getData();
    record.pwd = c.password;
    lines_.clear();
    for (int save = 0; save < 5; ++save) ASSERT_TRUE(record.save());
    int reports = 0;
    // Each matching line adds 1, whatever key it names. Five saves that each reported the file
    // would give at least 5, well over the limit of 2.
    for (const auto& line : lines_) reports += line.find("is damaged") != std::string::npos;
    EXPECT_LE(reports, 2) << "reported when found, not at every save";
    // With value_or an absent password and an empty one compare equal, so the first case accepts
    // either form.
    EXPECT_EQ(credentials.get("pwd").value_or(""), c.password);
  }
}

}  // namespace
