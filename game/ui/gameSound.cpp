/*
 * Maps effect names and music kinds to files under one folder and passes them to the engine's
 * audio player. The three static switches are read on each play call and overwritten whenever the
 * record hand-off runs, so a change affects the next sound asked for.
 */
#include "game/ui/gameSound.h"

#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

#include "engine/platform/Audio.h"
#include "game/state/gameData.h"

bool gameSound::bSound = true;
bool gameSound::bEffect = true;
bool gameSound::bMusic = true;

namespace {

constexpr const char* kFolder = "sfx/";
constexpr const char* kMenuClick = "menu_option.mp3";
constexpr const char* kSpin = "spin2.wav";
constexpr std::array<std::pair<std::string_view, const char*>, 6> kEffects = {{
    {"menu", kMenuClick},
    {"bet", "bet.mp3"},
    {"coinfall", "coinso2.wav"},
    {"bonus", "bonus_hole.mp3"},
    {"cashreg", "cashreg.wav"},
    {"spin", kSpin},
}};

std::string inFolder(const char* file) {
  char path[128];
  // snprintf cuts a path at 127 characters instead of overrunning the buffer.
  std::snprintf(path, sizeof path, "%s%s", kFolder, file);
  return path;
}

}  // namespace

std::string gameSound::effectFile(const std::string& name) {
  for (const auto& [effect, file] : kEffects)
    if (effect == name) return inFolder(file);
  return inFolder(kMenuClick);
}

std::string gameSound::musicFile(int kind) { return kind == 1 ? inFolder(kSpin) : ""; }

void gameSound::playEffect(const std::string& name) {
  if (!bEffect || !bSound) return;
  engine::Audio::getInstance()->playEffect(effectFile(name), false, 1.0f, 0.0f, 1.0f);
}

void gameSound::playMusic(int kind) {
  if (!bMusic || !bSound) return;
  const std::string file = musicFile(kind);
  if (!file.empty()) engine::Audio::getInstance()->playBackgroundMusic(file, false);
}

void gameSound::listenToRecord() {
  // The hand-off captures nothing: it writes static members and looks the audio player up when it
  // runs, so no object has to outlive this call.
  gameData::setSoundHandOff([](const gameData::SoundSettings& settings) {
    bMusic = settings.music;
    bSound = settings.sound;
    bEffect = settings.soundeffect;
    auto* audio = engine::Audio::getInstance();
    audio->setBackgroundMusicVolume(settings.musicvol);
    audio->setEffectsVolume(settings.effectvol);
  });
}
