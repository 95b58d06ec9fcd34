#pragma once
// Where the splash meets the score service (LeaderboardScene). The splash
// starts one background instance (UIType 3, retained for the whole run) and,
// when no device key is stored, asks it for one. Until the score service is
// part of the game there is no instance and nothing is asked; when it exists,
// startBackgroundScoreService sets LeaderboardScene::UIType = 3, creates the
// instance and returns it retained, and requestDeviceKey calls its
// getUniqueKey().
class LeaderboardScene;

LeaderboardScene* startBackgroundScoreService();
void requestDeviceKey(LeaderboardScene* service);
