#include "game/app/ScoreServiceSeam.h"

LeaderboardScene* startBackgroundScoreService() { return nullptr; }

void requestDeviceKey(LeaderboardScene* /*service*/) {}
