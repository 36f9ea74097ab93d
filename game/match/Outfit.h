#pragma once
// How an outfit dresses the fighter: the colours of its parts, what it wears on the
// head and the body, and its proportions. The renderer draws the ragdoll from these.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class Outfit : public engine::Component {
  KA_COMPONENT(Outfit)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("skinColor", &Outfit::skinColor);
    f("shirtColor", &Outfit::shirtColor);
    f("pantsColor", &Outfit::pantsColor);
    f("shoeColor", &Outfit::shoeColor);
    f("headwear", &Outfit::headwear);
    f("headwearColor", &Outfit::headwearColor);
    f("bodywear", &Outfit::bodywear);
    f("bodywearColor", &Outfit::bodywearColor);
    f("headScale", &Outfit::headScale);
    f("bodyScale", &Outfit::bodyScale);
  }

  engine::Color skinColor{0.96f, 0.80f, 0.66f, 1};
  engine::Color shirtColor{0.95f, 0.95f, 0.95f, 1};
  engine::Color pantsColor{0.20f, 0.25f, 0.45f, 1};
  engine::Color shoeColor{0.15f, 0.15f, 0.15f, 1};
  std::string headwear;  // "", "cap", "bandana", "hat", "helmet", "crown"...
  engine::Color headwearColor{0.2f, 0.2f, 0.2f, 1};
  std::string bodywear;  // "", "belt", "cape", "vest", "armour"...
  engine::Color bodywearColor{0.2f, 0.2f, 0.2f, 1};
  float headScale = 1.0f;
  float bodyScale = 1.0f;
};
