#pragma once
// The player record: the one in-memory copy of everything the game remembers
// between runs, plus the game's fixed build configuration. Every screen reads
// and changes the fields directly; load() fills them from the key-value store
// and save() writes the saved ones back. The password is kept in the protected
// credential store, never in the key-value store.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Json.h"
#include "engine/core/Ref.h"

class gameData : public engine::Ref {
 public:
  // Build configuration.
  static constexpr const char* gameName = "orvane";
  static constexpr const char* supportID = "967390";
  static constexpr const char* packageID = "com.kv.ornaly";
  static constexpr bool bAdSupported = true;
  static constexpr int32_t DownloadMarket = 1;

  // The one record of the run, created and loaded by the first getData() and
  // never released.
  static gameData* mydata;
  static gameData* getData();

  // Reads every field from the store; an absent key gives the field's
  // default, and so does a stored value of the wrong kind, not finite or out
  // of the field's range (with one logged line naming the key). A password
  // left in the key-value store by an earlier version is moved to the
  // credential store.
  void load();
  // Writes the saved fields in one transaction (all or none) and the password to
  // the credential store. False, with the reason logged, if either failed; the
  // fields in memory are unchanged either way.
  bool save();

  // Leaving the game (background, window closed, quit): screens with work
  // under way register a settler that finishes it (a spin whose reels still
  // turn is brought to rest, evaluated and paid), then the record is saved.
  // A screen registers under its own address and forgets itself when it goes.
  using Settler = std::function<void()>;
  static void settleBeforeLeaving(const void* owner, Settler settle);
  static void forgetSettler(const void* owner);
  // Runs every settler, then saves the record if one was loaded.
  static void saveOnLeaving();

  // Every field but the online identifiers and secrets (pid, uid, pwd,
  // devid), as one JSON object under its store keys (the scene dump's "record").
  void describe(engine::JsonWriter& out) const;

  // What load() hands to the sound module: its three switches and the audio
  // volumes.
  struct SoundSettings {
    bool music;
    bool sound;
    bool soundeffect;
    float musicvol;
    float effectvol;
  };
  using SoundHandOff = std::function<void(const SoundSettings&)>;
  // Installed by the sound module at start-up. Each load() calls it; if the
  // record is already loaded when it is installed, it is called at once.
  static void setSoundHandOff(SoundHandOff receiver);

  // A secret (password, user name) as debug lines print it: empty stays empty, anything else is
  // "[redacted]".
  static std::string redacted(std::string_view secret);

  // Fields in declaration order, each named after its store key. Their
  // defaults, ranges and whether save() writes them are one table in
  // gameData.cpp, which also drives load() and save(); a new record holds
  // the defaults.
  gameData();

  int32_t level;
  double games;
  double score;  // the credits
  double challengescore;
  int32_t chgames;
  int32_t chTarget;
  int32_t bet;
  int32_t card;
  int32_t gametype;
  int32_t theme;
  int32_t skin;
  int32_t lines;
  int32_t wheelspin;
  bool bonus;
  bool ranknoti;
  bool giftnoti;
  bool shake;
  bool soundeffect;  // not saved: the settings screen writes it
  bool music;        // not saved
  bool sound;        // not saved
  float musicvol;    // not saved
  float effectvol;   // not saved
  std::string pid;
  std::string uid;
  std::string pwd;  // kept in the credential store under "pwd"
  std::string pname;
  std::string devid;
  std::string name;
  std::string city;
  std::string country;

 private:
  std::string loadPassword();
  bool savePassword();
  void handOffSound() const;
  void logLoaded() const;
};
