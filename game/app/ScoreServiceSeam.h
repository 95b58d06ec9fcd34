#pragma once
// Where the splash meets the score service (LeaderboardScene). The splash
// starts one background instance (UIType 3, retained for the whole run) and,
// when no device key is stored, asks it for one: startBackgroundScoreService
// registers the leaderboard and the rank request with the machine, sets
// LeaderboardScene::UIType = 3, creates the instance and returns it retained;
// requestDeviceKey calls its getUniqueKey().
class LeaderboardScene;

LeaderboardScene* startBackgroundScoreService();
void requestDeviceKey(LeaderboardScene* service);
