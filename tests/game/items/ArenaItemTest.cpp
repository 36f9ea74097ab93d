// The arena catalogue's own members over the list {"level-1", "level-2", "level-3"},
// and the suggestion of the outfit catalogue.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/data/Prefs.h"
#include "engine/data/Resources.h"
#include "tests/game/items/ItemsFixture.h"

namespace {

using items_test::ItemsFixture;
using Strings = std::vector<std::string>;
using StringSet = std::set<std::string>;

using ArenaItemTest = ItemsFixture;

// These names are also the preference keys, read back from Prefs under the same text in the next
// test, so renaming one would leave earlier saves unread.
TEST_F(ArenaItemTest, KeysAreTheEnumeratorNames) {
  EXPECT_STREQ(ArenaItem::KeyName(ArenaItem::ArenaSaveKey::LastArenaKey), "LastArenaKey");
  EXPECT_STREQ(ArenaItem::KeyName(ArenaItem::ArenaSaveKey::NewestArenaKey), "NewestArenaKey");
  EXPECT_EQ(static_cast<int>(ArenaItem::ArenaSaveKey::LastArenaKey), 0);
  EXPECT_EQ(static_cast<int>(ArenaItem::ArenaSaveKey::NewestArenaKey), 1);
  EXPECT_STREQ(OutfitItem::SUGGEST_ITEM_KEY, "SUGGEST_ITEM_KEY");
}

// OnNewItem and SetNewestItem write the same single slot, the later call replacing the earlier.
// Playing level-2, the newest at that point, records it as last and empties the slot.
TEST_F(ArenaItemTest, PlayRecordsTheArenaAndUsesUpTheNewest) {
  ArenaItem* arenas = ArenaItem::Instance();
  EXPECT_EQ(arenas->LastArena(), "");
  EXPECT_EQ(arenas->NewestItem(), "");

  arenas->OnNewItem("level-3");
  EXPECT_EQ(engine::Prefs::GetString("NewestArenaKey"), "level-3");
  arenas->SetNewestItem("level-2");
  EXPECT_EQ(arenas->NewestItem(), "level-2");

  arenas->Play("level-2");
  EXPECT_EQ(engine::Prefs::GetString("LastArenaKey"), "level-2");
  EXPECT_EQ(arenas->LastArena(), "level-2");
  EXPECT_EQ(arenas->NewestItem(), "");
  EXPECT_FALSE(engine::Prefs::HasKey(ArenaItem::SaveKey())) << "the arena strings are not part of the record";

  // Fills the emptied slot again, so that the restart has both strings to bring back.
  arenas->OnNewItem("level-3");
  Restart();
  EXPECT_EQ(ArenaItem::Instance()->LastArena(), "level-2");
  EXPECT_EQ(ArenaItem::Instance()->NewestItem(), "level-3");
}

TEST_F(ArenaItemTest, RandomOwnedItemCases) {
  struct Case {
    const char* what;
    Strings owned;
    // Empty stands for no newest arena.
    std::string newest;
    // Need not be a known id: "zzz" rules nothing out.
    std::string notInclude;
    // Compared as a whole set with the ids drawn, so each allowed id must turn up and no other
    // may.
    StringSet expected;
  };
  const std::vector<Case> cases = {
      {"the newest wins even when it is to be avoided", {"level-1", "level-2"}, "level-2", "level-2", {"level-2"}},
      {"the newest need not be owned or listed", {}, "level-9", "", {"level-9"}},
      {"owned ones but the last", {"level-1", "level-2", "level-3"}, "", "level-2", {"level-1", "level-3"}},
      {"nothing to avoid", {"level-3", "level-2"}, "", "zzz", {"level-2", "level-3"}},
      {"owned ids need not be listed", {"bonus"}, "", "level-1", {"bonus"}},
      {"only the last is owned: the default", {"level-3"}, "", "level-3", {"level-1"}},
      {"nothing owned: the default", {}, "", "level-1", {"level-1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Prefs::DeleteAll();
    GameItemSave record;
    record.owned = c.owned;
    // The record is written after the wipe and before the reload, so that the catalogue comes up
    // with exactly these owned ids.
    engine::Prefs::SetString(ArenaItem::SaveKey(), record.ToText());
    ArenaItem* arenas = Reload<ArenaItem>();
    arenas->SetNewestItem(c.newest);
    // The choice falls through in order: the newest if set, else an owned id other than
    // notInclude, else the first in the list. Owning level-1 to level-3 and avoiding level-2
    // leaves level-1 and level-3; owning level-3 alone and avoiding it leaves none, so level-1
    // comes out though not owned.
    EXPECT_EQ(Draws([&] { return arenas->RandomOwnedItem(c.notInclude); }), c.expected);
  }
}

TEST_F(ArenaItemTest, RandomOwnedItemAfterClearOwnedIsTheDefault) {
  ArenaItem* arenas = ArenaItem::Instance();
  // Real unlocks come first, so that if ClearOwned left them in place, level-2 or level-3 would
  // show up in the draws.
  arenas->Unlock("level-2", false);
  arenas->Unlock("level-3", false);
  arenas->ClearOwned();
  EXPECT_EQ(Draws([&] { return arenas->RandomOwnedItem(""); }), StringSet{"level-1"});
}

TEST_F(ArenaItemTest, LevelTemplatesByName) {
  engine::Resources::AddText("Arenas/level-tutorial.prefab", R"({"root": {"name": "Tutorial"}})");
  ArenaItem* arenas = ArenaItem::Instance();
  engine::LogCapture log;
  auto tutorial = arenas->GetLevelPrefab("level-tutorial");
  ASSERT_NE(tutorial, nullptr) << "templates outside the list load too";
  EXPECT_EQ(tutorial->root.value("name", std::string()), "Tutorial");
  EXPECT_EQ(arenas->GetLevelPrefab("level-none"), nullptr);
  // Covers both lookups: a template that does not exist gives null without a word in the log.
  EXPECT_EQ(log.Entries().size(), 0u);
}

TEST_F(ArenaItemTest, MissingDefinitionGivesNeutralArenas) {
  engine::Resources::AddText("ArenaItem", "");
  ArenaItem* arenas = ArenaItem::Instance();
  engine::LogCapture log;
  EXPECT_EQ(arenas->GetLevelPrefab("level-1"), nullptr);
  EXPECT_EQ(arenas->RandomOwnedItem(""), "");
  // The two requests above leave two errors, so the message is not held back after its first time.
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "Please create ItemDefine asset and name to ArenaItem"), 2);
  arenas->OnNewItem("level-2");
  EXPECT_EQ(arenas->RandomOwnedItem(""), "level-2") << "the newest arena needs no definition";
}

TEST_F(ArenaItemTest, SuggestedOutfitIsAPreferenceString) {
  OutfitItem* outfits = OutfitItem::Instance();
  EXPECT_EQ(outfits->SuggestItem(), "");
  outfits->SetSuggestItem("c");
  EXPECT_EQ(engine::Prefs::GetString("SUGGEST_ITEM_KEY"), "c");
  // Both the read and the write went straight to preferences, leaving the catalogue unloaded.
  EXPECT_FALSE(outfits->Initialized) << "the suggestion does not need the catalogue";
  Restart();
  EXPECT_EQ(OutfitItem::Instance()->SuggestItem(), "c");
  OutfitItem::Instance()->SetSuggestItem("");
  EXPECT_EQ(OutfitItem::Instance()->SuggestItem(), "");
}

}  // namespace
