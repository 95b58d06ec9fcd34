#pragma once
// The game's sounds: short effect names turned into files under "sfx/" and
// played through the engine's audio player, and the spin sound on the music
// channel, all subject to the player's switches. The switches and the volumes
// come from the player record each time it loads (listenToRecord) and from
// the settings screen.
#include <string>

class gameSound {
 public:
  static bool bSound;   // master switch (record field "sound")
  static bool bEffect;  // effects switch ("soundeffect")
  static bool bMusic;   // music switch ("music")

  // Plays the effect once when effects and sound are both on. Names outside
  // the table play the menu click.
  static void playEffect(const std::string& name);
  // Kind 1, the spin sound, once on the music channel when music and sound
  // are both on; other kinds play nothing.
  static void playMusic(int kind);

  // The file an effect name stands for, and the file of a music kind ("" for none).
  static std::string effectFile(const std::string& name);
  static std::string musicFile(int kind);

  // Has every load of the player record hand its switches and volumes over.
  static void listenToRecord();
};
