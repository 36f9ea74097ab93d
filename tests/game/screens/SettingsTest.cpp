// The settings screen from its scene file: the switches show and write the stored
// settings, the music follows its switch at once, vibration answers being switched on,
// and the back button closes the screen by pointer, keyboard or pad.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/SilentAudioDevice.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/data/Prefs.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiLayout.h"
#include "game/foundation/SceneMaster.h"
#include "game/foundation/SoundManager.h"
#include "game/foundation/UserSettings.h"
#include "engine/data/Resources.h"
#include "game/items/Result.h"
#include "game/screens/Settings.h"
#include "tests/game/foundation/OnDisk.h"
#include "tests/game/match/MatchTestSupport.h"
#include "tests/support/TestWorld.h"

namespace {

// Runs parallel to kKeys: index i names a switch here and its stored setting there, and the tests
// use one index for both. Keep the order of the two lists the same.
const char* const kToggles[] = {"MusicToggle", "SoundToggle", "VibrateToggle"};
const char* const kKeys[] = {"MusicOn", "SoundOn", "VibrateOn"};

class SettingsTest : public engine::test::RuntimeTest {
 protected:
  bool Loaded(SceneID id) { return E().Scenes().GetSceneByName(SceneName(id)) != nullptr; }
  void OpenSettings() {
    // Opening is a request that SceneMaster carries out on a later frame, hence the frames before
    // the check.
    SceneMaster::Instance()->OpenScene(SceneID::Settings);
    RunFrames(2);
    ASSERT_TRUE(Loaded(SceneID::Settings));
  }
  // The boot scene, where the music starts.
  void Boot() {
    E().Scenes().LoadScene(SceneName(SceneID::Main), engine::LoadSceneMode::Additive);
    RunFrames(2);
  }
  // Looks the object up from the scene root at each call. The tests close and reopen the screen,
  // and a reference kept from an earlier opening would point to a destroyed object.
  engine::GameObject& Child(const std::string& path) {
    engine::GameObject* root = E().FindGameObject("Settings");
    EXPECT_NE(root, nullptr);
    engine::Transform* t = root->transform().Find(path);
    EXPECT_NE(t, nullptr) << path;
    return t->gameObject();
  }
  SettingToggle& Toggle(int i) { return *Child(std::string("Panel/") + kToggles[i]).GetComponent<SettingToggle>(); }
  void Tap(engine::GameObject& g) {
    engine::PointerEventData click;
    // Calls the button's click handler directly and skips hit testing. Whether a finger could
    // really reach the button is checked apart from this, with UiLayout::TapReaches.
    g.GetComponent<engine::Button>()->OnPointerClick(click);
  }
  std::string StateText(int i) { return Toggle(i).stateText->GetText(); }
  const engine::SilentAudioDevice& Device() {
    // The cast relies on the test runtime using the silent device, which records the sounds it is
    // asked to play; those records are what the tests count.
    return static_cast<const engine::SilentAudioDevice&>(E().FindModule<engine::Audio>()->Device());
  }
  // Recorded starts of the music loop, and whether it is playing now.
  int MusicStarts() { return Device().CountPlayed(SFXConst::MUSIC()); }
  bool MusicPlaying() {
    // Before the boot scene has loaded there may be no sound manager, which counts as no music.
    SoundManager* sm = SoundManager::InstanceIfAlive();
    return sm != nullptr && sm->MusicPlaying();
  }
  // Holds the control for two frames and then leaves it released for two, so that the press is
  // noticed and the next one counts as new.
  void Press(const char* key) {
    engine::Input::Current()->SetControlValue(key, 1.0f);
    RunFrames(2);
    engine::Input::Current()->SetControlValue(key, 0.0f);
    RunFrames(2);
  }
};

TEST_F(SettingsTest, SwitchesShowTheStoredSettings) {
  // Each switch reads its own key: one off at a time, the others on.
  for (int off = -1; off < 3; ++off) {
    SCOPED_TRACE(off);
    // Written before the screen opens, so that the switches have to take their state from storage.
    for (int i = 0; i < 3; ++i) engine::Prefs::SetInt(kKeys[i], i == off ? 0 : 1);
    OpenSettings();
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(kToggles[i]);
      EXPECT_EQ(Toggle(i).IsOn(), i != off);
      EXPECT_EQ(StateText(i), i != off ? "ON" : "OFF");
      const float knobX = Toggle(i).knob->GetComponent<engine::RectTransform>()->AnchoredPosition().x;
      EXPECT_EQ(knobX > 0, i != off) << "the knob sits right when on";
    }
    // Closing is queued as well, so a few frames pass before the next round opens the screen
    // again.
    SceneMaster::Instance()->CloseScene(SceneID::Settings);
    RunFrames(3);
  }
}

TEST_F(SettingsTest, TappingASwitchFlipsItsSettingAloneAndKeepsItOnDisk) {
  OpenSettings();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(kToggles[i]);
    Tap(Child(std::string("Panel/") + kToggles[i]));
    // The taps add up: after switch i is tapped, the keys 0 to i are 0 and the later ones still
    // on. For i = 1 that is music 0, sound 0, vibration 1. The default of 1 makes a key that was
    // never written count as on.
    for (int j = 0; j < 3; ++j) EXPECT_EQ(engine::Prefs::GetInt(kKeys[j], 1), j <= i ? 0 : 1) << kKeys[j];
    EXPECT_EQ(StateText(i), "OFF");
    RunFrames(1);
    // A change is a checkpoint: a process killed now still has it.
    foundation_test::OnDisk disk(DataDir());
    EXPECT_EQ(disk.Value(kKeys[i]), "0");
  }
  // And a new process shows it.
  E().Quit();
  // A new run has nothing in memory from the old one, so the three OFF texts below must come from
  // the saved values.
  Stop();
  Start();
  OpenSettings();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(StateText(i), "OFF") << kToggles[i];
  // Switches one back on in the new run, to show that a value loaded as off can still be changed
  // and read through UserSettings.
  Tap(Child("Panel/SoundToggle"));
  EXPECT_TRUE(UserSettings::Instance()->SoundOn());
  EXPECT_EQ(StateText(1), "ON");
}

TEST_F(SettingsTest, MusicPlaysFromBootOnlyWhileItsSettingIsOn) {
  Boot();
  EXPECT_TRUE(MusicPlaying());
  // Counting starts as well as asking whether music plays matters: a restart would leave
  // MusicPlaying true and show only in this number.
  ASSERT_EQ(MusicStarts(), 1);
  // The newest record, read before anything else can play. It must be a loop and not a one-shot,
  // since a one-shot would end with the track.
  const engine::PlayedSound& start = Device().Played().back();
  EXPECT_TRUE(start.loop);
  EXPECT_FALSE(start.oneShot);
  RunSeconds(20);  // longer than the track: it loops, it does not end or restart
  EXPECT_TRUE(MusicPlaying());
  EXPECT_EQ(MusicStarts(), 1);

  OpenSettings();
  Tap(Child("Panel/MusicToggle"));
  // No frame runs between the tap and this check, so the change has to reach the music inside the
  // click itself.
  EXPECT_FALSE(MusicPlaying()) << "stops at once, not on a later frame";
  RunSeconds(1);
  EXPECT_EQ(MusicStarts(), 1);
  Tap(Child("Panel/MusicToggle"));
  EXPECT_TRUE(MusicPlaying());
  // Switching back on is a new start, which takes the count from 1 to 2.
  EXPECT_EQ(MusicStarts(), 2);

  // Scene changes do not touch it.
  SceneMaster::Instance()->CloseScene(SceneID::Settings);
  // Close and reload are both queued; the frames after them let the two finish before the music is
  // checked.
  SceneMaster::Instance()->ReloadScene(SceneID::Settings);
  RunFrames(4);
  EXPECT_TRUE(MusicPlaying());
  EXPECT_EQ(MusicStarts(), 2);
}

TEST_F(SettingsTest, MusicSwitchedOffBeforeBootNeverStarts) {
  // Set before the boot scene loads, since that is when the music would start.
  engine::Prefs::SetInt("MusicOn", 0);
  Boot();
  RunSeconds(1);
  EXPECT_EQ(MusicStarts(), 0);
  EXPECT_FALSE(MusicPlaying());
  // Switched from anywhere, not only the screen, the music follows.
  UserSettings::Instance()->SetMusicOn(true);
  EXPECT_TRUE(MusicPlaying());
  UserSettings::Instance()->SetMusicOn(false);
  EXPECT_FALSE(MusicPlaying());
  // Exactly one start, from SetMusicOn(true) above; the boot itself added none.
  EXPECT_EQ(MusicStarts(), 1);
}

TEST_F(SettingsTest, SwitchingVibrationOnVibratesOnce) {
  OpenSettings();
  // The counter belongs to the application and not to this screen, so the test compares with its
  // value before the first tap.
  const int before = engine::Application::VibrationCount();
  Tap(Child("Panel/VibrateToggle"));  // off
  EXPECT_EQ(engine::Application::VibrationCount(), before);
  Tap(Child("Panel/VibrateToggle"));  // on
  EXPECT_EQ(engine::Application::VibrationCount(), before + 1);
  EXPECT_TRUE(UserSettings::Instance()->VibrateOn());
}

TEST_F(SettingsTest, TapsSoundOnlyWhileSoundIsOn) {
  OpenSettings();
  // The sound goes by the setting as it stands after the tap. Turning sound off is therefore
  // silent already, and turning it on is heard: the four taps after the first line give 1, 1, 1
  // and 2.
  auto taps = [&] { return Device().CountPlayed(SFXConst::UI_TAP()); };
  Tap(Child("Panel/VibrateToggle"));
  EXPECT_EQ(taps(), 1);
  Tap(Child("Panel/SoundToggle"));  // switched off: silent
  EXPECT_EQ(taps(), 1);
  Tap(Child("Panel/VibrateToggle"));
  EXPECT_EQ(taps(), 1);
  Tap(Child("Panel/SoundToggle"));  // back on: answers with the tap
  EXPECT_EQ(taps(), 2);
}

TEST_F(SettingsTest, BackClosesTheScreenThroughTheQueue) {
  OpenSettings();
  SceneMaster& sm = *SceneMaster::Instance();
  Tap(Child("Panel/BackButton"));
  // Checked before any frame has run: the tap only leaves a request in the queue, and the screen
  // is still there. It goes when SceneMaster works through the queue in the frames below, not in
  // the middle of its own button's click.
  ASSERT_EQ(sm.sceneActions.size(), 1u);
  EXPECT_EQ(sm.sceneActions[0].type, SceneMaster::SceneActionType::Close);
  EXPECT_EQ(sm.sceneActions[0].sceneID, SceneID::Settings);
  RunFrames(3);
  EXPECT_FALSE(Loaded(SceneID::Settings));
}

TEST_F(SettingsTest, KeysAndPadWorkEverySwitchAndBack) {
  OpenSettings();
  RunFrames(1);
  // One control per switch, in the order of kKeys, with keyboard and pad mixed so that both kinds
  // of binding are covered.
  const char* const keys[] = {"<Keyboard>/m", "<Gamepad>/buttonNorth", "<Keyboard>/3"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(keys[i]);
    Press(keys[i]);
    EXPECT_EQ(engine::Prefs::GetInt(kKeys[i], 1), 0);
  }
  for (const char* back : {"<Keyboard>/escape", "<Gamepad>/buttonEast"}) {
    SCOPED_TRACE(back);
    Press(back);
    RunFrames(2);
    EXPECT_FALSE(Loaded(SceneID::Settings));
    // Reopened so that the next back control has a screen to close.
    OpenSettings();
    RunFrames(1);
  }
}

TEST_F(SettingsTest, EveryButtonIsOnScreenAndTappableOnSmallAndLargePhones) {
  const std::pair<int, int> sizes[] = {{540, 960}, {1080, 1920}};
  for (auto [w, h] : sizes) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    // The size is set before the screen opens, so that its layout is worked out for this phone.
    engine::Screen::SetSize(w, h);
    OpenSettings();
    for (const char* path : {"Panel/MusicToggle", "Panel/SoundToggle", "Panel/VibrateToggle", "Panel/BackButton"}) {
      SCOPED_TRACE(path);
      // The rectangle is in screen pixels, so its corners can be held against 0 and w by h. The
      // height limit of 4 percent comes to 38.4 pixels on the 960 screen and 76.8 on the 1920 one.
      const engine::Rect r = engine::UiLayout::ScreenRect(*Child(path).GetComponent<engine::RectTransform>());
      EXPECT_GE(r.x, 0);
      EXPECT_GE(r.y, 0);
      EXPECT_LE(r.Max().x, w);
      EXPECT_LE(r.Max().y, h);
      // Big enough for a thumb on either phone.
      EXPECT_GE(r.height, 0.04f * h);
      // Being on screen is not enough: this also fails when something else lies over the middle of
      // the button.
      EXPECT_TRUE(engine::UiLayout::TapReaches(r.Center(), Child(path)));
    }
    SceneMaster::Instance()->CloseScene(SceneID::Settings);
    RunFrames(3);
  }
}

// From the home screen: its settings button opens the screen over it, and nothing on
// the home screen can be tapped through it.
TEST_F(SettingsTest, OpensFromHomeAndCoversIt) {
  E().Scenes().LoadScene(SceneName(SceneID::Home));
  RunFrames(2);
  engine::GameObject* home = E().FindGameObject("Home");
  ASSERT_NE(home, nullptr);
  engine::GameObject& button = home->transform().Find("SettingsButton")->gameObject();
  Tap(button);
  RunFrames(2);
  ASSERT_TRUE(Loaded(SceneID::Settings));
  engine::GameObject& start = home->transform().Find("StartButton")->gameObject();
  // The position is taken once and used again at the end. The same point does not reach the start
  // button now and does once the screen has closed, which shows that the settings screen was what
  // blocked it.
  const engine::Rect r = engine::UiLayout::ScreenRect(*start.GetComponent<engine::RectTransform>());
  EXPECT_FALSE(engine::UiLayout::TapReaches(r.Center(), start));
  Tap(Child("Panel/BackButton"));
  RunFrames(3);
  EXPECT_FALSE(Loaded(SceneID::Settings));
  EXPECT_TRUE(engine::UiLayout::TapReaches(r.Center(), start));
}

// The interface sounds where the game pays out: coins for a win, a claim on the reward
// screens, a tap on every scene-wired button; all of them silent with sound off.
class UiSoundTest : public match_test::MatchTest {
 protected:
  const engine::SilentAudioDevice& Device() {
    return static_cast<const engine::SilentAudioDevice&>(E().FindModule<engine::Audio>()->Device());
  }
  int Count(const std::string& clip) { return Device().CountPlayed(clip); }
  // Wins by killing all the enemies, then runs until the result scene is up. The scene is
  // asserted, so that sounds counted afterwards belong to a match that really ended.
  void WinMatch() {
    LoadMatch();
    Match().Play();
    for (CharacterBase* enemy : Enemies()) enemy->Die();
    RunFrames(182);
    ASSERT_NE(E().Scenes().GetSceneByName(SceneName(SceneID::Result)), nullptr);
  }
  void Click(const std::string& root, const std::string& path) {
    engine::Transform* t = E().FindGameObject(root)->transform().Find(path);
    ASSERT_NE(t, nullptr) << path;
    engine::PointerEventData click;
    t->gameObject().GetComponent<engine::Button>()->OnPointerClick(click);
  }
};

TEST_F(UiSoundTest, TheShippedClipsLoadAndTheMusicLoops) {
  for (const std::string& name : {SFXConst::UI_TAP(), SFXConst::UI_CLAIM(), SFXConst::UI_COIN(), SFXConst::MUSIC()}) {
    SCOPED_TRACE(name);
    auto clip = engine::Resources::Load<engine::AudioClip>("Sounds/" + name);
    ASSERT_NE(clip, nullptr);
    // The two limits keep the kinds of clip apart: music must last more than ten seconds because
    // it repeats, and an interface sound less than one because it answers a tap.
    if (name == SFXConst::MUSIC()) EXPECT_GT(clip->Length(), 10.0f) << "long enough not to nag";
    else EXPECT_LT(clip->Length(), 1.0f) << "a quick answer to a tap";
  }
}

TEST_F(UiSoundTest, AWinPaysWithTheCoinSoundAndAClaimWithTheClaimSound) {
  WinMatch();
  EXPECT_EQ(Count(SFXConst::UI_COIN()), 1);
  RunSeconds(2);  // the arena bar runs full and its reward screen opens
  ASSERT_NE(E().Scenes().GetSceneByName(SceneName(SceneID::RewardArena)), nullptr);
  // Reaching this screen may already have made tap sounds, so the tap is measured as a difference.
  // The claim sound is compared with 1 outright.
  const int taps = Count(SFXConst::UI_TAP());
  // A single click gives two sounds, the claim from the reward screen and the tap that goes with
  // the button.
  Click("RewardArena", "ClaimButton");
  EXPECT_EQ(Count(SFXConst::UI_CLAIM()), 1);
  EXPECT_EQ(Count(SFXConst::UI_TAP()), taps + 1);
}

TEST_F(UiSoundTest, NothingSoundsWithSoundOff) {
  // Switched off before the match, so the coin sound of the win falls under it as well.
  engine::Prefs::SetInt("SoundOn", 0);
  WinMatch();
  RunSeconds(2);
  // Makes the zeros below mean something: the reward screen did open and its button was there to
  // click, so the silence comes from the setting and not from a match that never got this far.
  ASSERT_NE(E().Scenes().GetSceneByName(SceneName(SceneID::RewardArena)), nullptr);
  Click("RewardArena", "ClaimButton");
  for (const std::string& name : {SFXConst::UI_TAP(), SFXConst::UI_CLAIM(), SFXConst::UI_COIN()})
    EXPECT_EQ(Count(name), 0) << name;
}

}  // namespace
