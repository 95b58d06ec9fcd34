/*
 * Checks which sound requests reach the audio engine and when the player's switches hold them
 * back. The tests ask gameSound for a sound and then read the engine's history of requests, which
 * is emptied after each look. The switches are static and shared with the saved record, which
 * hands over its own values when it loads, so the fixture sets them before each test. The last
 * test goes through AppDelegate to see what moving to the background does.
 */
#include "game/ui/gameSound.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/Audio.h"
#include "engine/platform/KeyValueStore.h"
#include "game/app/AppDelegate.h"
#include "game/state/gameData.h"
#include "tests/game/support/ScreenFixture.h"

namespace {

// The constructor turns the three switches on because they are static and would otherwise keep
// what the previous test left. The destructor removes the hand-off for the same reason: a later
// test that loads the record would change the switches again.
class SoundTest : public gametest::ScreenFixture {
 protected:
  SoundTest() {
    // SDL reads this hint when it opens audio, so it has to be set before the first sound. The
    // dummy driver needs no sound device.
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    audio()->clearHistory();
    gameSound::bSound = gameSound::bEffect = gameSound::bMusic = true;
  }
  ~SoundTest() override {
    gameData::setSoundHandOff(nullptr);
    audio()->end();
  }
  static engine::Audio* audio() { return engine::Audio::getInstance(); }

  // "event file" for each request made since the last call.
  static std::vector<std::string> played() {
    std::vector<std::string> events;
    for (const auto& entry : audio()->history())
      events.push_back(entry.event + (entry.file.empty() ? "" : " " + entry.file));
    // Emptying the history here means that each expectation sees just the requests made since the
    // one before.
    audio()->clearHistory();
    return events;
  }
};

TEST_F(SoundTest, EffectsNeedSoundAndEffectsTheSpinSoundNeedsSoundAndMusic) {
  struct Case {
    bool sound, effect, music;
    bool effectPlays, spinPlays;
  };
  const Case cases[] = {
      {true, true, true, true, true},     {true, true, false, true, false},    {true, false, true, false, true},
      {true, false, false, false, false}, {false, true, true, false, false},   {false, true, false, false, false},
      {false, false, true, false, false}, {false, false, false, false, false},
  };
  // The eight cases are every combination of the three switches. The spin sound is music to the
  // switches, so turning effects off leaves it playing.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "sound " << c.sound << " effect " << c.effect << " music " << c.music);
    gameSound::bSound = c.sound;
    gameSound::bEffect = c.effect;
    gameSound::bMusic = c.music;
    gameSound::playEffect("bet");
    EXPECT_EQ(played(), c.effectPlays ? std::vector<std::string>{"effect sfx/bet.mp3"} : std::vector<std::string>{});
    gameSound::playMusic(1);
    EXPECT_EQ(played(), c.spinPlays ? std::vector<std::string>{"music sfx/spin2.wav"} : std::vector<std::string>{});
  }
}

TEST_F(SoundTest, EffectNamesMapToTheirFilesAndAnyOtherNameToTheMenuClick) {
  struct Case {
    const char* name;
    const char* file;
  };
  const Case cases[] = {
      {"menu", "sfx/menu_option.mp3"}, {"bet", "sfx/bet.mp3"},         {"coinfall", "sfx/coinso2.wav"},
      {"bonus", "sfx/bonus_hole.mp3"}, {"cashreg", "sfx/cashreg.wav"}, {"spin", "sfx/spin2.wav"},
      {"Bet", "sfx/menu_option.mp3"},  {"win", "sfx/menu_option.mp3"}, {"", "sfx/menu_option.mp3"},
  };
  // Names are compared with their case: "Bet" is not "bet" and gets the menu click, as does the
  // empty name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gameSound::playEffect(c.name);
    EXPECT_EQ(played(), std::vector<std::string>{std::string("effect ") + c.file});
  }
}

TEST_F(SoundTest, EffectsPlayOnceAndOnlyMusicKindOneIsTheSpinSound) {
  gameSound::playEffect("coinfall");
  ASSERT_EQ(audio()->history().size(), 1u);
  audio()->clearHistory();
  // Kinds other than 1, zero and negative ones included, make no request at all.
  for (int kind : {0, 2, 3, -1}) gameSound::playMusic(kind);
  EXPECT_TRUE(played().empty());
  gameSound::playMusic(1);
  EXPECT_EQ(audio()->currentMusic(), "sfx/spin2.wav");
}

TEST_F(SoundTest, TheRecordHandsItsSwitchesAndVolumesOverWhenItLoads) {
  auto& store = engine::KeyValueStore::shared();
  store.setBool("sound", true);
  store.setBool("soundeffect", false);
  store.setBool("music", true);
  store.setFloat("musicvol", 0.25f);
  store.setFloat("effectvol", 0.75f);
  // Must come before the record is first fetched, since that loads it and hands the stored values
  // over.
  gameSound::listenToRecord();
  gameData::getData();
  EXPECT_TRUE(gameSound::bSound);
  EXPECT_FALSE(gameSound::bEffect);
  EXPECT_TRUE(gameSound::bMusic);
  EXPECT_FLOAT_EQ(audio()->getBackgroundMusicVolume(), 0.25f);
  EXPECT_FLOAT_EQ(audio()->getEffectsVolume(), 0.75f);

  store.setBool("sound", false);
  // Loading again hands over again. With sound off neither call below makes a request, although
  // music is still on.
  gameData::getData()->load();
  EXPECT_FALSE(gameSound::bSound);
  gameSound::playEffect("menu");
  gameSound::playMusic(1);
  EXPECT_EQ(played(), std::vector<std::string>{});
}

TEST_F(SoundTest, BackgroundPausesMusicAndEffectsForegroundResumesOnlyTheMusic) {
  AppDelegate app;
  ASSERT_TRUE(app.applicationDidFinishLaunching());
  gameSound::playMusic(1);
  // Drops the requests made so far, so the next look shows just the two pauses.
  played();
  app.applicationDidEnterBackground();
  EXPECT_EQ(played(), (std::vector<std::string>{"pauseMusic", "pauseEffects"}));
  app.applicationWillEnterForeground();
  EXPECT_EQ(played(), std::vector<std::string>{"resumeMusic"});
  EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
}

}  // namespace
