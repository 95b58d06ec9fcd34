#pragma once
// Placeholder artwork drawn in code, so the demo needs no asset files. Each
// image is registered with the texture cache under a "demo/…" name.
namespace demo {

// Registers "demo/background.png", "demo/button.png", "demo/button-pressed.png",
// "demo/button-disabled.png", "demo/star.png" and "demo/chip.png".
void registerArt();

}  // namespace demo
