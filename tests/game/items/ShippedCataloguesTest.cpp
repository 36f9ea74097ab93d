// The definition assets that ship in assets/, read through the catalogues as the game
// reads them, and the arena sequence a match controller drives over them.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/data/Json.h"
#include "engine/data/Prefs.h"
#include "engine/data/Resources.h"
#include "game/items/ArenaItem.h"
#include "game/items/OutfitItem.h"
#include "tests/support/TestWorld.h"

namespace {

using ShippedCataloguesTest = engine::test::RuntimeTest;

TEST_F(ShippedCataloguesTest, DefinitionAssets) {
  struct Case {
    std::string asset;
    std::shared_ptr<const ItemDefine> (*define)();
    std::string folder;
    size_t atLeast;
    std::string first;
    std::string prefix;
  };
  const std::vector<Case> cases = {
      {"OutfitItem", [] { return OutfitItem::Instance()->Define(); }, "Outfits", 8, "outfit-default", "outfit-"},
      {"ArenaItem", [] { return ArenaItem::Instance()->Define(); }, "Arenas", 5, "level-1", "level-"},
  };
  const std::regex shortId("[a-z0-9]+(-[a-z0-9]+)*");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asset);
    auto text = engine::Resources::LoadText(c.asset);
    ASSERT_TRUE(text.has_value());
    auto doc = engine::Json::Parse(*text);
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(doc->value("type", std::string()), "ItemDefine");

    engine::LogCapture log;
    auto define = c.define();
    ASSERT_NE(define, nullptr);
    EXPECT_EQ(log.Entries().size(), 0u);
    EXPECT_EQ(define->PrefabFolder(), c.folder);
    EXPECT_GE(define->list.size(), c.atLeast);
    ASSERT_FALSE(define->list.empty());
    EXPECT_EQ(define->list.front(), c.first);
    std::set<std::string> distinct(define->list.begin(), define->list.end());
    EXPECT_EQ(distinct.size(), define->list.size()) << "ids are unique";
    for (const auto& id : define->list) {
      EXPECT_TRUE(std::regex_match(id, shortId)) << id;
      EXPECT_LE(id.size(), 24u) << id;
      EXPECT_EQ(id.rfind(c.prefix, 0), 0u) << id;
    }
  }
  const auto& arenas = ArenaItem::Instance()->Define()->list;
  EXPECT_EQ(std::find(arenas.begin(), arenas.end(), "level-tutorial"), arenas.end())
      << "the tutorial is played by name, never picked from the list";
}

// The arena of each match as the match controller chooses it: the first match ever in
// the tutorial with the owned arenas cleared, then RandomOwnedItem(LastArena), with Play
// at each start.
TEST_F(ShippedCataloguesTest, ArenaSequenceAcrossMatches) {
  engine::Resources::AddText("Arenas/level-tutorial.prefab", R"({"root": {"name": "level-tutorial"}})");
  ArenaItem* arenas = ArenaItem::Instance();
  auto nextArena = [&] {
    if (arenas->LastArena().empty()) {
      arenas->ClearOwned();
      return std::string("level-tutorial");
    }
    return arenas->RandomOwnedItem(arenas->LastArena());
  };

  std::string first = nextArena();
  EXPECT_EQ(first, "level-tutorial");
  EXPECT_NE(arenas->GetLevelPrefab(first), nullptr);
  EXPECT_FALSE(arenas->Owned("level-1"));
  arenas->Play(first);

  EXPECT_EQ(nextArena(), "level-1") << "nothing owned: the default arena";
  arenas->Play("level-1");

  // A reward: the arena in progress is won and must be played next.
  std::string won = arenas->GetItemInProgress();
  EXPECT_EQ(won, "level-1");
  arenas->Unlock(won, false);
  arenas->CreateNewProgress();
  won = arenas->GetItemInProgress();
  EXPECT_EQ(won, "level-2");
  arenas->Unlock(won, false);
  arenas->OnNewItem(won);
  EXPECT_EQ(nextArena(), "level-2");
  arenas->Play("level-2");
  EXPECT_EQ(arenas->NewestItem(), "");

  // Afterwards the previous arena is avoided while another is owned.
  for (int match = 0; match < 20; ++match) {
    std::string last = arenas->LastArena();
    std::string next = nextArena();
    EXPECT_NE(next, last);
    EXPECT_TRUE(next == "level-1" || next == "level-2") << next;
    arenas->Play(next);
  }

  auto saved = GameItemSave::FromText(engine::Prefs::GetString(ArenaItem::SaveKey()));
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->owned, (std::vector<std::string>{"level-1", "level-2"})) << "the clearing reached the store";
  EXPECT_EQ(saved->unlockIndex, 1);
}

}  // namespace
