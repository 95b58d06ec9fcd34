// Cost of saving the player record, as the slot machine does every sixth spin:
// the 25 saved fields in one durable transaction, with the password unchanged
// (the credential file is only read) and with a changed password (the sealed
// file is rewritten and synced too). Usage: record_save_bench [folder]
// (default: the current folder).
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/support/Timing.h"
#include "engine/core/Log.h"
#include "engine/platform/DataFolder.h"
#include "game/state/gameData.h"

namespace {

constexpr int kRounds = 300;

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  fs::path folder = fs::path(argc > 1 ? argv[1] : ".") / ("record-bench-" + std::to_string(getpid()));
  engine::setDataFolder(folder.string());
  engine::setLogLevel(engine::LogLevel::Warn);
  gameData* record = gameData::getData();
  record->pwd = "password";
  if (!record->save()) {
    std::fprintf(stderr, "cannot save the record in %s\n", folder.c_str());
    return 1;
  }
  bool ok = true;
  double unchanged = bench::medianMicros(kRounds, [&](int i) {
    record->score = 500 + i;
    ok = record->save() && ok;
  });
  double changed = bench::medianMicros(kRounds, [&](int i) {
    record->pwd = "password" + std::to_string(i);
    ok = record->save() && ok;
  });
  std::printf("record save, password unchanged %8.1f us (median of %d)\n", unchanged, kRounds);
  std::printf("record save, password changed   %8.1f us\n", changed);
  fs::remove_all(folder);
  return ok ? 0 : 1;
}
