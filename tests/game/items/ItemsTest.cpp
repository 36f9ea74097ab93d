// The generic catalogue, seen through the outfit catalogue over a four-item list
// {"a", "b", "c", "d"}, and through a catalogue that has no definition asset.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/data/Prefs.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneFile.h"
#include "tests/game/items/ItemsFixture.h"

namespace {

using items_test::ItemsFixture;
using items_test::SkinListener;
using Strings = std::vector<std::string>;
using StringSet = std::set<std::string>;

// A catalogue whose definition asset "TestCatalogue" exists only when a test adds it.
class TestCatalogue : public GameItem<TestCatalogue> {
  // The asset name and the save key follow this type name, so renaming the class means changing
  // the "TestCatalogue" texts in the cases below as well.
  KA_COMPONENT(TestCatalogue)
};

// Must match the message the catalogue logs, since the cases count log entries by this text.
constexpr const char* kMissingDefine = "Please create ItemDefine asset and name to TestCatalogue";

using ItemsTest = ItemsFixture;

// The save key is built from the type name, so renaming a catalogue class would leave existing
// saves under a key that is no longer read. These literals pin the names down.
TEST_F(ItemsTest, NamesAndKeysComeFromTheType) {
  EXPECT_EQ(OutfitItem::DefineAssetName(), "OutfitItem");
  EXPECT_EQ(ArenaItem::DefineAssetName(), "ArenaItem");
  EXPECT_EQ(OutfitItem::SaveKey(), "OutfitItem_SAVE_DATA");
  EXPECT_EQ(ArenaItem::SaveKey(), "ArenaItem_SAVE_DATA");
  EXPECT_EQ(OutfitItem::Instance()->gameObject().Name(), "OutfitItem (Singleton)");
  EXPECT_EQ(ArenaItem::Instance()->gameObject().Name(), "ArenaItem (Singleton)");
  EXPECT_NE(engine::ComponentRegistry::Find("OutfitItem"), nullptr);
  EXPECT_NE(engine::ComponentRegistry::Find("ArenaItem"), nullptr);
}

TEST_F(ItemsTest, NothingIsReadBeforeFirstUse) {
  OutfitItem* outfits = OutfitItem::Instance();
  (void)outfits->SaveKey();
  (void)outfits->DefineAssetName();
  // With no record loaded there is nothing to write, and saving does not trigger the load either.
  outfits->SaveData();
  EXPECT_FALSE(outfits->Initialized);
  EXPECT_EQ(outfits->define, nullptr);
  EXPECT_FALSE(outfits->data.has_value());
  EXPECT_FALSE(engine::Prefs::HasKey(OutfitItem::SaveKey())) << "SaveData without a record writes nothing";

  // A record that reaches the store before the first use is the one that counts.
  engine::Prefs::SetString(OutfitItem::SaveKey(), R"({"current":"c","owned":["c"]})");
  // Current is the first call here that needs the record, so it reads the text stored after the
  // instance was made.
  EXPECT_EQ(outfits->Current(), "c");
  EXPECT_TRUE(outfits->Initialized);
  // The default item is seeded only when there is no saved record; this one was read and owns just
  // "c".
  EXPECT_FALSE(outfits->Owned("a"));
}

TEST_F(ItemsTest, FirstRunOwnsTheDefaultAndWritesNothing) {
  OutfitItem* outfits = OutfitItem::Instance();
  EXPECT_EQ(outfits->Current(), "a");
  EXPECT_EQ(outfits->DefaultItem(), "a");
  EXPECT_TRUE(outfits->Owned("a"));
  EXPECT_FALSE(outfits->Owned("b"));
  EXPECT_FALSE(outfits->HasNew());
  EXPECT_EQ(outfits->UnlockIndex(), 0.0f);
  EXPECT_EQ(outfits->UnlockProgress(), 0.0f);
  EXPECT_FALSE(outfits->IsFull());
  // Index 0 points at "a", which is owned, so the lowest free item, "b", is in progress.
  EXPECT_EQ(outfits->GetItemInProgress(), "b");
  ASSERT_NE(outfits->Define(), nullptr);
  EXPECT_EQ(outfits->Define()->PrefabFolder(), "Outfits");
  EXPECT_EQ(outfits->Define()->list, outfitIds);
  // Current() falls back to the first listed item while the stored field stays empty, so "a" above
  // is worked out and not saved.
  EXPECT_TRUE(outfits->data->current.empty()) << "the default is not written into the record";
  RunFrames(3);
  EXPECT_FALSE(engine::Prefs::HasKey(OutfitItem::SaveKey()));
}

TEST_F(ItemsTest, SavedFormAndRoundTripAcrossRestart) {
  OutfitItem* outfits = OutfitItem::Instance();
  outfits->Unlock("c", false);
  outfits->Unlock("b", true);
  outfits->SetUnlockProgress(0.25f);
  // The whole text is compared, so member names, their order and the number format are all fixed
  // here. 0.25 has an exact binary form and prints without rounding digits. "c" is marked new
  // because it was not equipped; "b" was equipped and gets no mark.
  EXPECT_EQ(engine::Prefs::GetString("OutfitItem_SAVE_DATA"),
            R"({"current":"b","owned":["a","c","b"],"newUnlocks":["c"],"unlockIndex":0,"unlockProgress":0.25})");
  // Moves the index from 0 to 1 and puts progress back to 0, which is why 0.5 is set afterwards.
  outfits->CreateNewProgress();
  outfits->SetUnlockProgress(0.5f);

  Restart();
  // The earlier pointer belonged to the stopped engine, so the instance has to be fetched again.
  outfits = OutfitItem::Instance();
  EXPECT_EQ(outfits->Current(), "b");
  EXPECT_TRUE(outfits->Owned("a"));
  EXPECT_TRUE(outfits->Owned("b"));
  EXPECT_TRUE(outfits->Owned("c"));
  EXPECT_FALSE(outfits->Owned("d"));
  EXPECT_TRUE(outfits->IsNew("c"));
  EXPECT_FALSE(outfits->IsNew("b"));
  EXPECT_EQ(outfits->UnlockIndex(), 1.0f);
  EXPECT_EQ(outfits->UnlockProgress(), 0.5f);
  EXPECT_EQ(outfits->data->owned, (Strings{"a", "c", "b"})) << "owned keeps the order of gain";
  EXPECT_FALSE(engine::Prefs::HasKey(ArenaItem::SaveKey())) << "each catalogue has its own key";
}

TEST_F(ItemsTest, UnlockCases) {
  struct Case {
    const char* what;
    std::string id;
    bool equip;
    // expectations
    bool event;  // posted and written
    std::string current;
    bool isNew;
    Strings owned;
  };
  const std::vector<Case> cases = {
      {"new id, kept for later", "c", false, true, "a", true, {"a", "b", "c"}},
      {"new id, equipped", "c", true, true, "c", false, {"a", "b", "c"}},
      {"owned id, equipped: memory only", "b", true, false, "b", false, {"a", "b"}},
      {"owned id, not equipped: nothing", "b", false, false, "a", false, {"a", "b"}},
      {"the empty id grants nothing", "", true, false, "a", false, {"a", "b"}},
  };
  SkinListener* listener = Listen();
  // Current is empty in this record, so rows that equip nothing report the default "a".
  const std::string before = R"({"current":"","owned":["a","b"],"newUnlocks":[],"unlockIndex":0,"unlockProgress":0.0})";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts again from the same text, so an unlock in one row cannot reach the next.
    OutfitItem* outfits = WithSave(before);
    listener->events = 0;
    outfits->Unlock(c.id, c.equip);
    EXPECT_EQ(listener->events, c.event ? 1 : 0);
    // A write is recognised by changed text. That works because both rows that expect one add an
    // id to owned.
    EXPECT_EQ(engine::Prefs::GetString(OutfitItem::SaveKey()) != before, c.event);
    EXPECT_EQ(outfits->Current(), c.current);
    EXPECT_EQ(outfits->IsNew(c.id), c.isNew);
    EXPECT_EQ(outfits->HasNew(), c.isNew);
    EXPECT_EQ(outfits->data->owned, c.owned);
    // Without an event, currentSeen still holds the value from an earlier row and says nothing
    // about this one.
    if (c.event) {
      EXPECT_EQ(listener->currentSeen, c.current) << "listeners see the new state";
    }
  }
  // The listener combines these flags over all its events, so one check after the loop covers
  // every row that posted.
  EXPECT_TRUE(listener->senderWasNull);
  EXPECT_TRUE(listener->paramWasEmpty);
}

TEST_F(ItemsTest, EquippingAnOwnedItemIsWrittenByTheNextSave) {
  OutfitItem* outfits = WithSave(R"({"owned":["a","b"]})");
  // Equipping an owned item through Unlock changes the record in memory but neither posts nor
  // writes.
  outfits->Unlock("b", true);
  EXPECT_EQ(engine::Prefs::GetString(OutfitItem::SaveKey()), R"({"owned":["a","b"]})");
  // Any save writes the whole record, so storing progress also carries the pending change of
  // current to "b".
  outfits->SetUnlockProgress(0.1f);
  Restart();
  EXPECT_EQ(OutfitItem::Instance()->Current(), "b");
}

TEST_F(ItemsTest, WritingCurrentEquipsClearsNewPostsAndSaves) {
  SkinListener* listener = Listen();
  // "c" is listed twice on purpose: removing only the first mark would leave IsNew("c") true.
  OutfitItem* outfits = WithSave(R"({"owned":["a","c"],"newUnlocks":["c","d","c"]})");
  ASSERT_TRUE(outfits->IsNew("c"));

  // Unlike Unlock on an owned id, SetCurrent posts and saves at once.
  outfits->SetCurrent("c");
  EXPECT_FALSE(outfits->IsNew("c")) << "every mark of the id goes";
  EXPECT_TRUE(outfits->IsNew("d"));
  EXPECT_EQ(listener->events, 1);
  EXPECT_EQ(listener->currentSeen, "c");
  EXPECT_EQ(engine::Prefs::GetString(OutfitItem::SaveKey()),
            R"({"current":"c","owned":["a","c"],"newUnlocks":["d"],"unlockIndex":0,"unlockProgress":0.0})");

  outfits->SetCurrent("d");  // not owned: still equipped
  EXPECT_EQ(outfits->Current(), "d");
  EXPECT_FALSE(outfits->Owned("d"));
  EXPECT_FALSE(outfits->HasNew());

  outfits->SetCurrent("c");  // same value twice: an event and a write each time
  outfits->SetCurrent("c");
  // One event for the first "c", one for "d" and two for the repeated "c" make four.
  EXPECT_EQ(listener->events, 4);

  outfits->SetCurrent("");
  EXPECT_EQ(outfits->Current(), "a") << "empty means the default item";
}

TEST_F(ItemsTest, ProgressFields) {
  OutfitItem* outfits = OutfitItem::Instance();
  outfits->SetUnlockProgress(0.75f);
  EXPECT_EQ(outfits->UnlockProgress(), 0.75f);
  // Read back from the store and not from the catalogue, which shows that the setter writes
  // immediately.
  EXPECT_EQ(GameItemSave::FromText(engine::Prefs::GetString(OutfitItem::SaveKey()))->unlockProgress, 0.75f);

  SkinListener* listener = Listen();
  outfits->CreateNewProgress();
  outfits->CreateNewProgress();
  // Two calls take the index from 0 to 2, and the first already drops the progress of 0.75 to 0.
  // The getter returns a float although the record keeps a whole number.
  EXPECT_EQ(outfits->UnlockIndex(), 2.0f);
  EXPECT_EQ(outfits->UnlockProgress(), 0.0f);
  EXPECT_EQ(listener->events, 0) << "progress is not a change of skin";
  auto saved = GameItemSave::FromText(engine::Prefs::GetString(OutfitItem::SaveKey()));
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->unlockIndex, 2);
  EXPECT_EQ(saved->unlockProgress, 0.0f);
}

TEST_F(ItemsTest, ItemInProgressAndFullness) {
  // The candidate is the item at unlockIndex modulo the list length. If it is owned, the lowest
  // free item is taken instead, and a full catalogue gives an empty id. For index 3 with "d" and
  // "a" owned, the candidate "d" is taken, the scan passes "a" and stops at "b". For -1, C++'s %
  // gives -1, so the index has to be brought up to 3, which is "d".
  struct Case {
    int unlockIndex;
    Strings owned;
    std::string expected;
    bool full;
  };
  const std::vector<Case> cases = {
      {0, {"a"}, "b", false},
      {5, {"b"}, "a", false},            // 5 % 4 = 1 is owned: the scan starts at index 0
      {5, {}, "b", false},               // index 1 is free
      {3, {"d", "a"}, "b", false},       // the lowest free one, not the one after the candidate
      {6, {"a", "b"}, "c", false},
      {0, {"a", "b", "c", "d"}, "", true},
      {0, {"d", "c", "b", "a"}, "", true},
      {-1, {}, "d", false},              // a hand-edited index still lands in the list
      {0, {"w", "x", "y", "z"}, "a", true},  // full counts owned ids, listed or not
  };
  for (const Case& c : cases) {
    // The text is made by the record's own writer, so the rows hold only the two fields that
    // matter.
    GameItemSave record;
    record.unlockIndex = c.unlockIndex;
    record.owned = c.owned;
    SCOPED_TRACE(record.ToText());
    OutfitItem* outfits = WithSave(record.ToText());
    EXPECT_EQ(outfits->GetItemInProgress(), c.expected);
    EXPECT_EQ(outfits->IsFull(), c.full);
  }

  // An empty list has no length to take a modulo by, so this path must return before the division.
  // Owning 0 of 0 items counts as full.
  OutfitItem* empty = WithOutfits({});
  EXPECT_EQ(empty->GetItemInProgress(), "");
  EXPECT_TRUE(empty->IsFull());
  EXPECT_EQ(empty->DefaultItem(), "");
  EXPECT_EQ(empty->Current(), "");
  EXPECT_TRUE(empty->data->owned.empty()) << "nothing to seed";
}

TEST_F(ItemsTest, RandomItemExcludesOnlyTheGivenId) {
  // The excluded id is matched by exact text and every copy of it drops out, so {"a", "b", "a"}
  // without "a" leaves only "b". When nothing is left, the result is the empty id.
  struct Case {
    Strings list;
    std::string notInclude;
    StringSet expected;
  };
  const std::vector<Case> cases = {
      {{"a", "b", "c", "d"}, "b", {"a", "c", "d"}},  // "a" is owned and still drawn
      {{"a", "b", "c", "d"}, "zzz", {"a", "b", "c", "d"}},
      {{"a", "b", "c", "d"}, "", {"a", "b", "c", "d"}},
      {{"x"}, "x", {""}},
      {{"x"}, "y", {"x"}},
      {{"a", "A"}, "A", {"a"}},  // case-sensitive
      {{"a", "b", "a"}, "a", {"b"}},
      {{}, "a", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(items_test::DefineText("Outfits", c.list) + " without '" + c.notInclude + "'");
    OutfitItem* outfits = WithOutfits(c.list);
    // Set equality checks both directions: no unexpected id turns up and no expected one is
    // missing. With at most four candidates drawn evenly, 300 draws make missing one practically
    // impossible.
    EXPECT_EQ(Draws([&] { return outfits->RandomItem(c.notInclude); }), c.expected);
  }
}

TEST_F(ItemsTest, ClearOwnedChangesMemoryOnly) {
  SkinListener* listener = Listen();
  OutfitItem* outfits = OutfitItem::Instance();
  outfits->Unlock("c", true);
  outfits->Unlock("d", false);
  const std::string saved = engine::Prefs::GetString(OutfitItem::SaveKey());
  // The two unlocks above have each posted an event, so the count starts again before the call
  // under test.
  listener->events = 0;

  outfits->ClearOwned();
  EXPECT_FALSE(outfits->Owned("a"));
  EXPECT_FALSE(outfits->Owned("c"));
  // Current does not depend on ownership, so "c" stays equipped although it is no longer owned.
  EXPECT_EQ(outfits->Current(), "c");
  EXPECT_TRUE(outfits->IsNew("d"));
  EXPECT_EQ(listener->events, 0);
  EXPECT_EQ(engine::Prefs::GetString(OutfitItem::SaveKey()), saved);

  // The cleared list becomes permanent with the next save of any kind, here one of progress.
  outfits->SetUnlockProgress(0.5f);
  EXPECT_EQ(engine::Prefs::GetString(OutfitItem::SaveKey()),
            R"({"current":"c","owned":[],"newUnlocks":["d"],"unlockIndex":0,"unlockProgress":0.5})");
}

TEST_F(ItemsTest, SavedTextThatCannotBeReadIsKeptAndPlayStartsOver) {
  // Unreadable covers more than broken JSON: the root must be an object, owned must be an array of
  // strings, and unlockIndex must be a whole number that fits an int. 4294967296 is 2 to the power
  // 32, which would turn into 0 if it were cut to 32 bits.
  struct Case {
    std::string text;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"not json", true},
      {"[1, 2]", true},
      {"null", true},
      {R"({"owned": 5})", true},
      {R"({"owned": ["a", 3]})", true},
      {R"({"unlockIndex": 1.5})", true},
      {R"({"unlockIndex": 4294967296})", true},
      {"", false},  // nothing to keep
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("saved: " + c.text);
    // Removes the copy kept by the previous row; otherwise the last row, which expects none, would
    // find it.
    engine::Prefs::DeleteAll();
    // Must exist before WithSave, because the error is logged while the catalogue reloads.
    engine::LogCapture log;
    OutfitItem* outfits = WithSave(c.text);
    EXPECT_TRUE(outfits->Initialized);
    EXPECT_FALSE(outfits->Owned("a")) << "the default is not seeded after a failed read";
    // The default comes from the definition list, so it is available even though nothing is owned.
    EXPECT_EQ(outfits->Current(), "a");
    EXPECT_EQ(outfits->UnlockIndex(), 0.0f);
    EXPECT_EQ(engine::Prefs::GetString(OutfitItem::SaveKey()), c.text) << "the bad text stays until the next write";
    EXPECT_EQ(engine::Prefs::HasKey("OutfitItem_SAVE_DATA.unreadable"), c.kept);
    if (c.kept) {
      EXPECT_EQ(engine::Prefs::GetString("OutfitItem_SAVE_DATA.unreadable"), c.text);
      EXPECT_EQ(log.Count(engine::LogLevel::Error,
                          "Saved OutfitItem_SAVE_DATA could not be read; it was kept under OutfitItem_SAVE_DATA.unreadable"),
                1);
    }
    // The first write replaces the bad text with a record begun from empty, so "b" is the only
    // owned id. The kept copy must survive that write.
    outfits->Unlock("b", true);
    EXPECT_EQ(engine::Prefs::GetString(OutfitItem::SaveKey()),
              R"({"current":"b","owned":["b"],"newUnlocks":[],"unlockIndex":0,"unlockProgress":0.0})");
    if (c.kept) {
      EXPECT_EQ(engine::Prefs::GetString("OutfitItem_SAVE_DATA.unreadable"), c.text);
    }
  }
}

TEST_F(ItemsTest, SavedTextWithMissingOrNullMembers) {
  // Absent and null members both take their defaults, and unknown ones are ignored. An empty
  // object is still a record that was read, so unlike a first run it leaves owned empty. 2.0 is
  // accepted as the index because its value is whole.
  struct Case {
    std::string text;
    std::string current;
    Strings owned;
    bool hasNew;
    float unlockIndex;
  };
  const std::vector<Case> cases = {
      {R"({})", "a", {}, false, 0},
      {R"({"owned":["b"]})", "a", {"b"}, false, 0},  // the default is not added to a read record
      {R"({"current":null,"owned":["c"],"newUnlocks":null,"unlockIndex":3})", "a", {"c"}, false, 3},
      {R"({"current":"d","newUnlocks":["b"],"unknown":1})", "d", {}, true, 0},
      {R"({"unlockIndex":2.0,"unlockProgress":1})", "a", {}, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("saved: " + c.text);
    engine::Prefs::DeleteAll();
    engine::LogCapture log;
    OutfitItem* outfits = WithSave(c.text);
    EXPECT_EQ(outfits->Current(), c.current);
    EXPECT_EQ(outfits->data->owned, c.owned);
    EXPECT_EQ(outfits->HasNew(), c.hasNew);
    EXPECT_EQ(outfits->UnlockIndex(), c.unlockIndex);
    EXPECT_FALSE(engine::Prefs::HasKey("OutfitItem_SAVE_DATA.unreadable"));
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 0);
  }
}

TEST_F(ItemsTest, MissingDefinitionGivesNeutralResultsAndOneErrorPerCall) {
  SkinListener* listener = Listen();
  TestCatalogue* cat = TestCatalogue::Instance();
  ASSERT_NE(cat, nullptr);
  // Calls without a result return true, so for them only the log and the Initialized flag are
  // tested.
  struct Call {
    const char* what;
    std::function<bool()> neutral;
  };
  // IsFull is the one query whose neutral answer is true: without a definition there is nothing
  // left to unlock.
  const std::vector<Call> calls = {
      {"Define", [&] { return cat->Define() == nullptr; }},
      {"DefaultItem", [&] { return cat->DefaultItem().empty(); }},
      {"Current", [&] { return cat->Current().empty(); }},
      {"Owned", [&] { return !cat->Owned("a"); }},
      {"IsFull", [&] { return cat->IsFull(); }},
      {"GetItemInProgress", [&] { return cat->GetItemInProgress().empty(); }},
      {"RandomItem", [&] { return cat->RandomItem("").empty(); }},
      {"GetPrefab", [&] { return cat->GetPrefab("a") == nullptr; }},
      {"GetPreview", [&] { return cat->GetPreview("a") == nullptr; }},
      {"HasNew", [&] { return !cat->HasNew(); }},
      {"IsNew", [&] { return !cat->IsNew("a"); }},
      {"UnlockIndex", [&] { return cat->UnlockIndex() == 0.0f; }},
      {"UnlockProgress", [&] { return cat->UnlockProgress() == 0.0f; }},
      {"Unlock", [&] { cat->Unlock("a", true); return true; }},
      {"SetCurrent", [&] { cat->SetCurrent("a"); return true; }},
      {"SetUnlockProgress", [&] { cat->SetUnlockProgress(1); return true; }},
      {"CreateNewProgress", [&] { cat->CreateNewProgress(); return true; }},
      {"ClearOwned", [&] { cat->ClearOwned(); return true; }},
  };
  for (const Call& call : calls) {
    SCOPED_TRACE(call.what);
    engine::LogCapture log;
    EXPECT_TRUE(call.neutral());
    EXPECT_EQ(log.Count(engine::LogLevel::Error, kMissingDefine), 1);
    // Together with the count above, this shows that the missing definition is the only thing
    // logged, even by members that rely on others.
    EXPECT_EQ(log.Entries().size(), 1u);
    // Staying uninitialised is what makes each later call try again, and so log again.
    EXPECT_FALSE(cat->Initialized);
  }
  {
    engine::LogCapture log;
    cat->SaveData();
    (void)cat->SaveKey();
    EXPECT_EQ(log.Entries().size(), 0u) << "members that do not initialise do not try";
  }
  // Unlock and SetCurrent were among the calls, yet without a definition they neither post nor
  // write.
  EXPECT_EQ(listener->events, 0);
  EXPECT_FALSE(engine::Prefs::HasKey("TestCatalogue_SAVE_DATA"));

  // Once the asset exists the next use succeeds, and from then on nothing is logged.
  engine::Resources::AddText("TestCatalogue", items_test::DefineText("Tests", {"t1", "t2"}));
  engine::LogCapture log;
  // The same instance recovers without a restart, because the failed attempts left nothing behind
  // that stops a new one.
  EXPECT_EQ(cat->Current(), "t1");
  EXPECT_TRUE(cat->Initialized);
  EXPECT_TRUE(cat->Owned("t1"));
  cat->Unlock("t2", false);
  EXPECT_EQ(listener->events, 1);
  EXPECT_TRUE(engine::Prefs::HasKey("TestCatalogue_SAVE_DATA"));
  EXPECT_EQ(log.Entries().size(), 0u);
}

// Each text fails differently: it does not parse, list is not an array, or prefabFolder is not a
// string. All of them log two errors, one for the unreadable asset and then the usual one for a
// missing definition.
TEST_F(ItemsTest, UnreadableDefinitionCountsAsMissing) {
  for (const std::string text : {"not json", R"({"list": "a"})", R"({"prefabFolder": 1})"}) {
    SCOPED_TRACE(text);
    engine::Resources::AddText("TestCatalogue", text);
    engine::LogCapture log;
    TestCatalogue* cat = TestCatalogue::Instance();
    EXPECT_EQ(cat->Current(), "");
    // Since the catalogue stays uninitialised, the next pass reads its own text through the same
    // instance.
    EXPECT_FALSE(cat->Initialized);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "ItemDefine asset 'TestCatalogue' could not be read"), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, kMissingDefine), 1);
  }
}

TEST_F(ItemsTest, TemplatesAndPreviewsByPath) {
  engine::Resources::AddText("Outfits/b.prefab", R"({"root": {"name": "Fighter B"}})");
  OutfitItem* outfits = OutfitItem::Instance();
  engine::LogCapture log;
  // The path is the definition's prefabFolder, a slash and the id, so "b" finds
  // "Outfits/b.prefab". Previews use the Preview folder below it, as in "Outfits/Preview/b.png".
  auto prefab = outfits->GetPrefab("b");
  ASSERT_NE(prefab, nullptr);
  EXPECT_EQ(prefab->root.value("name", std::string()), "Fighter B");
  EXPECT_EQ(engine::Instantiate(prefab)->Name(), "Fighter B");
  EXPECT_EQ(outfits->GetPrefab("c"), nullptr);
  EXPECT_EQ(outfits->GetPrefab(""), nullptr);

  // Previews are pictures on disk: a folder of our own stands in for the assets.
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
    // The inner block closes the stream, so the picture is completely on disk before GetPreview
    // reads it.
    std::ofstream png(assets.Path() / "Outfits/Preview/b.png", std::ios::binary);
    png.write(reinterpret_cast<const char*>(kPng), sizeof(kPng));
  }
  const std::filesystem::path shipped = engine::Resources::Root();
  engine::Resources::SetRoot(assets.Path());
  auto preview = outfits->GetPreview("b");
  auto missing = outfits->GetPreview("c");
  // The root is shared by all resource loading. It is put back before the first ASSERT, which
  // leaves the function on failure and would otherwise keep the temporary folder as the root.
  engine::Resources::SetRoot(shipped);
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->width, 1);
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(log.Entries().size(), 0u) << "a missing template or preview is not an error here";
}

TEST_F(ItemsTest, PlacedCatalogueIsTheInstance) {
  engine::Resources::AddText("Test/Holder.prefab", R"({"root": {"name": "Holder", "components": [{"type": "OutfitItem"}]}})");
  // Instance() must not be called before this, since it would create a catalogue object of its
  // own.
  engine::GameObject* holder = engine::Instantiate(engine::LoadPrefab("Test/Holder"));
  ASSERT_NE(holder, nullptr);
  OutfitItem* placed = holder->GetComponent<OutfitItem>();
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(OutfitItem::Instance(), placed);
  EXPECT_EQ(OutfitItem::Instance()->Current(), "a");
}

TEST_F(ItemsTest, InstanceIsNullAfterQuit) {
  // Both instances are created first, because the warning below is about one that existed and was
  // destroyed.
  ASSERT_NE(OutfitItem::Instance(), nullptr);
  ASSERT_NE(ArenaItem::Instance(), nullptr);
  E().Quit();
  engine::LogCapture log;
  // After Quit, a lookup gives null and one warning instead of creating a new object during
  // shutdown, so callers that run that late must check for null.
  EXPECT_EQ(OutfitItem::Instance(), nullptr);
  EXPECT_EQ(ArenaItem::Instance(), nullptr);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "[Singleton] Instance 'OutfitItem' already destroyed. Returning null."), 1);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "[Singleton] Instance 'ArenaItem' already destroyed. Returning null."), 1);
  Stop();
  Start();
  // The definitions are not added again after this Start, and need not be: getting the instance
  // does not load them.
  EXPECT_NE(OutfitItem::Instance(), nullptr) << "a new process starts afresh";
}

}  // namespace
