/*
 * Holds the run's single table, created empty on the first call.
 */
#include "game/slot/MachineScreens.h"

MachineScreens& machineScreens() {
  static MachineScreens screens;
  return screens;
}
