/*
 * Drives the Audio singleton through SDL's dummy driver and checks its playback state, its request
 * history, how it treats a missing file and how it limits volumes. The fixture writes a generated
 * WAV into a temporary folder, makes that folder the resource root and clears the history, since
 * the singleton is shared between tests. Tear-down ends the audio before it points the root
 * elsewhere.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

#include "TempFolder.h"
#include "engine/core/Log.h"
#include "engine/platform/Audio.h"
#include "engine/platform/FileUtils.h"

namespace {

using namespace engine;

// A tenth of a second of 8-bit mono silence as a WAV file.
std::string shortWav() {
  const uint32_t samples = 2205;
  std::string wav = "RIFF";
  // Both helpers append the host's byte order, which matches WAV's little-endian fields on a
  // little-endian machine.
  auto u32 = [&](uint32_t v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
  // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of format chunk and 8 of data
  // header make 36, so 36 + 2205 = 2241.
  u32(36 + samples);
  wav += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(22050);
  u32(22050);
  u16(1);
  u16(8);
  wav += "data";
  u32(samples);
  // 8-bit PCM is unsigned, so silence is the midpoint 0x80, not zero.
  wav.append(samples, '\x80');
  return wav;
}

class AudioPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL reads the hint when it initialises audio, so it is set before the first play request.
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    folder.write("sfx/click.wav", shortWav());
    FileUtils::getInstance()->setDefaultResourceRootPath(folder.path().string());
    audio()->clearHistory();
  }
  void TearDown() override {
    audio()->end();
    FileUtils::getInstance()->setDefaultResourceRootPath("/nonexistent");
  }
  static Audio* audio() { return Audio::getInstance(); }
  enginetest::TempFolder folder;
};

TEST_F(AudioPlayer, PlaysOnTheDummyDriverAndRecordsEveryRequest) {
  const unsigned id = audio()->playEffect("sfx/click.wav");
  EXPECT_TRUE(audio()->isOpen());
  EXPECT_EQ(audio()->driverName(), "dummy");
  EXPECT_NE(id, 0u);
  audio()->playBackgroundMusic("sfx/click.wav", true);
  EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
  audio()->pauseBackgroundMusic();
  EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
  audio()->resumeBackgroundMusic();
  EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
  audio()->stopBackgroundMusic();
  EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
  audio()->stopEffect(id);
  std::vector<std::string> events;
  for (const auto& p : audio()->history()) events.push_back(p.event + ":" + p.file);
  EXPECT_EQ(events, (std::vector<std::string>{"effect:sfx/click.wav", "music:sfx/click.wav",
                                              "pauseMusic:", "resumeMusic:", "stopMusic:", "stopEffect:"}));
}

TEST_F(AudioPlayer, MissingSoundIsRecordedLoggedOnceAndSkipped) {
  int lines = 0;
  auto previous = setLogSink([&](LogLevel, std::string_view, std::string_view text) {
    if (text.find("nothing.mp3") != std::string_view::npos) ++lines;
  });
  EXPECT_EQ(audio()->playEffect("sfx/nothing.mp3"), 0u);
  EXPECT_EQ(audio()->playEffect("sfx/nothing.mp3"), 0u);
  // The sink refers to the local counter, so it is taken out before the test returns.
  setLogSink(previous);
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(audio()->history().size(), 2u);
}

TEST_F(AudioPlayer, VolumesAreClamped) {
  audio()->setEffectsVolume(1.7f);
  EXPECT_EQ(audio()->getEffectsVolume(), 1.0f);
  audio()->setBackgroundMusicVolume(-0.2f);
  EXPECT_EQ(audio()->getBackgroundMusicVolume(), 0.0f);
  audio()->setBackgroundMusicVolume(0.4f);
  EXPECT_FLOAT_EQ(audio()->getBackgroundMusicVolume(), 0.4f);
}

}  // namespace
