// A weapon keeps off only the fighter who holds it now: once let go it meets its old
// holder again, so that a weapon taken from a fighter can hit that fighter.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/weapons/MeleeWeapon.h"
#include "game/weapons/ThrowWeapon.h"
#include "tests/game/weapons/WeaponTestSupport.h"

using weapon_test::WeaponTest;

namespace {

class HandOverTest : public WeaponTest {
 protected:
  // Every solid collider of the fighter: its muscles and its movement capsule.
  static std::vector<engine::Collider*> FighterSolids(CharacterBase& f) {
    std::vector<engine::Collider*> out;
    auto add = [&out](engine::GameObject& g) {
      for (engine::Collider* c : g.GetComponents<engine::Collider>())
        if (!c->IsTrigger()) out.push_back(c);
    };
    for (const auto& ref : f.ragdollPuppet->Muscles())
      if (engine::Muscle* m = ref.Get()) add(m->gameObject());
    add(f.character->gameObject());
    return out;
  }
  // How many (weapon solid, fighter solid) pairs are kept apart.
  static int IgnoredPairs(const Weapon& w, CharacterBase& f) {
    engine::Physics* physics = engine::Physics::Current();
    int n = 0;
    for (const auto& ref : w.weaponColliders)
      if (engine::Collider* own = ref.Get(); own != nullptr && !own->IsTrigger())
        for (engine::Collider* other : FighterSolids(f)) n += physics->GetIgnoreCollision(own, other) ? 1 : 0;
    return n;
  }
  // The weapon's highest speed over `seconds`.
  float TopSpeed(Weapon& w, double seconds) {
    float top = 0;
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      RunFrames(1);
      if (engine::Rigidbody* rb = w.Body()) top = std::max(top, rb->Velocity().Magnitude());
    }
    return top;
  }
};

TEST_F(HandOverTest, AWeaponTakenFromAFighterMeetsThatFighterAgain) {
  for (const char* path : {"Weapons/Bat", "Weapons/Sword", "Weapons/Brick"}) {
    SCOPED_TRACE(path);
    Restart();
    CharacterBase* first = Fighter({0, 0, 0}, 0, "First");
    CharacterBase* second = Fighter({3, 0, 0}, 0, "Second");
    Settle();
    Weapon* w = MakeWeapon(path, {-3, 0.3f, 0});
    ASSERT_NE(w, nullptr);
    RunFrames(2);

    Give(*w, *first);
    RunFrames(30);
    EXPECT_GT(IgnoredPairs(*w, *first), 0) << "held: it keeps off its holder";
    // Knocked out, the holder lets go of it where it stands.
    first->Drop();
    EXPECT_LT(TopSpeed(*w, 1.0), 7.0f) << "let go, it falls out of the hand; it is not flung out of it";

    RunSeconds(2.1);  // the pick-up lock
    Give(*w, *second);
    RunFrames(2);
    EXPECT_EQ(IgnoredPairs(*w, *first), 0) << "the new holder's weapon can hit the old one";
    EXPECT_GT(IgnoredPairs(*w, *second), 0);

    // Dropped and walked away from, it meets that holder again too.
    second->Drop();
    RunSeconds(0.5);
    second->character->SetMovementDirection({1, 0, 0});
    RunSeconds(1.5);
    ASSERT_GT(engine::Vector3::Distance(second->character->Position(), w->transform().Position()), 2.0f);
    EXPECT_EQ(IgnoredPairs(*w, *second), 0);
  }
}

}  // namespace
