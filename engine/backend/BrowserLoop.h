#pragma once
// The browser page's entry: the same launch as the desktop's (engine options
// from the page's parameters, data folder, asset folder, seams), then frames
// driven by the browser (emscripten_set_main_loop, one Director::step(dt) per
// animation frame) instead of a loop of our own.
//
// - The data folder lives on IndexedDB (BrowserStorage.js); the game starts
//   once it is loaded, and no frame runs while a save is on its way there.
// - The canvas keeps the design's shape: the largest 800 × 1280 rectangle the
//   page's viewport holds, centred (the page's background shows as bars), at
//   the screen's pixel density.
// - Touches and the mouse are the engine's one touch; Escape and the
//   browser's Back (history) are Back; the page being hidden or shown is the
//   application's background and foreground. The page may hand the waiting
//   input to the game between frames (ornaly_take_input), from inside the
//   browser's handling of a gesture.
// - Sound starts with the first tap or key (browsers allow audio only then).
// - "--software" draws with SDL's software renderer instead of WebGL.
// - "--script FILE" runs a script as the headless driver does (fixed frames,
//   no waiting for the browser: host answers arrive only after it), then
//   stops and tells the page its exit status (Module.scriptStatus). With
//   "--software" it draws into the headless driver's own off-screen image,
//   so its screenshots are made exactly as the desktop's headless ones.
#include "engine/platform/Application.h"

namespace engine {

// Starts the page; returns at once (the browser calls the frames). The
// application must outlive the page.
void startBrowserMain(int argc, char** argv, Application& app, const AppDescriptor& descriptor);

}  // namespace engine
