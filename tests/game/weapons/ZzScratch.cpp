#include <gtest/gtest.h>
#include "game/weapons/RangedWeapon.h"
#include "tests/game/weapons/WeaponTestSupport.h"
using weapon_test::WeaponTest;
namespace {
TEST_F(WeaponTest, ZzScratch) {
  CharacterBase* s = Fighter({0, 0, 0}, 0, "Shooter");
  Settle();
  auto* p = static_cast<RangedWeapon*>(MakeWeapon("Weapons/Pistol", {3, 0.3f, 0}));
  RunFrames(1);
  Give(*p, *s);
  for (int i = 0; i < 5; ++i) {
    RunFrames(20);
    auto m = p->firePoint->Position(); auto f = p->firePoint->Forward(); auto h = s->WeaponHolder->transform().Position();
    auto b = s->character->Position();
    printf("muzzle %.3f %.3f %.3f fwd %.2f %.2f %.2f hand %.3f %.3f %.3f body %.3f %.3f %.3f\n", m.x,m.y,m.z,f.x,f.y,f.z,h.x,h.y,h.z,b.x,b.y,b.z);
  }
}
}
