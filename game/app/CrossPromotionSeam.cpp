/*
 * Forwards both calls to CrossAds, so callers need not include its header.
 */
#include "game/app/CrossPromotionSeam.h"

#include "game/app/CrossAds.h"

bool crossPromotionReady() { return CrossAds::isAdready(); }

engine::Ptr<engine::Scene> crossPromotionScene() { return CrossAds::scene(); }
