#pragma once
// The simple audio player: one music channel and any number of effects,
// through SDL_mixer (WAV, MP3, OGG). When no sound device can be opened the
// SDL "dummy" driver is used, so the game still plays (silently). Files are
// found through FileUtils; a missing or undecodable file is logged once and
// skipped. Volumes are 0…1.
//
// Every request is recorded (what, which file, on which frame) so that tests
// and the scene dump can see what was played. The music's playing state is
// the requested one (play … stop), so it does not depend on how fast the
// device consumes sound.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

typedef struct Mix_Chunk Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine {

class Audio {
 public:
  struct Played {
    std::string event;  // "music", "stopMusic", "pauseMusic", "resumeMusic", "effect", "stopEffect",
                        // "pauseEffects", "resumeEffects", "stopEffects"
    std::string file;   // for "music" and "effect"
    unsigned frame;     // the frame counter's value when it was asked for
  };

  static Audio* getInstance();

  // Where the recorded frame numbers come from (the Director sets its own).
  void setFrameCounter(std::function<unsigned()> counter) { frameCounter_ = std::move(counter); }

  // Opens the device, falling back to the dummy driver; done on first use.
  bool open();
  // Stops everything and frees every sound (the application shuts down).
  void end();
  bool isOpen() const { return open_; }
  // The SDL audio driver in use ("dummy" headless or without a device).
  std::string driverName() const;

  void preloadBackgroundMusic(const std::string& file);
  void playBackgroundMusic(const std::string& file, bool loop = false);
  void stopBackgroundMusic();
  void pauseBackgroundMusic();
  void resumeBackgroundMusic();
  bool isBackgroundMusicPlaying() const { return musicState_ == MusicState::Playing; }
  const std::string& currentMusic() const { return musicFile_; }
  void setBackgroundMusicVolume(float volume);
  float getBackgroundMusicVolume() const { return musicVolume_; }

  void preloadEffect(const std::string& file);
  void unloadEffect(const std::string& file);
  // Returns an id for stopEffect (0 when nothing could be played). Pitch is
  // not supported by the mixer and ignored; pan −1…1 and gain 0…1 apply.
  unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1, float pan = 0, float gain = 1);
  void stopEffect(unsigned id);
  void pauseAllEffects();
  void resumeAllEffects();
  void stopAllEffects();
  void setEffectsVolume(float volume);
  float getEffectsVolume() const { return effectsVolume_; }

  const std::vector<Played>& history() const { return history_; }
  void clearHistory() { history_.clear(); }

 private:
  enum class MusicState { Stopped, Playing, Paused };
  void record(const char* event, const std::string& file = {});
  Mix_Chunk* chunk(const std::string& file);
  Mix_Music* music(const std::string& file);
  void reportOnce(const std::string& file, const char* reason);

  bool open_ = false;
  bool triedOpen_ = false;
  std::map<std::string, Mix_Chunk*> chunks_;
  std::map<std::string, Mix_Music*> musics_;
  std::vector<std::string> reported_;
  std::map<int, unsigned> channelEffect_;  // channel → id of the effect started there
  unsigned nextEffect_ = 0;
  std::string musicFile_;
  MusicState musicState_ = MusicState::Stopped;
  float musicVolume_ = 1, effectsVolume_ = 1;
  std::vector<Played> history_;
  std::function<unsigned()> frameCounter_;
};

}  // namespace engine
