// A weapon lying free floats a model of itself over a glowing disc; the weapon's body
// stays where physics put it.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/weapons/PickWeapon.h"
#include "game/weapons/PickupGlow.h"
#include "tests/game/weapons/WeaponTestSupport.h"

using weapon_test::WeaponTest;

namespace {

TEST_F(WeaponTest, EveryWeaponLyingFreeFloatsAnUprightModelOverADiscAndNeverMovesItsBody) {
  for (const char* path : {"Weapons/Bat", "Weapons/Sword", "Weapons/Brick", "Weapons/Bomb", "Weapons/Pistol",
                           "Weapons/Flamethrower"}) {
    SCOPED_TRACE(path);
    // Fallen on its side: the look must not tip over with it.
    engine::GameObject* w =
        engine::Instantiate(engine::LoadPrefab(path).get(), {2, 0.3f, 1}, engine::Quaternion::Euler(0, 40, 90));
    ASSERT_NE(w, nullptr);
    auto* glow = w->GetComponentInChildren<PickupGlow>(true);
    ASSERT_NE(glow, nullptr);
    ASSERT_TRUE(glow->glow && glow->model);
    EXPECT_TRUE(glow->gameObject().ActiveInHierarchy()) << "shown while it lies free";
    EXPECT_TRUE(glow->gameObject().GetComponentsInChildren<engine::Collider>(true).empty())
        << "the look has no collider of its own";

    auto* body = w->GetComponent<engine::Rigidbody>();
    ASSERT_NE(body, nullptr);
    body->SetIsKinematic(true);  // held still, so any move would be the glow's
    const engine::Vector3 rest = w->transform().Position();
    for (float t : {0.0f, 0.3f, 0.6f, 0.9f}) {
      glow->Place(t);
      const engine::Vector3 at = glow->transform().Position();
      const engine::Vector3 m = glow->model->Position();
      EXPECT_NEAR(m.x, at.x, 1e-4f);
      EXPECT_NEAR(m.z, at.z, 1e-4f);
      EXPECT_GE(m.y, at.y + glow->height - glow->bob - 1e-4f);
      EXPECT_LE(m.y, at.y + glow->height + glow->bob + 1e-4f);
      EXPECT_NEAR((glow->model->Rotation() * engine::Vector3::Up()).y, 1.0f, 1e-4f) << "upright";
      EXPECT_NEAR((glow->glow->Rotation() * engine::Vector3::Up()).y, 1.0f, 1e-4f) << "the disc lies flat";
    }
    // It bobs and the disc swells over time.
    glow->Place(glow->bobSeconds * 0.25f);
    const float high = glow->model->Position().y, wide = glow->glow->LocalScale().x;
    glow->Place(glow->bobSeconds * 0.75f);
    EXPECT_GT(high - glow->model->Position().y, glow->bob);
    EXPECT_GT(wide, glow->glow->LocalScale().x);
    RunFrames(3);
    EXPECT_EQ(w->transform().Position(), rest) << "the weapon's body is never moved";
    engine::Object::Destroy(w);
    RunFrames(1);
  }
}

}  // namespace
