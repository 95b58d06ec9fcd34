#pragma once
// Ctrl-C (SIGINT) and SIGTERM as a request to stop: the handler only notes
// the signal; the launcher ends the Director at the start of the next frame,
// so the run leaves the way a closed window does (the game saves). A second
// signal of either kind is not caught and ends the process at once.
namespace engine {

// Installs the handlers (before SDL_Init, which then leaves them alone).
void catchStopSignals();

// The signal that asked to stop, or 0.
int stopSignal();

}  // namespace engine
