#pragma once
// Small pieces every weapon kind uses: layer masks, safe directions, the real clock,
// sounds, and templates that may be written inline in the file that uses them.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/data/SceneFile.h"

namespace weapon_utils {

inline bool InLayerMask(uint32_t mask, int layer) {
  return layer >= 0 && layer < 32 && (mask & (1u << static_cast<uint32_t>(layer))) != 0;
}

// The unit vector from `from` to `to`; zero when the two points are 1e-5 or closer.
inline engine::Vector3 UnitFromTo(engine::Vector3 from, engine::Vector3 to) {
  engine::Vector3 d = to - from;
  float m = d.Magnitude();
  return m <= 1e-5f ? engine::Vector3{} : d / m;
}

// Seconds of real time since start-up, as the weapons stamp their times.
float RealNow();

// Through the sound manager, always at full volume.
void PlaySFX(const std::string& name);

// An instance of `prefab` under `parent` at a world position and rotation (Instantiate
// itself takes them as local values). Null when there is no template.
engine::GameObject* SpawnAt(const engine::Prefab* prefab, engine::Vector3 position, engine::Quaternion rotation,
                            engine::Transform* parent);

// A template field that names a template file ("Weapons/FX/Spark") or holds the
// template's object tree right there ({ "name": "Bullet", "components": [...] }), so
// that a weapon can keep its bullet inside its own file.
bool ReadTemplate(const engine::Json::Value& in, std::shared_ptr<const engine::Prefab>& field,
                  engine::FieldContext& ctx, const std::string& fieldName);

}  // namespace weapon_utils
