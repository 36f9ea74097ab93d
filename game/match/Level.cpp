#include "game/match/Level.h"

#include <algorithm>

#include "engine/camera/CameraConfiner2D.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/data/SceneFile.h"
#include "engine/physics/Collider.h"
#include "game/match/CharacterBase.h"
#include "game/weapons/Weapon.h"

KA_REGISTER_COMPONENT(Level)

const std::optional<engine::Bounds>& Level::SolidBounds() {
  if (measured_) return solidBounds_;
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
  const engine::Vector3 at = transform().Position();
  engine::Transform& t = shape.transform();
  // Lying flat: the shape's x runs along the world's x, its y along the world's z.
  t.SetPosition({at.x, t.Position().y, at.z});
  t.SetLocalEulerAngles({90, 0, 0});
  t.SetLocalScale({1, 1, 1});
  const float m = std::max(viewMargin.x, 0.0f), nearSide = std::max(viewMargin.y, 0.0f),
              farSide = std::max(viewMargin.z, 0.0f);
  shape.SetShapeType(engine::BoundingShapeType::Rectangle);
  shape.SetSize({size.x + 2 * m, size.y + nearSide + farSide});
  shape.SetOffset({0, (farSide - nearSide) * 0.5f});
}
