/*
 * Holds the single player record and moves it between memory, the key-value store and the
 * credential store. The table kFields drives construction, load(), save() and describe(): each
 * walks it and lets std::visit pick the code for the field's rule, while the password branches off
 * to the credential store. getData() creates and loads the record on first use, and load() ends by
 * handing the sound settings to the installed receiver. On leaving, the registered settlers run
 * before the save, so what they change in the record is written too.
 */
#include "game/state/gameData.h"

#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/platform/CredentialStore.h"
#include "engine/platform/KeyValueStore.h"

namespace {

constexpr const char* kTag = "gameData";
constexpr const char* kPasswordKey = "pwd";

// Built on first use, so it can be called even during static initialisation. Settlers run in the
// order of this list.
std::vector<std::pair<const void*, gameData::Settler>>& settlers() {
  static std::vector<std::pair<const void*, gameData::Settler>> list;
  return list;
}

gameData::SoundHandOff& soundHandOff() {
  static gameData::SoundHandOff receiver;
  return receiver;
}

// The record's fields: store key, member, default, the range a loaded value
// must lie in, whether save() writes it and the scene dump shows it (never the
// identifiers and secrets of the online services: pid, uid, pwd, devid). load() reads them in this order,
// save() writes the saved ones, a new record takes the defaults.
template <class T>
struct NumberRule {
  T gameData::*member;
  T fallback;
  // Both bounds are allowed values. They stay doubles so that a stored number is compared before
  // it is narrowed to T.
  double low, high;
};
struct SwitchRule {
  bool gameData::*member;
  bool fallback;
};
struct TextRule {
  std::string gameData::*member;
};
struct PasswordRule {};  // the credential store's, see loadPassword/savePassword

using Rule =
    std::variant<NumberRule<int32_t>, NumberRule<double>, NumberRule<float>, SwitchRule, TextRule, PasswordRule>;

// Bits to combine: kSaved | kDumped is 3. A field with kDumped alone is still loaded and shown,
// but save() skips it.
enum Use : unsigned { kSaved = 1, kDumped = 2 };

struct Field {
  const char* key;
  Rule rule;
  unsigned use;  // kSaved: save() writes it; kDumped: the scene dump shows it
};

// Credits and counts beyond this are damage: every whole number below it is
// exact in a double and shows in full with "%.0f".
constexpr double kMostCredits = 1e15;
constexpr double kMostInt = std::numeric_limits<int32_t>::max();
constexpr double kLeastInt = std::numeric_limits<int32_t>::min();

// A value outside its range falls back to the default and is not clamped: a stored bet of 9
// becomes 1, not 8. A new number or switch member needs a row here, since the constructor sets
// members only through this table and would leave it uninitialised.
const Field kFields[] = {
    {"level", NumberRule<int32_t>{&gameData::level, 100, kLeastInt, kMostInt}, kSaved | kDumped},
    {"games", NumberRule<double>{&gameData::games, 0, 0, kMostCredits}, kSaved | kDumped},
    {"score", NumberRule<double>{&gameData::score, 500, 0, kMostCredits}, kSaved | kDumped},
    {"challengescore", NumberRule<double>{&gameData::challengescore, 0, 0, kMostCredits}, kSaved | kDumped},
    {"chgames", NumberRule<int32_t>{&gameData::chgames, 0, 0, kMostInt}, kSaved | kDumped},
    {"chTarget", NumberRule<int32_t>{&gameData::chTarget, 0, 0, kMostInt}, kSaved | kDumped},
    {"bet", NumberRule<int32_t>{&gameData::bet, 1, 1, 8}, kSaved | kDumped},
    {"card", NumberRule<int32_t>{&gameData::card, 0, 0, 3}, kSaved | kDumped},
    {"gametype", NumberRule<int32_t>{&gameData::gametype, 0, 0, 1}, kSaved | kDumped},
    {"theme", NumberRule<int32_t>{&gameData::theme, 1, 1, 2}, kSaved | kDumped},
    {"skin", NumberRule<int32_t>{&gameData::skin, 1, 1, 3}, kSaved | kDumped},
    {"lines", NumberRule<int32_t>{&gameData::lines, 1, 1, 8}, kSaved | kDumped},
    {"wheelspin", NumberRule<int32_t>{&gameData::wheelspin, 0, 0, kMostInt}, kSaved | kDumped},
    {"bonus", SwitchRule{&gameData::bonus, true}, kSaved | kDumped},
    {"ranknoti", SwitchRule{&gameData::ranknoti, true}, kSaved | kDumped},
    {"giftnoti", SwitchRule{&gameData::giftnoti, true}, kSaved | kDumped},
    {"shake", SwitchRule{&gameData::shake, true}, kSaved | kDumped},
    {"soundeffect", SwitchRule{&gameData::soundeffect, true}, kDumped},
    {"music", SwitchRule{&gameData::music, true}, kDumped},
    {"sound", SwitchRule{&gameData::sound, true}, kDumped},
    {"musicvol", NumberRule<float>{&gameData::musicvol, 0.5f, 0, 1}, kDumped},
    {"effectvol", NumberRule<float>{&gameData::effectvol, 0.5f, 0, 1}, kDumped},
    {"pid", TextRule{&gameData::pid}, kSaved},
    {"uid", TextRule{&gameData::uid}, kSaved},
    {"pwd", PasswordRule{}, kSaved},
    {"pname", TextRule{&gameData::pname}, kSaved | kDumped},
    {"devid", TextRule{&gameData::devid}, kSaved},
    {"name", TextRule{&gameData::name}, kSaved | kDumped},
    {"city", TextRule{&gameData::city}, kSaved | kDumped},
    {"country", TextRule{&gameData::country}, kSaved | kDumped},
};

void logDamaged(const char* key) {
  engine::logf(engine::LogLevel::Warn, kTag,
               "stored \"%s\" is damaged (wrong kind, not finite or out of range); using its default", key);
}

// One field's default, load and save, by its rule.
template <class T>
void setDefault(gameData& record, const NumberRule<T>& rule) {
  record.*rule.member = rule.fallback;
}
void setDefault(gameData& record, const SwitchRule& rule) { record.*rule.member = rule.fallback; }
void setDefault(gameData& record, const TextRule& rule) { (record.*rule.member).clear(); }
void setDefault(gameData& record, const PasswordRule&) { record.pwd.clear(); }

// A number, finite, whole for an int32 field, in the field's range.
template <class T>
void loadField(engine::KeyValueStore& store, const char* key, gameData& record, const NumberRule<T>& rule) {
  const std::optional<double> stored = store.findNumber(key);
  // Tested before the cast below, since converting a double too large for an int32 is undefined. A
  // stored 3.5 fails for an int32 field because trunc gives 3, while a double field takes it.
  const bool valid = stored && std::isfinite(*stored) && *stored >= rule.low && *stored <= rule.high &&
                     (!std::is_integral_v<T> || std::trunc(*stored) == *stored);
  // findNumber comes back empty for an absent key and for a value of another kind alike; has()
  // tells them apart, so a first run with an empty store logs nothing.
  if (!valid && (stored || store.has(key))) logDamaged(key);
  record.*rule.member = valid ? static_cast<T>(*stored) : rule.fallback;
}
// A number (a switch written as one); anything but zero is on.
void loadField(engine::KeyValueStore& store, const char* key, gameData& record, const SwitchRule& rule) {
  const std::optional<double> stored = store.findNumber(key);
  // NaN is refused because NaN != 0 is true and would turn the switch on. An infinity passes and
  // counts as on.
  const bool valid = stored && !std::isnan(*stored);
  if (!valid && (stored || store.has(key))) logDamaged(key);
  record.*rule.member = valid ? *stored != 0 : rule.fallback;
}
void loadField(engine::KeyValueStore& store, const char* key, gameData& record, const TextRule& rule) {
  std::optional<std::string> stored = store.findString(key);
  if (!stored && store.has(key)) logDamaged(key);
  record.*rule.member = stored ? std::move(*stored) : std::string();
}

// Chosen over the template below for int32 fields, which are thus written as integers; double and
// float fields take the template.
void dumpField(engine::JsonWriter& out, const gameData& record, const NumberRule<int32_t>& rule) {
  out.Int(record.*rule.member);
}
template <class T>
void dumpField(engine::JsonWriter& out, const gameData& record, const NumberRule<T>& rule) {
  out.Double(static_cast<double>(record.*rule.member));
}
void dumpField(engine::JsonWriter& out, const gameData& record, const SwitchRule& rule) {
  out.Bool(record.*rule.member);
}
void dumpField(engine::JsonWriter& out, const gameData& record, const TextRule& rule) {
  const std::string& text = record.*rule.member;
  out.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}
// Present because std::visit must compile for every alternative. The pwd row lacks kDumped, so
// describe() skips it before getting here.
void dumpField(engine::JsonWriter& out, const gameData&, const PasswordRule&) { out.Null(); }

// One overload per stored type, each with its own setter. PasswordRule has none, so save() has to
// branch before it calls saveField.
bool saveField(engine::KeyValueStore& store, const char* key, const gameData& record, const NumberRule<int32_t>& rule) {
  return store.setInt(key, record.*rule.member);
}
bool saveField(engine::KeyValueStore& store, const char* key, const gameData& record, const NumberRule<double>& rule) {
  return store.setDouble(key, record.*rule.member);
}
bool saveField(engine::KeyValueStore& store, const char* key, const gameData& record, const NumberRule<float>& rule) {
  return store.setFloat(key, record.*rule.member);
}
bool saveField(engine::KeyValueStore& store, const char* key, const gameData& record, const SwitchRule& rule) {
  return store.setBool(key, record.*rule.member);
}
bool saveField(engine::KeyValueStore& store, const char* key, const gameData& record, const TextRule& rule) {
  return store.setString(key, record.*rule.member);
}

}  // namespace

gameData* gameData::mydata = nullptr;

gameData::gameData() {
  for (const Field& field : kFields) std::visit([this](const auto& rule) { setDefault(*this, rule); }, field.rule);
}

gameData* gameData::getData() {
  if (!mydata) {
    // detach() gives up the reference, so the raw pointer keeps the record alive. mydata is set
    // before load() so that a sound receiver calling getData() during the load gets this record
    // instead of starting a second one.
    mydata = engine::make<gameData>().detach();
    mydata->load();
  }
  return mydata;
}

void gameData::setSoundHandOff(SoundHandOff receiver) {
  soundHandOff() = std::move(receiver);
  if (mydata) mydata->handOffSound();
}

void gameData::settleBeforeLeaving(const void* owner, Settler settle) {
  // Dropping the old entry first keeps one settler per owner; registering again replaces it and
  // moves it to the end.
  forgetSettler(owner);
  settlers().emplace_back(owner, std::move(settle));
}

void gameData::forgetSettler(const void* owner) {
  auto& list = settlers();
  std::erase_if(list, [owner](const auto& entry) { return entry.first == owner; });
}

void gameData::saveOnLeaving() {
  // A copy: a settler may close its screen, which forgets it.
  const auto list = settlers();
  for (const auto& entry : list) entry.second();
  if (mydata) mydata->save();
}

std::string gameData::redacted(std::string_view secret) { return secret.empty() ? "" : "[redacted]"; }

void gameData::load() {
  engine::KeyValueStore& store = engine::KeyValueStore::shared();
  for (const Field& field : kFields) {
    std::visit(
        [&](const auto& rule) {
          // The untaken branch is discarded at compile time, which is needed because loadField has
          // no overload for PasswordRule.
          if constexpr (std::is_same_v<std::decay_t<decltype(rule)>, PasswordRule>)
            pwd = loadPassword();
          else
            loadField(store, field.key, *this, rule);
        },
        field.rule);
  }
  logLoaded();
  // Comes after the loop so that the receiver gets the loaded values, not the defaults.
  handOffSound();
}

void gameData::logLoaded() const {
  // The strings from redacted() live until the whole call ends, so their c_str() pointers stay
  // valid while the line is formatted.
  engine::logf(engine::LogLevel::Debug, kTag,
               "loaded: credits %.0f, games %.0f, bet %d, lines %d, uid \"%s\", pwd \"%s\"", score, games, bet, lines,
               redacted(uid).c_str(), redacted(pwd).c_str());
}

// The protected copy is the password, except that a non-empty plain entry left
// by an earlier version wins and is moved over. The plain entry is deleted only
// once the protected copy is written, so a failed move loses nothing.
std::string gameData::loadPassword() {
  engine::KeyValueStore& store = engine::KeyValueStore::shared();
  std::string plain = store.getString(kPasswordKey);
  if (plain.empty()) return engine::CredentialStore::shared().get(kPasswordKey).value_or("");
  if (engine::CredentialStore::shared().set(kPasswordKey, plain))
    store.erase(kPasswordKey);
  else
    engine::logf(engine::LogLevel::Warn, kTag, "the stored password stays where it is until it can be protected");
  // Returned even when the move failed, so the password is in memory for this run and the next
  // save() tries the protected copy again.
  return plain;
}

// Writes only when the protected copy differs, so routine saves cost no
// rewrite of the credential file.
bool gameData::savePassword() {
  engine::CredentialStore& credentials = engine::CredentialStore::shared();
  // An empty password is stored as no entry at all.
  if (pwd.empty()) return credentials.erase(kPasswordKey);
  if (credentials.get(kPasswordKey) == pwd) return true;
  return credentials.set(kPasswordKey, pwd);
}

bool gameData::save() {
  engine::KeyValueStore& store = engine::KeyValueStore::shared();
  // Done before the transaction because the password row needs the outcome. After a failure that
  // row counts as written and leaves the plain entry alone, so the other fields are still
  // committed although save() returns false.
  bool passwordSaved = savePassword();
  bool fieldsSaved = store.transaction([&] {
    for (const Field& field : kFields) {
      if (!(field.use & kSaved)) continue;
      const bool written = std::visit(
          [&](const auto& rule) {
            using Rule = std::decay_t<decltype(rule)>;
            // Once the protected copy is written no plain copy may outlive it.
            if constexpr (std::is_same_v<Rule, PasswordRule>)
              return !passwordSaved || store.erase(field.key);
            else
              return saveField(store, field.key, *this, rule);
          },
          field.rule);
      // The first failed row ends the loop, and the false result keeps the transaction from
      // committing the rows before it.
      if (!written) return false;
    }
    return true;
  });
  if (!fieldsSaved) engine::logf(engine::LogLevel::Error, kTag, "the player record was not saved");
  return fieldsSaved && passwordSaved;
}

void gameData::describe(engine::JsonWriter& out) const {
  out.StartObject();
  for (const Field& field : kFields) {
    if (!(field.use & kDumped)) continue;
    out.Key(field.key);
    std::visit([&](const auto& rule) { dumpField(out, *this, rule); }, field.rule);
  }
  out.EndObject();
}

void gameData::handOffSound() const {
  // The values are positional and must follow the order in SoundSettings; swapping two of the
  // switches would still compile. The test is needed because calling an empty std::function
  // throws.
  if (soundHandOff()) soundHandOff()({music, sound, soundeffect, musicvol, effectvol});
}
