#pragma once
// Hands the slot machine the bonus hub, the gift box and the gift box's time
// rule (game/slot/MachineScreens.h). Called once at start-up, before the
// first machine is built.
void registerBonusScreens();
