/*
 * Stands two fighters face to face, lets them settle, and prints the sounds played so far and
 * whether each stands.
 */
#include <gtest/gtest.h>
#include "engine/audio/SilentAudioDevice.h"
#include "game/weapons/MeleeWeapon.h"
#include "tests/game/weapons/WeaponTestSupport.h"
using weapon_test::WeaponTest;
namespace {
TEST_F(WeaponTest, ZzScratch) {
  CharacterBase* attacker = Fighter({0, 0, 0}, 0, "Attacker");
  // Yaw 180 turns it toward -z, back at the attacker on the origin.
  CharacterBase* victim = Fighter({0, 0, 1.2f}, 180, "Victim");
  Settle();
  printf("after settle %d played %zu\n", victim->punchCountSinceKnockout, Device().Played().size());
  for (auto& p : Device().Played()) printf("  %s frame %ld src %s\n", p.clip.c_str(), (long)p.frame, p.source.c_str());
  printf("standing %d %d\n", attacker->Standing(), victim->Standing());
}
}
