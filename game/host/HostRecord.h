#pragma once
// What the host bridge needs of the player record, filled in by the game's
// application object: the bridge itself knows nothing of the record. Unset
// entries read as empty texts and do nothing.
#include <functional>
#include <string>

struct HostRecordAccess {
  std::function<std::string()> gameName;   // the game identifier sent with scores
  std::function<std::string()> deviceKey;  // the record's "devid"
  // Writes "uid", "pwd" and "pid" (a successful host login).
  std::function<void(const std::string& uid, const std::string& pwd, const std::string& pid)> storeLogin;
  std::function<void()> save;  // saves the record
};

void setHostRecordAccess(HostRecordAccess access);
const HostRecordAccess& hostRecordAccess();

// Points the bridge at the game's player record (gameData): the game
// identifier, the device key, the login fields and its save.
void useGameDataForHost();
