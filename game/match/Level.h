#pragma once
// The root of an arena template: its number in the arena order and its extent, which
// scales the camera confiner.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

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
};
