/*
 * Holds a fighter's tuning numbers with their defaults, and the JSON codec that its bone fields
 * are read and written through.
 */
#pragma once
// Per-fighter tuning, set in the fighter template.
#include <memory>
#include <vector>

#include "engine/anim/Skeleton.h"
#include "engine/data/Json.h"
#include "engine/data/SceneFile.h"

// Bones are written by name in templates ("LeftUpperArm"); numbers are read too.
namespace engine::Json {
template <>
struct JsonCodec<engine::HumanBone> {
  static void Write(Value& out, engine::HumanBone b) { out = std::string(engine::HumanBoneName(b)); }
  // Returns false and leaves b as it was for an unknown name, a number that is not an integer, or
  // an integer outside 0 to kHumanBoneCount - 1. The range test has to come before the cast, which
  // would accept any integer.
  static bool Read(const Value& in, engine::HumanBone& b) {
    if (in.is_string()) {
      auto found = engine::HumanBoneFromName(in.get<std::string>());
      if (!found) return false;
      b = *found;
      return true;
    }
    if (!in.is_number_integer()) return false;
    int v = in.get<int>();
    if (v < 0 || v >= engine::kHumanBoneCount) return false;
    b = static_cast<engine::HumanBone>(v);
    return true;
  }
};
}  // namespace engine::Json

struct CharacterBaseConfig {
  struct JoinConfig {
    engine::HumanBone bone = engine::HumanBone::Hips;
    float massScale = 1.0f;
    float lowAngularLimitX = 0.0f;
    float highAngularLimitX = 0.0f;
    float angularDrag = 0.05f;
    KA_JSON_MEMBERS(bone, massScale, lowAngularLimitX, highAngularLimitX, angularDrag)
  };

  // The four base values count only while no weapon is held: CharacterBase reads the weapon's own
  // numbers otherwise.
  float baseAttackRange = 1.0f;
  float baseImpactRadius = 1.0f;
  float baseAimRange = 4.0f;
  float baseAttackPulse = 0.5f;
  float attackForce = 2000.0f;
  float attackPower = 1.0f;
  float cameraAimSpeed = 0.2f;
  float cameraReturnSpeed = 0.1f;
  bool angularLimits = true;
  std::vector<JoinConfig> joinConfigs;
  // Copies of a config share this one prefab, which is read-only through the pointer.
  std::shared_ptr<const engine::Prefab> hitFX;
  KA_JSON_MEMBERS(baseAttackRange, baseImpactRadius, baseAimRange, baseAttackPulse, attackForce, attackPower,
                  cameraAimSpeed, cameraReturnSpeed, angularLimits, joinConfigs, hitFX)
};
