#include "game/state/gameData.h"

#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/CredentialStore.h"
#include "engine/platform/KeyValueStore.h"

namespace {

constexpr const char* kTag = "gameData";
constexpr const char* kPasswordKey = "pwd";

std::vector<std::pair<const void*, gameData::Settler>>& settlers() {
  static std::vector<std::pair<const void*, gameData::Settler>> list;
  return list;
}

gameData::SoundHandOff& soundHandOff() {
  static gameData::SoundHandOff receiver;
  return receiver;
}

}  // namespace

gameData* gameData::mydata = nullptr;

gameData* gameData::getData() {
  if (!mydata) {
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
  level = store.getInt("level", 100);
  games = store.getDouble("games", 0);
  score = store.getDouble("score", 500);
  challengescore = store.getDouble("challengescore", 0);
  chgames = store.getInt("chgames", 0);
  chTarget = store.getInt("chTarget", 0);
  bet = store.getInt("bet", 1);
  card = store.getInt("card", 0);
  gametype = store.getInt("gametype", 0);
  theme = store.getInt("theme", 1);
  skin = store.getInt("skin", 1);
  lines = store.getInt("lines", 1);
  wheelspin = store.getInt("wheelspin", 0);
  bonus = store.getBool("bonus", true);
  ranknoti = store.getBool("ranknoti", true);
  giftnoti = store.getBool("giftnoti", true);
  shake = store.getBool("shake", true);
  soundeffect = store.getBool("soundeffect", true);
  music = store.getBool("music", true);
  sound = store.getBool("sound", true);
  musicvol = store.getFloat("musicvol", 0.5f);
  effectvol = store.getFloat("effectvol", 0.5f);
  pid = store.getString("pid");
  uid = store.getString("uid");
  pwd = loadPassword();
  pname = store.getString("pname");
  devid = store.getString("devid");
  name = store.getString("name");
  city = store.getString("city");
  country = store.getString("country");
  engine::logf(engine::LogLevel::Debug, kTag, "loaded: credits %.0f, games %.0f, bet %d, lines %d, uid \"%s\", pwd \"%s\"",
               score, games, bet, lines, redacted(uid).c_str(), redacted(pwd).c_str());
  handOffSound();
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
  return plain;
}

// Writes only when the protected copy differs, so routine saves cost no
// rewrite of the credential file.
bool gameData::savePassword() {
  engine::CredentialStore& credentials = engine::CredentialStore::shared();
  if (pwd.empty()) return credentials.erase(kPasswordKey);
  if (credentials.get(kPasswordKey) == pwd) return true;
  return credentials.set(kPasswordKey, pwd);
}

bool gameData::save() {
  engine::KeyValueStore& store = engine::KeyValueStore::shared();
  bool passwordSaved = savePassword();
  bool fieldsSaved = store.transaction([&] {
    return store.setInt("level", level) && store.setDouble("games", games) && store.setDouble("score", score) &&
           store.setDouble("challengescore", challengescore) && store.setInt("chgames", chgames) &&
           store.setInt("chTarget", chTarget) && store.setInt("bet", bet) && store.setInt("card", card) &&
           store.setInt("lines", lines) && store.setInt("gametype", gametype) && store.setInt("theme", theme) &&
           store.setInt("skin", skin) && store.setInt("wheelspin", wheelspin) && store.setBool("bonus", bonus) &&
           store.setBool("ranknoti", ranknoti) && store.setBool("giftnoti", giftnoti) &&
           store.setBool("shake", shake) && store.setString("pid", pid) && store.setString("uid", uid) &&
           // Once the protected copy is written no plain copy may outlive it.
           (!passwordSaved || store.erase(kPasswordKey)) && store.setString("devid", devid) &&
           store.setString("name", name) && store.setString("city", city) &&
           store.setString("country", country) && store.setString("pname", pname);
  });
  if (!fieldsSaved) engine::logf(engine::LogLevel::Error, kTag, "the player record was not saved");
  return fieldsSaved && passwordSaved;
}

void gameData::handOffSound() const {
  if (soundHandOff()) soundHandOff()({music, sound, soundeffect, musicvol, effectvol});
}
