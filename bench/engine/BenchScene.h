#pragma once
// The frame both renderers are measured on: 150 alpha-blended 128 × 128
// sprites and 20 text labels over an 800 × 1280 area, laid out the same way
// for the engine's scene and for the bare SDL loop.
#include <SDL.h>

#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Texture2D.h"

namespace bench {

constexpr int kSprites = 150;
constexpr int kLabels = 20;

// A 128 × 128 disc with a soft edge (per-pixel alpha).
engine::Ptr<engine::Texture2D> discTexture();

// Where sprite i sits (centre, design units, y up) and label i's centre.
SDL_FPoint spriteCentre(int i);
SDL_FPoint labelCentre(int i);
const char* labelText(int i);

// The engine's version of the frame.
engine::Ptr<engine::Scene> buildScene(const engine::Ptr<engine::Texture2D>& disc);

}  // namespace bench
