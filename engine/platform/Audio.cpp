/*
 * Plays music and sound effects through SDL_mixer while keeping its own record of what was asked
 * for. The first sound to be loaded opens the device; each file is then cached by name, with null
 * standing for one that failed to load. Play, pause and stop requests go into the history before
 * the mixer is touched, so they count even when nothing is audible. end() frees the sounds and
 * resets the device state, after which a later request can open it again.
 */
#include "engine/platform/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"

namespace engine {

namespace {

constexpr int kChannels = 16;

bool openDevice() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0) return true;
  // Without this the audio subsystem would stay initialised, and the second try in open() would
  // not pick up the dummy hint.
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return false;
}

bool exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// No sound card and no sound server: asking ALSA would only fill stderr with
// its complaints before failing, so go straight to the dummy driver.
bool clearlyNoSoundOutput() {
  if (std::getenv("SDL_AUDIODRIVER") || std::getenv("PULSE_SERVER")) return false;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    const std::string dir = runtime;
    if (exists(dir + "/pulse/native") || exists(dir + "/pipewire-0")) return false;
  }
  std::ifstream cards("/proc/asound/cards");
  std::string first;
  std::getline(cards, first);
  // A cards file that is missing or empty leaves the stream failed, which counts as no card.
  return !cards || first.find("no soundcards") != std::string::npos;
}

// Scales to SDL_mixer's range of 0 to 128: 0.5 becomes 64, and 1.7 is clamped to 128.
int volumeOf(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME)); }

}  // namespace

Audio* Audio::getInstance() {
  // Never deleted, so it stays usable during static destruction; the sounds are freed by end()
  // instead.
  static Audio* instance = new Audio;
  return instance;
}

bool Audio::open() {
  // triedOpen_ makes a failure stick, so that later sound requests don't probe the hardware again;
  // end() clears it.
  if (open_ || triedOpen_) return open_;
  triedOpen_ = true;
  Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
  if (clearlyNoSoundOutput()) {
    logMessage(LogLevel::Info, "engine", "no sound card or sound server; using the dummy audio driver");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  }
  open_ = openDevice();
  if (!open_) {
    logf(LogLevel::Info, "engine", "no sound device (%s); using the dummy audio driver", Mix_GetError());
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    open_ = openDevice();
  }
  if (!open_) {
    logf(LogLevel::Error, "engine", "audio unavailable: %s", Mix_GetError());
    return false;
  }
  Mix_AllocateChannels(kChannels);
  // Volumes set before the device was open were only stored, so they are applied here.
  Mix_VolumeMusic(volumeOf(musicVolume_));
  Mix_Volume(-1, volumeOf(effectsVolume_));
  return true;
}

std::string Audio::driverName() const {
  const char* name = SDL_GetCurrentAudioDriver();
  return name ? name : "";
}

void Audio::end() {
  if (open_) {
    // Playback stops before the sounds are freed, and they are freed before the device closes.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
  }
  for (auto& [file, c] : chunks_)
    if (c) Mix_FreeChunk(c);
  for (auto& [file, m] : musics_)
    if (m) Mix_FreeMusic(m);
  chunks_.clear();
  musics_.clear();
  channelEffect_.clear();
  musicFile_.clear();
  musicState_ = MusicState::Stopped;
  if (open_) {
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  open_ = triedOpen_ = false;
}

void Audio::record(const char* event, const std::string& file) {
  history_.push_back(Played{event, file, frameCounter_ ? frameCounter_() : 0u});
}

void Audio::reportOnce(const std::string& file, const char* reason) {
  if (std::find(reported_.begin(), reported_.end(), file) != reported_.end()) return;
  reported_.push_back(file);
  logf(LogLevel::Warn, "engine", "sound %s: %s", file.c_str(), reason);
}

Mix_Chunk* Audio::chunk(const std::string& file) {
  if (auto it = chunks_.find(file); it != chunks_.end()) return it->second;
  if (!open()) return nullptr;
  const std::string path = FileUtils::getInstance()->fullPathForFilename(file);
  Mix_Chunk* loaded = path.empty() ? nullptr : Mix_LoadWAV(path.c_str());
  if (!loaded) reportOnce(file, path.empty() ? "not found" : Mix_GetError());
  // A failure is cached as null too, so a missing file is not searched for again until
  // unloadEffect or end() drops the entry.
  chunks_[file] = loaded;
  return loaded;
}

Mix_Music* Audio::music(const std::string& file) {
  if (auto it = musics_.find(file); it != musics_.end()) return it->second;
  if (!open()) return nullptr;
  const std::string path = FileUtils::getInstance()->fullPathForFilename(file);
  Mix_Music* loaded = path.empty() ? nullptr : Mix_LoadMUS(path.c_str());
  if (!loaded) reportOnce(file, path.empty() ? "not found" : Mix_GetError());
  musics_[file] = loaded;
  return loaded;
}

void Audio::preloadBackgroundMusic(const std::string& file) { music(file); }

void Audio::playBackgroundMusic(const std::string& file, bool loop) {
  record("music", file);
  musicFile_ = file;
  musicState_ = MusicState::Playing;
  // Mix_PlayMusic counts plays, so 1 means once; Mix_PlayChannel in playEffect counts repeats,
  // where once is 0.
  if (Mix_Music* m = music(file)) Mix_PlayMusic(m, loop ? -1 : 1);
}

void Audio::stopBackgroundMusic() {
  record("stopMusic");
  musicState_ = MusicState::Stopped;
  if (open_) Mix_HaltMusic();
}

void Audio::pauseBackgroundMusic() {
  record("pauseMusic");
  // A pause after a stop leaves the state at Stopped, so a later resume cannot report music as
  // playing.
  if (musicState_ == MusicState::Playing) musicState_ = MusicState::Paused;
  if (open_) Mix_PauseMusic();
}

void Audio::resumeBackgroundMusic() {
  record("resumeMusic");
  if (musicState_ == MusicState::Paused) musicState_ = MusicState::Playing;
  if (open_) Mix_ResumeMusic();
}

void Audio::setBackgroundMusicVolume(float volume) {
  musicVolume_ = std::clamp(volume, 0.f, 1.f);
  if (open_) Mix_VolumeMusic(volumeOf(musicVolume_));
}

void Audio::preloadEffect(const std::string& file) { chunk(file); }

void Audio::unloadEffect(const std::string& file) {
  auto it = chunks_.find(file);
  if (it == chunks_.end()) return;
  if (it->second) {
    // Halt the channels still playing it before freeing.
    for (int channel = 0; channel < kChannels; ++channel)
      if (Mix_GetChunk(channel) == it->second) Mix_HaltChannel(channel);
    Mix_FreeChunk(it->second);
  }
  // Null entries go as well, so the next use looks for the file again.
  chunks_.erase(it);
}

unsigned Audio::playEffect(const std::string& file, bool loop, float /*pitch*/, float pan, float gain) {
  record("effect", file);
  Mix_Chunk* c = chunk(file);
  if (!c) return 0;
  const int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
  if (channel < 0) return 0;
  Mix_Volume(channel, volumeOf(effectsVolume_ * std::clamp(gain, 0.f, 1.f)));
  const float p = std::clamp(pan, -1.f, 1.f);
  // Left and right add up to about 254: pan 0 gives 127 and 127, pan 1 gives 0 and 254.
  Mix_SetPanning(channel, static_cast<Uint8>(std::lround(127 * (1 - p))),
                 static_cast<Uint8>(std::lround(127 * (1 + p))));
  // Ids start at 1, as 0 means nothing was played. Reusing a channel overwrites its old id, so
  // stopEffect with that id cannot cut off the newer sound.
  channelEffect_[channel] = ++nextEffect_;
  return nextEffect_;
}

void Audio::stopEffect(unsigned id) {
  record("stopEffect");
  for (auto& [channel, effect] : channelEffect_) {
    if (effect == id) {
      if (open_) Mix_HaltChannel(channel);
      effect = 0;
    }
  }
}

void Audio::pauseAllEffects() {
  record("pauseEffects");
  if (open_) Mix_Pause(-1);
}

void Audio::resumeAllEffects() {
  record("resumeEffects");
  if (open_) Mix_Resume(-1);
}

void Audio::stopAllEffects() {
  record("stopEffects");
  if (open_) Mix_HaltChannel(-1);
  channelEffect_.clear();
}

void Audio::setEffectsVolume(float volume) {
  effectsVolume_ = std::clamp(volume, 0.f, 1.f);
  if (open_) Mix_Volume(-1, volumeOf(effectsVolume_));
}

}  // namespace engine
