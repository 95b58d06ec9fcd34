/*
 * Fills the machine's shared table of screen hooks for the hub and the gift box. Each factory
 * builds the panel before handing the node over, and returns null if the node could not be
 * created.
 */
#include "game/bonus/BonusScreens.h"

#include "game/bonus/BonusScene.h"
#include "game/bonus/GiftScene.h"
#include "game/slot/MachineScreens.h"

void registerBonusScreens() {
  MachineScreens& screens = machineScreens();
  screens.bonusHub = [](const std::string& credits) -> engine::Ptr<GraphicsBase> {
    auto hub = engine::createNode<BonusScene>();
    if (!hub) return nullptr;
    hub->getBackGroundLayer(credits);
    return hub;
  };
  screens.giftBox = []() -> engine::Ptr<GraphicsBase> {
    auto gift = engine::createNode<GiftScene>();
    if (!gift) return nullptr;
    gift->getBackGroundLayer();
    return gift;
  };
  screens.giftBoxDue = &GiftScene::isTimeToShow;
}
