#pragma once
// Where the video poker meets screens that are not part of the game yet: the
// settings dialog, the leaderboard screen and the support screen. Until each
// exists its link logs that it is unavailable and returns false, and the
// button only clicks. When they land these bodies become: the settings dialog
// created, its owner's dialogOpen set, dialogOwner = owner, centred and added
// above the owner's children without a zoom; LeaderboardScene::UIType = 0 and
// its scene pushed; the support screen's scene pushed.
class GraphicsBase;

bool openSettingsDialog(GraphicsBase* owner);
bool pushLeaderboardScene();
bool pushSupportScene();
