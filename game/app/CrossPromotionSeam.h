#pragma once
// Where the start-up meets the cross-promotion screen: whether its pictures
// are all present (CrossAds::isAdready) and its scene (CrossAds::scene).
#include "engine/core/Ref.h"
#include "engine/scene/Scene.h"

bool crossPromotionReady();
engine::Ptr<engine::Scene> crossPromotionScene();
