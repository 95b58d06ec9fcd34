#pragma once
// Fills every entry of the slot machine's screen table (MachineScreens) in one
// place, at launch and before any screen is built, so each button works
// however the run began (the splash, the cross promotion or "--start").
void registerMachineScreens();
