#pragma once
// The native side of com/kv/oy/FSAds: binding its native callbacks, and the
// per-frame hand-over of callbacks that the host queued.
struct JNIEnv_;

namespace hostbridge {

// Binds every native callback that the host class declares (RegisterNatives;
// an exported symbol in an executable is not found by the VM). Returns how many
// were bound; a callback the class does not declare is skipped and logged.
int registerHostNatives(JNIEnv_* env);

// Once per frame on the game thread: asks the host to deliver the callbacks it
// queued (its static "drainCallbacks" "()V", when it has one), then runs the
// callbacks that reached the game on other threads.
void pumpHostCallbacks();

// Runs pumpHostCallbacks at the start of every frame (once a frame, however
// often it is installed); the desktop launcher and the library load install it.
void installFramePump();

}  // namespace hostbridge
