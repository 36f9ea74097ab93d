// What a fighter wears: the outfit's headwear and bodywear ride on its ragdoll's head
// and chest muscles as shapes that are only seen.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/data/SceneFile.h"
#include "engine/physics/Collider.h"
#include "engine/ragdoll/RagdollPuppet.h"
#include "engine/render/ShapeRenderer.h"
#include "game/match/Outfit.h"
#include "tests/support/TestWorld.h"

namespace {

using OutfitTest = engine::test::RuntimeTest;

// Gathers the shapes hanging on one bone's muscle. A puppet without that muscle gives an empty
// list too, so an expected count of zero can't tell a missing muscle from a bare one.
std::vector<engine::ShapeRenderer*> WornOn(engine::RagdollPuppet& puppet, engine::HumanBone bone) {
  engine::Muscle* m = puppet.GetMuscle(bone);
  return m != nullptr ? m->gameObject().GetComponentsInChildren<engine::ShapeRenderer>() : std::vector<engine::ShapeRenderer*>{};
}

TEST_F(OutfitTest, HeadwearAndBodywearSitOnTheMusclesInTheOutfitsColours) {
  struct Case {
    const char* outfit;
    size_t onHead, onChest;
  };
  // The zombie is the case that wears nothing: its colour loops below run over empty lists, so the
  // two counts are its real check.
  const Case cases[] = {{"outfit-pirate", 2, 1}, {"outfit-cowboy", 3, 0}, {"outfit-knight", 2, 1}, {"outfit-zombie", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outfit);
    engine::GameObject* fighter = engine::Instantiate(engine::LoadPrefab(std::string("Outfits/") + c.outfit));
    ASSERT_NE(fighter, nullptr);
    RunFrames(3);
    auto* puppet = fighter->GetComponentInChildren<engine::RagdollPuppet>(true);
    const Outfit* outfit = fighter->GetComponent<Outfit>();
    ASSERT_NE(puppet, nullptr);
    ASSERT_NE(outfit, nullptr);
    const auto head = WornOn(*puppet, engine::HumanBone::Head);
    const auto chest = WornOn(*puppet, engine::HumanBone::Chest);
    EXPECT_EQ(head.size(), c.onHead);
    EXPECT_EQ(chest.size(), c.onChest);
    for (const auto* s : head) EXPECT_EQ(s->Color(), outfit->headwearColor);
    for (const auto* s : chest) EXPECT_EQ(s->Color(), outfit->bodywearColor);
    // Seen only: nothing of it takes part in the physics.
    for (const auto* s : head) EXPECT_EQ(s->gameObject().GetComponentInChildren<engine::Collider>(true), nullptr);
    // Counted again after more frames, since dressing that ran once per frame would pass the first
    // count and then pile up copies.
    RunFrames(5);
    EXPECT_EQ(WornOn(*puppet, engine::HumanBone::Head).size(), c.onHead) << "put on once";
    engine::Object::Destroy(fighter);
    RunFrames(1);
  }
}

TEST(OutfitPartsTest, UnknownNamesWearNothingAndHatsSitAboveTheHead) {
  EXPECT_TRUE(Outfit::HeadwearParts("sombrero-of-doom").empty());
  EXPECT_TRUE(Outfit::BodywearParts("").empty());
  for (const char* name : {"hat", "cowboy-hat", "antenna", "crown"}) {
    // Starts far below any head, so a name that yields no parts fails the check instead of passing
    // unnoticed.
    float top = -1e9f;
    // A part's top is its centre plus half its height: a centre at 0.9 with a height of 0.4
    // reaches 1.1, which clears the 1.0 asked for.
    for (const Outfit::Part& p : Outfit::HeadwearParts(name)) top = std::max(top, p.centre.y + p.size.y * 0.5f);
    EXPECT_GT(top, 1.0f) << name << " rises above the head's top";
  }
}

}  // namespace
