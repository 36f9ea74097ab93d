/*
 * Checks that sound effects respect the stored switches and the volume, and that the clip names
 * the game can produce have a clip. SoundManager looks up a clip by name, keeps it in its
 * dictionary and plays it on the audio device; the silent device records those plays for the tests
 * to read. UserSettings sits on top of the preferences store and decides whether a play goes
 * ahead.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/audio/Audio.h"
#include "engine/audio/SilentAudioDevice.h"
#include "engine/core/Log.h"
#include "engine/data/Prefs.h"
#include "game/foundation/SoundManager.h"
#include "game/foundation/UserSettings.h"
#include "tests/support/TestWorld.h"

namespace {

class SoundTest : public engine::test::RuntimeTest {
 protected:
  const engine::SilentAudioDevice& Device() {
    // The cast is unchecked and relies on the test runtime running audio on the silent device.
    return static_cast<const engine::SilentAudioDevice&>(E().FindModule<engine::Audio>()->Device());
  }
};

TEST_F(SoundTest, SettingsReadStoredIntsAsSwitches) {
  UserSettings* s = UserSettings::Instance();
  EXPECT_TRUE(s->MusicOn());
  EXPECT_TRUE(s->SoundOn());
  EXPECT_TRUE(s->VibrateOn());
  EXPECT_FLOAT_EQ(s->LevelListPosition(), 1.0f);
  struct Case {
    int stored;
    bool on;
  };
  // On means greater than zero, not merely non-zero: -3 reads as off and 7 as on. The values are
  // written straight into the store, so the checks also show that the settings are read afresh and
  // not cached.
  for (Case c : {Case{0, false}, Case{-3, false}, Case{1, true}, Case{7, true}}) {
    for (const char* key : {"MusicOn", "SoundOn", "VibrateOn"}) engine::Prefs::SetInt(key, c.stored);
    EXPECT_EQ(s->MusicOn(), c.on) << c.stored;
    EXPECT_EQ(s->SoundOn(), c.on) << c.stored;
    EXPECT_EQ(s->VibrateOn(), c.on) << c.stored;
  }
  s->SetMusicOn(true);
  // The setter replaces the 7 left by the loop with a plain 1.
  EXPECT_EQ(engine::Prefs::GetInt("MusicOn"), 1);
  s->SetLevelListPosition(0.25f);
  EXPECT_FLOAT_EQ(engine::Prefs::GetFloat("LevelListPosition"), 0.25f);
}

TEST_F(SoundTest, EffectsOverlapAtTheMultipliedVolume) {
  SoundManager* sm = SoundManager::Instance();
  ASSERT_TRUE(sm->sfxAS);
  sm->SetVolumeMultiplier(0.5f);
  sm->PlaySFX(SFXConst::PUNCH_HEAVY(), 1.0f);
  sm->PlaySFX(SFXConst::COLLECT_COIN(), 1.0f);
  ASSERT_EQ(Device().Played().size(), 2u);
  EXPECT_EQ(Device().Played()[0].clip, "punch-3");
  EXPECT_EQ(Device().Played()[1].clip, "collect-04");
  EXPECT_FLOAT_EQ(Device().Played()[0].volume, 0.5f);
  // The dictionary gains one entry per clip played, here two.
  EXPECT_EQ(sm->Dict().size(), 2u);
  EXPECT_FLOAT_EQ(sm->volume, 0.5f);
}

TEST_F(SoundTest, SoundOffPlaysAndLoadsNothingButTakesTheVolume) {
  UserSettings::Instance()->SetSoundOn(false);
  SoundManager* sm = SoundManager::Instance();
  sm->SetVolumeMultiplier(0.5f);
  sm->PlaySFX("punch-1", 0.4f);
  EXPECT_TRUE(Device().Played().empty());
  EXPECT_TRUE(sm->Dict().empty());
  // 0.4 * 0.5 = 0.2: the volume is worked out before the sound switch stops the call, while the
  // clip is not even loaded.
  EXPECT_FLOAT_EQ(sm->volume, 0.2f);
}

TEST_F(SoundTest, MissingClipLogsEveryTimeAndNeverPlays) {
  SoundManager* sm = SoundManager::Instance();
  engine::LogCapture log;
  sm->PlaySFX("no-such-clip", 1.0f);
  sm->PlaySFX("no-such-clip", 1.0f);
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "Sounds/no-such-clip not exist"), 2);
  EXPECT_TRUE(Device().Played().empty());
  // A failed lookup is not remembered, so the second call searches and logs again.
  EXPECT_TRUE(sm->Dict().empty());
}

TEST_F(SoundTest, RandomNamesStayInTheirVariantsAndAllClipsExist) {
  struct Case {
    std::string (*name)();
    std::set<std::string> allowed;
  };
  std::vector<Case> cases = {
      {&SFXConst::PUNCH, {"punch-1", "punch-2"}},
      {&SFXConst::HURT, {"hurt-1", "hurt-2", "hurt-3", "hurt-4", "hurt-5"}},
      {&SFXConst::LIGHT_COLLISION, {"punch-4", "punch-5"}},
      {&SFXConst::HEAVY_COLLISION, {"punch-8", "punch-9"}},
  };
  for (const auto& c : cases) {
    std::set<std::string> seen;
    // With five equally likely variants, the chance that 400 draws miss one is below 1e-37, so
    // comparing the whole set is stable. A name outside the set fails it as well.
    for (int i = 0; i < 400; ++i) seen.insert(c.name());
    EXPECT_EQ(seen, c.allowed);
  }
  engine::LogCapture log;
  SoundManager* sm = SoundManager::Instance();
  for (const auto& c : cases)
    for (const auto& n : c.allowed) sm->PlaySFX(n, 1.0f);
  for (auto f : {&SFXConst::PUNCH_HEAVY, &SFXConst::BULLET_HIT, &SFXConst::THROW_HIT, &SFXConst::SHOOT_PISTOL,
                 &SFXConst::SHOOT_HEAVY, &SFXConst::COLLECT_COIN})
    sm->PlaySFX(f(), 1.0f);
  EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 0) << "every clip the names can produce ships with the game";
  // The variants add up to 2 + 5 + 2 + 2 = 11, and the six fixed names make 17. A new variant or
  // name changes this total.
  EXPECT_EQ(Device().Played().size(), 17u);
}

}  // namespace
