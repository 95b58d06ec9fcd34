#pragma once
// Host callbacks change the player record and on-screen objects, so they run
// only on the thread that runs the scenes. A callback that arrives on any other
// thread waits in a queue that the game thread empties once per frame.
#include <functional>

namespace hostbridge {

// The calling thread is the game thread from now on.
void markGameThread();
bool onGameThread();

// Runs the task now on the game thread, otherwise queues it (also while no game
// thread is marked yet).
void runOnGameThread(std::function<void()> task);

// On the game thread: runs the tasks queued so far, in arrival order, and
// returns how many ran. Tasks queued meanwhile wait for the next call.
size_t runQueuedTasks();

// Once per frame on the game thread: lets the host deliver what it queued
// (Host::pumpCallbacks), then runs the callbacks that reached the game on
// other threads.
void pumpHostCallbacks();

// Runs pumpHostCallbacks at the start of every frame (once a frame, however
// often it is installed); each launcher installs it.
void installFramePump();

}  // namespace hostbridge
