#pragma once
// The root of an arena template: its number in the arena order and its extent, which
// sizes the camera confiner.
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/Collision.h"

namespace engine {
class BoundingShape2D;
}

class Level : public engine::Component {
  KA_COMPONENT(Level)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("levelNumber", &Level::levelNumber);
    f("size", &Level::size);
    f("viewMargin", &Level::viewMargin);
  }
  int levelNumber = 0;
  // The floor, x by z, centred on the arena's origin.
  engine::Vector2 size{1, 1};
  engine::Vector2 Size() const { return size; }
  // How far past the floor the camera may look: x each side, y on the near (-z) side,
  // z on the far side. The walls are seen from above, and a tall far wall hides the
  // ground behind it, so the far side may reach further than the near one; past that
  // lies the sky.
  engine::Vector3 viewMargin{0.5f, 0.5f, 0.5f};
  // Widens the camera's bounds, a rectangle whose object is already scaled to the floor
  // and laid flat over it, by the margins.
  void FitConfiner(engine::BoundingShape2D& shape) const;

  // The box around the arena's own fixed solids (floor, walls, pillars), measured the
  // first time it is asked for; none when the arena has no such collider. Fighters,
  // weapons, anything riding on a body and triggers are not part of the arena.
  const std::optional<engine::Bounds>& SolidBounds();

 private:
  bool measured_ = false;
  std::optional<engine::Bounds> solidBounds_;
};
