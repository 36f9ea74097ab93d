// The moments a player expects their progress to be kept reach the disk by the end of
// the frame, while the game keeps running: a kill loses at most what came after.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/data/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "game/foundation/Profile.h"
#include "game/foundation/SceneMaster.h"
#include "game/foundation/UserSettings.h"
#include "game/items/ArenaItem.h"
#include "game/items/OutfitItem.h"
#include "game/screens/PlayerNameField.h"
#include "tests/game/foundation/OnDisk.h"
#include "tests/game/match/MatchTestSupport.h"

namespace {

using foundation_test::OnDisk;
using foundation_test::ValueOr;

// The ASSERT macros inside these helpers return only from the helper that holds them. A failed
// step is recorded as a failure, but the action that called the helper carries on with its next
// line.
class CheckpointTest : public match_test::MatchTest {
 protected:
  bool Loaded(SceneID id) { return E().Scenes().GetSceneByName(SceneName(id)) != nullptr; }

  // Polls until the scene manager knows the scene, since opening it is only a request. The extra
  // frame lets the new scene run once before a button in it is clicked.
  void OpenScreen(SceneID id) {
    SceneMaster::Instance()->OpenScene(id);
    ASSERT_TRUE(E().RunUntil([this, id] { return Loaded(id); }, 10));
    RunFrames(1);
  }
  // Clicks the button at "Root/Child/..." as the player would.
  void Click(const std::string& path) {
    // Splits at the first slash only: "RewardSkin/ClaimButton" gives the root object "RewardSkin"
    // and the child path "ClaimButton", while a deeper path stays whole for Find.
    const auto slash = path.find('/');
    engine::GameObject* root = E().FindGameObject(path.substr(0, slash));
    ASSERT_NE(root, nullptr) << path;
    engine::Transform* t = root->transform().Find(path.substr(slash + 1));
    ASSERT_NE(t, nullptr) << path;
    engine::Button* button = t->gameObject().GetComponent<engine::Button>();
    ASSERT_NE(button, nullptr) << path;
    // The handler is called directly with default event data, so the button's place on screen
    // plays no part.
    engine::PointerEventData click;
    button->OnPointerClick(click);
  }
  // Gives the entry at index 1, or an empty string when there is no catalogue or it has fewer than
  // two entries.
  std::string SecondOf(const std::shared_ptr<const ItemDefine>& define) {
    return define != nullptr && define->list.size() > 1 ? define->list[1] : "";
  }
};

// Each case starts on an empty data folder, checks that the expected text is not stored yet, acts,
// runs one frame and reads the disk. Nothing stops the game between the action and the read, so a
// save made only at shutdown would fail here.
TEST_F(CheckpointTest, EachCheckpointIsOnDiskAfterItsFrame) {
  struct Case {
    const char* name;
    std::function<void()> act;  // ends within the frame of the checkpoint
    std::string key;
    std::string fragment;  // of what the disk must hold under `key` afterwards
  };
  // Names starting with @ are placeholders, filled in once a runtime is up, because the real ids
  // come from its catalogues. The actions also run later than this table is built.
  const std::vector<Case> cases = {
      {"sound switched off", [] { UserSettings::Instance()->SetSoundOn(false); }, "SoundOn", "0"},
      {"vibration switched off", [] { UserSettings::Instance()->SetVibrateOn(false); }, "VibrateOn",
       "0"},
      {"an outfit equipped",
       [this] {
         // Looked up when the action runs, not when the table is built: the loop restarts the
         // runtime before each case, so a pointer taken earlier would belong to a stopped one.
         OutfitItem* outfits = OutfitItem::Instance();
         outfits->SetCurrent(SecondOf(outfits->Define()));
       },
       OutfitItem::SaveKey(), "\"current\":\"@outfit\""},
      {"an arena equipped",
       [this] {
         ArenaItem* arenas = ArenaItem::Instance();
         arenas->SetCurrent(SecondOf(arenas->Define()));
       },
       ArenaItem::SaveKey(), "\"current\":\"@arena\""},
      {"the name edited",
       [] {
         engine::GameObject* g = engine::GameObject::Create("NameField");
         engine::InputField* field = g->AddComponent<engine::InputField>();
         g->AddComponent<PlayerNameField>();
         field->EndEdit("Rocky");
       },
       Profile::SAVE_NAME, "\"playerName\":\"Rocky\""},
      {"an outfit reward claimed",
       [this] {
         OpenScreen(SceneID::RewardSkin);
         Click("RewardSkin/ClaimButton");
       },
       OutfitItem::SaveKey(), "\"owned\":[\"@first-outfit\",\"@in-progress-outfit\"]"},
      {"an outfit reward declined",
       [this] {
         OpenScreen(SceneID::RewardSkin);
         Click("RewardSkin/SkipButton");
       },
       OutfitItem::SaveKey(), "\"unlockIndex\":1"},
      {"an arena reward claimed",
       [this] {
         OpenScreen(SceneID::RewardArena);
         Click("RewardArena/ClaimButton");
       },
       ArenaItem::SaveKey(), "\"newUnlocks\":[\"@in-progress-arena\"]"},
      {"an arena reward declined",
       [this] {
         OpenScreen(SceneID::RewardArena);
         Click("RewardArena/SkipButton");
       },
       ArenaItem::SaveKey(), "\"unlockIndex\":1"},
      {"a match won and paid",
       [this] {
         // Killing every enemy wins the match. The payment has to be made by the time the result
         // scene is loaded, because the loop then grants just one more frame before reading the
         // coins.
         LoadMatch();
         Match().Play();
         for (CharacterBase* enemy : Enemies()) enemy->Die();
         ASSERT_TRUE(E().RunUntil([this] { return Loaded(SceneID::Result); }, 400));
       },
       Profile::SAVE_NAME, "\"coins\":100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The old runtime is stopped before its folder is replaced, and the new one starts only when
    // the empty folder is in place. Otherwise progress from one case would leak into the next.
    Stop();
    dir_ = std::make_unique<engine::test::TempDir>();
    Start();
    // What the fragments stand for, from the shipped catalogues.
    OutfitItem* outfits = OutfitItem::Instance();
    ArenaItem* arenas = ArenaItem::Instance();
    std::string fragment = c.fragment;
    // Replaces the first occurrence and does nothing when the name is absent, so all five calls
    // can run for every case. The leading @ keeps "@outfit" from matching inside "@first-outfit".
    auto put = [&fragment](const std::string& name, const std::string& id) {
      if (auto at = fragment.find(name); at != std::string::npos) fragment.replace(at, name.size(), id);
    };
    put("@outfit", SecondOf(outfits->Define()));
    put("@arena", SecondOf(arenas->Define()));
    put("@first-outfit", outfits->DefaultItem());
    // Read before the action, because claiming or declining a reward can move progress on to
    // another item.
    put("@in-progress-outfit", outfits->GetItemInProgress());
    put("@in-progress-arena", arenas->GetItemInProgress());
    // Lets anything the start itself saves reach the disk first, so the check below sees it.
    RunFrames(1);

    OnDisk disk(DataDir());
    // Without this check a value written at startup could pass for the action's work. A failure
    // here leaves the whole test, so later cases do not run.
    ASSERT_EQ(ValueOr(disk.Value(c.key)).find(fragment), std::string::npos) << "already there before";
    c.act();
    RunFrames(1);
    const std::string stored = ValueOr(disk.Value(c.key));
    // This is a substring search, so "0" would also be found in "10"; the exact comparison that
    // follows rules that out.
    EXPECT_NE(stored.find(fragment), std::string::npos) << stored;
    // All of it: what the game holds under the key is what a new start would find.
    if (c.key == "SoundOn" || c.key == "VibrateOn")
      EXPECT_EQ(stored, std::to_string(engine::Prefs::GetInt(c.key, -1)));
    else
      EXPECT_EQ(stored, engine::Prefs::GetString(c.key));
  }
}

// A quit in the middle of a match, after its result, or from the home screen undoes
// every registration on the bus without a word.
TEST_F(CheckpointTest, AnOrderlyQuitLogsNoWarning) {
  struct Case {
    const char* name;
    std::function<void()> reach;
  };
  const std::vector<Case> cases = {
      {"during a match",
       [this] {
         LoadMatch();
         Match().Play();
         RunFrames(30);
       }},
      {"on the result screen",
       [this] {
         LoadMatch();
         Match().Play();
         // Takes the losing way to the result screen; the win is covered by the checkpoint cases.
         Match().Player()->Die();
         ASSERT_TRUE(E().RunUntil([this] { return Loaded(SceneID::Result); }, 400));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stop();
    dir_ = std::make_unique<engine::test::TempDir>();
    Start();
    c.reach();
    // Capturing starts after the state is reached, so only messages logged by the quit itself
    // count.
    engine::LogCapture log;
    E().Quit();
    for (const auto& entry : log.Entries())
      if (entry.level != engine::LogLevel::Info) ADD_FAILURE() << engine::Log::Format(entry.level, entry.text);
    EXPECT_FALSE(R().Prefs().SaveFailedAtQuit());
  }
}

}  // namespace
