/*
 * Connects the bridge to gameData with lambdas that fetch the record at each call, not once at
 * install; storeLogin only sets fields, so keeping them takes a following save.
 */
#include "game/host/HostRecord.h"
#include "game/state/gameData.h"

void useGameDataForHost() {
  HostRecordAccess access;
  access.gameName = [] { return std::string(gameData::gameName); };
  access.deviceKey = [] { return gameData::getData()->devid; };
  access.storeLogin = [](const std::string& uid, const std::string& pwd, const std::string& pid) {
    gameData* record = gameData::getData();
    record->uid = uid;
    record->pwd = pwd;
    record->pid = pid;
  };
  access.save = [] { gameData::getData()->save(); };
  setHostRecordAccess(std::move(access));
}
