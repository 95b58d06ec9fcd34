#include "game/app/ShellScreens.h"

#include "game/app/GamesLayer.h"
#include "game/app/HelpScene.h"
#include "game/app/SettingsScene.h"
#include "game/slot/MachineScreens.h"

namespace {

// A new dialog, set up and built, ready for its opener to present.
template <class Dialog>
engine::Ptr<GraphicsBase> builtDialog() {
  auto dialog = engine::createNode<Dialog>();
  if (!dialog) return nullptr;
  dialog->getBackGroundLayer();
  return dialog;
}

}  // namespace

void registerShellScreens() {
  MachineScreens& screens = machineScreens();
  screens.settingsDialog = builtDialog<SettingsScene>;
  screens.helpDialog = builtDialog<HelpScene>;
  screens.exitScreen = [] {
    GamesLayer::bExitAd = true;
    return GamesLayer::scene();
  };
}
