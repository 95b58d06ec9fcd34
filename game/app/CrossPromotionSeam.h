#pragma once
// Where the start-up meets the cross-promotion screen (CrossAds). Until that
// screen is part of the game its pictures count as absent and it has no scene,
// so every run starts on the splash. When CrossAds exists, these two bodies
// become CrossAds::isAdready() and CrossAds::scene().
#include "engine/core/Ref.h"
#include "engine/scene/Scene.h"

bool crossPromotionReady();
engine::Ptr<engine::Scene> crossPromotionScene();
