/*
 * Measures an arena's fixed colliders and fits the camera's bounding shape to its floor.
 * SolidBounds caches its box on the first call, so colliders moved or added later do not change
 * it. FitConfiner works from `size` and `viewMargin` alone.
 */
#include "game/match/Level.h"

#include <algorithm>

#include "engine/camera/CameraConfiner2D.h"
#include "engine/core/GameObject.h"
#include "engine/data/SceneFile.h"
#include "engine/physics/Collider.h"
#include "game/match/CharacterBase.h"
#include "game/weapons/Weapon.h"

KA_REGISTER_COMPONENT(Level)

const std::optional<engine::Bounds>& Level::SolidBounds() {
  if (measured_) return solidBounds_;
  // Set before the search, so an arena without solids is not searched again on each call.
  measured_ = true;
  bool any = false;
  engine::Vector3 lo, hi;
  for (engine::Collider* c : gameObject().GetComponentsInChildren<engine::Collider>()) {
    if (c->IsTrigger() || c->AttachedRigidbody() != nullptr) continue;
    if (c->gameObject().GetComponentInParent<CharacterBase>() != nullptr ||
        c->gameObject().GetComponentInParent<Weapon>() != nullptr)
      continue;
    engine::Bounds b = c->Bounds();
    engine::Vector3 bMin = b.Min(), bMax = b.Max();
    if (!any) {
      lo = bMin;
      hi = bMax;
      any = true;
      continue;
    }
    lo = {std::min(lo.x, bMin.x), std::min(lo.y, bMin.y), std::min(lo.z, bMin.z)};
    hi = {std::max(hi.x, bMax.x), std::max(hi.y, bMax.y), std::max(hi.z, bMax.z)};
  }
  if (any) solidBounds_ = engine::Bounds::FromMinMax(lo, hi);
  return solidBounds_;
}

void Level::FitConfiner(engine::BoundingShape2D& shape) const {
  // The shape's object is scaled to the floor (x by z, flat on the ground): its unit
  // rectangle is the floor, and the margins widen it in those units.
  const float sx = std::max(size.x, 1e-3f), sz = std::max(size.y, 1e-3f);
  const float m = std::max(viewMargin.x, 0.0f), nearSide = std::max(viewMargin.y, 0.0f),
              farSide = std::max(viewMargin.z, 0.0f);
  shape.SetShapeType(engine::BoundingShapeType::Rectangle);
  shape.SetSize({(sx + 2 * m) / sx, (sz + nearSide + farSide) / sz});
  // Shifts the centre by half the margins' difference. With a depth of 8, near 0.5 and far 2, the
  // size is 10.5 / 8 and the offset 0.75 / 8: the edges fall at -4.5 and 6.
  shape.SetOffset({0, (farSide - nearSide) * 0.5f / sz});
}
