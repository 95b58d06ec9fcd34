#pragma once
// Hands the slot machine the settings and help dialogs and the exit screen it
// opens (its settings and help buttons, its Back key). Called at launch,
// before the machine is built.
void registerShellScreens();
