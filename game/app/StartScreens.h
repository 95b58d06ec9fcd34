#pragma once
// Screens a run may start on with "--start NAME" instead of the splash, so
// scripts reach the bonus games directly: the machine becomes the root screen
// and the named game is pushed over it, as the bonus hub would push it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Scene.h"

// Runs the machine and pushes the named game over it. A seeded run's draws
// start over from the seed once the machine is built, so a script's cards do
// not depend on how many draws the machine's set-up takes. False, with the
// known names logged, for an unknown name.
bool startOnScreen(const std::string& name, std::optional<uint64_t> seed);
// The bonus game a start name stands for, or null for an unknown name.
engine::Ptr<engine::Scene> startScreenScene(const std::string& name);
// The names startScreenScene knows, for the error line of an unknown one.
std::vector<std::string> startScreenNames();
// "--credits N" of a headless run: the record's credits for the script to
// play with (a whole number from 0 to 10^12). False, changing nothing, for any
// other text.
bool setScriptedCredits(const std::string& text);
