#pragma once
// The root of an arena template: its number in the arena order and its extent, which
// scales the camera confiner.
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/Collision.h"

class Level : public engine::Component {
  KA_COMPONENT(Level)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("levelNumber", &Level::levelNumber);
    f("size", &Level::size);
  }
  int levelNumber = 0;
  engine::Vector2 size{1, 1};
  engine::Vector2 Size() const { return size; }

  // The box around the arena's own fixed solids (floor, walls, pillars), measured the
  // first time it is asked for; none when the arena has no such collider. Fighters,
  // weapons, anything riding on a body and triggers are not part of the arena.
  const std::optional<engine::Bounds>& SolidBounds();

 private:
  bool measured_ = false;
  std::optional<engine::Bounds> solidBounds_;
};
