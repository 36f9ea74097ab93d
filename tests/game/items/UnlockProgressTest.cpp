// The unlock bars on their own: a bar built in code over the small in-memory
// catalogues of ItemsFixture (outfits a-d, arenas level-1..3).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/data/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "game/items/GameItemSave.h"
#include "game/items/UnlockProgress.h"
#include "tests/game/items/ItemsFixture.h"

namespace {

using items_test::ItemsFixture;

// Tests one unlock bar at a time, built from bare objects and followed through simulated time. A
// bar is wired while inactive; activating it reads the stored progress, saves the increased value
// at once and starts a delayed animation that fires the reach event if it ends on a full bar.
// Arena index and stored progress therefore have to be set before the bar is shown. The checks
// compare three things that change at different moments: the saved text, the slider with its
// label, and the count of reach events.
class UnlockProgressTest : public ItemsFixture {
 protected:
  struct Bar {
    UnlockProgressBase* bar = nullptr;
    engine::Slider* slider = nullptr;
    engine::Text* label = nullptr;
    engine::GameObject* getMore = nullptr;
    engine::Image* preview = nullptr;
    int reached = 0;
  };

  // A wired bar, still inactive: Show() is its first showing.
  template <class B>
  Bar& Make() {
    // There is a single bar_ and each call returns a reference to it, so a second call in the same
    // test also changes what the earlier reference sees.
    bar_ = Bar{};
    engine::GameObject* root = engine::GameObject::Create("Bar");
    // The root is inactive before the bar component is added, so its activation code cannot run
    // until every field below is wired.
    root->SetActive(false);
    bar_.slider = root->AddComponent<engine::Slider>();
    engine::GameObject* label = engine::GameObject::Create("Label");
    label->transform().SetParent(&root->transform());
    bar_.label = label->AddComponent<engine::Text>();
    bar_.getMore = engine::GameObject::Create("GetMore");
    bar_.getMore->transform().SetParent(&root->transform());
    bar_.getMore->AddComponent<engine::Button>();
    engine::GameObject* preview = engine::GameObject::Create("Preview");
    preview->transform().SetParent(&root->transform());
    bar_.preview = preview->AddComponent<engine::Image>();
    // A marker value: if it is still there after a showing, the bar left the preview alone.
    bar_.preview->SetSprite("before");

    B* b = root->AddComponent<B>();
    b->fillProgress = bar_.slider;
    b->textProgress = bar_.label;
    b->getMoreButton = bar_.getMore->GetComponent<engine::Button>();
    b->preview = bar_.preview;
    b->onReach.AddListener([this] { ++bar_.reached; });
    bar_.bar = b;
    return bar_;
  }
  void Show() { bar_.bar->gameObject().SetActive(true); }

  static void SetArenaIndex(int index) {
    ArenaItem* arenas = ArenaItem::Instance();
    // Loads the save data first, because the index is written straight into the optional that
    // holds it.
    arenas->Init();
    ASSERT_TRUE(arenas->data.has_value());
    // The arena index sets the step of both kinds of bar: at index 0 an outfit gains 0.35 and an
    // arena the whole bar, from index 1 an outfit gains 0.25.
    arenas->data->unlockIndex = index;
    arenas->SaveData();
  }
  // What the store holds now, as a new process would read it.
  template <class C>
  static float SavedProgress() {
    auto save = GameItemSave::FromText(engine::Prefs::GetString(C::SaveKey()));
    // -1 lies outside the range of real progress, so a missing save cannot pass for a bar at 0.
    return save ? save->unlockProgress : -1.0f;
  }

  Bar bar_;
};

TEST_F(UnlockProgressTest, OutfitBarFromZeroSavesAtOnceAndCountsUpAfterTheDelay) {
  SetArenaIndex(0);
  Bar& b = Make<UnlockProgressOutfit>();
  Show();
  EXPECT_EQ(b.bar->itemInProgress, "b") << "index 0 is owned by default; the next locked one";
  EXPECT_EQ(b.label->GetText(), "0%");
  EXPECT_FLOAT_EQ(b.slider->Value(), 0.0f);
  EXPECT_FALSE(b.getMore->ActiveSelf());
  EXPECT_FLOAT_EQ(SavedProgress<OutfitItem>(), 0.35f) << "saved when the bar starts, not when it ends";
  EXPECT_TRUE(b.bar->progressTween.IsActive());

  // The timeline is a delay of about 0.6 seconds followed by a run of one second. The checks fall
  // at the end of the delay, in the middle of the run at 1.1 seconds, and just past its end at
  // 1.6.
  RunSeconds(0.6);
  EXPECT_EQ(b.label->GetText(), "0%") << "still in the delay";
  RunSeconds(0.5);  // 1.1 s: half way through the run
  EXPECT_GT(b.slider->Value(), 0.0f);
  EXPECT_LT(b.slider->Value(), 0.35f);
  EXPECT_EQ(b.label->GetText(), UnlockProgressBase::PercentText(b.slider->Value()));
  RunSeconds(0.5 + 2.0 / 60);  // 1.6 s and a frame
  EXPECT_EQ(b.label->GetText(), "35%");
  EXPECT_FLOAT_EQ(b.slider->Value(), 0.35f);
  EXPECT_EQ(b.reached, 0);
  EXPECT_FALSE(b.bar->progressTween.IsActive());
}

TEST_F(UnlockProgressTest, StepsClampAndReach) {
  struct Case {
    const char* name;
    bool arena;
    int arenaIndex;
    float start;
    float end;
    int reached;
  };
  // Each end value is the start plus the step, limited to 1: 0.35 + 0.35 = 0.70 stays short, 0.75
  // + 0.25 is exactly full, and 0.9 + 0.35 = 1.25 is cut to 1. Reach is expected wherever the end
  // is 1, even if the bar started there.
  const Case cases[] = {
      {"outfit before the first arena", false, 0, 0.35f, 0.70f, 0},
      {"outfit after the first arena", false, 1, 0.0f, 0.25f, 0},
      {"outfit 0.75 completes", false, 2, 0.75f, 1.0f, 1},
      {"outfit clamps at 1", false, 0, 0.9f, 1.0f, 1},
      {"a full bar stays full and fires again", false, 3, 1.0f, 1.0f, 1},
      {"first arena in one showing", true, 0, 0.0f, 1.0f, 1},
      {"fourth arena in one showing", true, 3, 0.0f, 1.0f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    // The in-memory catalogues are added again after each restart, before any item data is
    // touched.
    AddDefines();
    SetArenaIndex(c.arenaIndex);
    if (c.arena)
      ArenaItem::Instance()->SetUnlockProgress(c.start);
    else
      OutfitItem::Instance()->SetUnlockProgress(c.start);
    Bar& b = c.arena ? Make<UnlockProgressArena>() : Make<UnlockProgressOutfit>();
    Show();
    EXPECT_EQ(b.label->GetText(), UnlockProgressBase::PercentText(c.start));
    // The store already holds the end value while the label above still shows the start value.
    EXPECT_FLOAT_EQ(c.arena ? SavedProgress<ArenaItem>() : SavedProgress<OutfitItem>(), c.end);
    RunSeconds(1.5);
    EXPECT_EQ(b.reached, 0) << "not before the animation ends";
    RunSeconds(0.2);
    EXPECT_FLOAT_EQ(b.slider->Value(), c.end);
    EXPECT_EQ(b.reached, c.reached);
    EXPECT_FALSE(b.getMore->ActiveSelf());
    EXPECT_FLOAT_EQ(c.arena ? ArenaItem::Instance()->UnlockIndex() : OutfitItem::Instance()->UnlockIndex(),
                    c.arena ? c.arenaIndex : 0.0f)
        << "reaching does not start the next cycle";
  }
}

TEST_F(UnlockProgressTest, LaterArenasTakeARandomShareDrawnOnEveryRead) {
  // Index 3 still fills an arena in one showing; at index 4 the step is a random share from 0.35
  // to 0.5.
  SetArenaIndex(4);
  Bar& b = Make<UnlockProgressArena>();
  std::set<float> seen;
  for (int i = 0; i < 200; ++i) {
    // Asking for the step does not show the bar, so the 200 draws leave the stored progress as it
    // was.
    const float step = b.bar->StepPercent();
    EXPECT_GE(step, 0.35f);
    EXPECT_LE(step, 0.5f);
    seen.insert(step);
  }
  // More than ten different values rule out a constant or a short list of fixed steps.
  EXPECT_GT(seen.size(), 10u);

  Show();
  // As every read draws again, the step cannot be asked for afterwards. The saved value is taken
  // instead, and the slider must end on it, which shows that one draw serves both the store and
  // the animation.
  const float saved = SavedProgress<ArenaItem>();
  EXPECT_GE(saved, 0.35f);
  EXPECT_LE(saved, 0.5f);
  RunSeconds(2);
  EXPECT_EQ(b.reached, 0);
  EXPECT_FLOAT_EQ(b.slider->Value(), saved);
}

TEST_F(UnlockProgressTest, LeavingDuringTheDelayKeepsTheStepButNeverReaches) {
  SetArenaIndex(0);
  Bar& b = Make<UnlockProgressArena>();
  Show();
  // 0.3 seconds is well inside the delay, so the animation is cancelled before the slider has
  // moved, while the step from 0 to 1 is already saved.
  RunSeconds(0.3);
  b.bar->gameObject().SetActive(false);
  EXPECT_FALSE(b.bar->progressTween.IsActive());
  EXPECT_FLOAT_EQ(SavedProgress<ArenaItem>(), 1.0f);
  RunSeconds(2);
  EXPECT_EQ(b.reached, 0);
  EXPECT_FLOAT_EQ(b.slider->Value(), 0.0f) << "the bar never moved";

  // The next showing starts full and fires.
  Show();
  // The bar starts from the saved 1.0, so the reach event missed by leaving early is made up for
  // here.
  EXPECT_EQ(b.label->GetText(), "100%");
  RunSeconds(1.7);
  EXPECT_EQ(b.reached, 1);
}

TEST_F(UnlockProgressTest, EverythingOwnedLeavesTheBarAndTheStoreAlone) {
  for (const std::string& id : outfitIds) OutfitItem::Instance()->Unlock(id, false);
  OutfitItem::Instance()->SetUnlockProgress(0.5f);
  // Taken after the setup has written its own changes. Comparing the whole text later catches a
  // change to any saved field, not just to the progress.
  const std::string savedBefore = engine::Prefs::GetString(OutfitItem::SaveKey());
  Bar& b = Make<UnlockProgressOutfit>();
  // A text no bar would produce, so any write to the label shows.
  b.label->SetText("untouched");
  Show();
  RunSeconds(2);
  EXPECT_EQ(b.bar->itemInProgress, "");
  EXPECT_EQ(b.label->GetText(), "untouched");
  EXPECT_TRUE(b.getMore->ActiveSelf());
  EXPECT_FALSE(b.bar->progressTween.IsActive());
  EXPECT_EQ(engine::Prefs::GetString(OutfitItem::SaveKey()), savedBefore);
  EXPECT_EQ(b.reached, 0);
}

TEST_F(UnlockProgressTest, PreviewShownWhenThePictureExistsElseTheOldOneStays) {
  engine::test::TempDir assets;
  std::filesystem::create_directories(assets.Path() / "Outfits/Preview");
  {
    // The smallest valid PNG: one transparent pixel.
    static const unsigned char kPng[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
        0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4,
        0x89, 0x00, 0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x00, 0x01, 0x00, 0x00,
        0x05, 0x00, 0x01, 0x0D, 0x0A, 0x2D, 0xB4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE,
        0x42, 0x60, 0x82};
    // The inner block closes the stream, so the picture is complete on disk before a bar looks for
    // it.
    std::ofstream png(assets.Path() / "Outfits/Preview/b.png", std::ios::binary);
    png.write(reinterpret_cast<const char*>(kPng), sizeof(kPng));
  }
  // The resource root is global. It is put back before the final checks, and before the temporary
  // directory is deleted at the end of the test.
  const std::filesystem::path shipped = engine::Resources::Root();
  engine::Resources::SetRoot(assets.Path());
  OutfitItem::Instance()->Define();  // the definitions are in memory, not under this root

  Bar& withPicture = Make<UnlockProgressOutfit>();  // works towards "b"
  Show();
  EXPECT_EQ(withPicture.preview->Sprite(), "Outfits/Preview/b");

  // Owning "b" moves the next locked outfit on to "c". The new bar starts with the "before" sprite
  // again and must keep it.
  OutfitItem::Instance()->Unlock("b", false);  // now towards "c", which has no picture
  Bar& without = Make<UnlockProgressOutfit>();
  Show();
  engine::Resources::SetRoot(shipped);
  EXPECT_EQ(without.bar->itemInProgress, "c");
  EXPECT_EQ(without.preview->Sprite(), "before");
}

TEST_F(UnlockProgressTest, PercentRoundsHalvesToEven) {
  // The eighths are exact in binary, so they are true ties: 12.5 goes down to 12, 37.5 up to 38
  // and 62.5 down to 62. 0.999 shows that "100%" can appear on a bar that is not quite full.
  const std::pair<float, const char*> cases[] = {
      {0.0f, "0%"}, {0.35f, "35%"}, {1.0f, "100%"}, {0.125f, "12%"}, {0.375f, "38%"}, {0.625f, "62%"}, {0.999f, "100%"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(UnlockProgressBase::PercentText(value), text) << value;
}

}  // namespace
