#include "game/app/CrossPromotionSeam.h"

bool crossPromotionReady() { return false; }

engine::Ptr<engine::Scene> crossPromotionScene() { return nullptr; }
