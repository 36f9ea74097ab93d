#pragma once
// How an outfit dresses the fighter: the colours of its parts, what it wears on the
// head and the body, and its proportions. The renderer draws the ragdoll from these.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/render/ShapeRenderer.h"

namespace engine {
class RagdollPuppet;
}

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
  std::string headwear;  // "", "hat", "cowboy-hat", "cap", "bandana", "helmet", "antenna", "crown"
  engine::Color headwearColor{0.2f, 0.2f, 0.2f, 1};
  std::string bodywear;  // "", "vest", "armour", "belt"
  engine::Color bodywearColor{0.2f, 0.2f, 0.2f, 1};
  float headScale = 1.0f;
  float bodyScale = 1.0f;

  // The parts a headwear or bodywear name is made of, sized in the half-extents of the
  // muscle it sits on; empty for a name this game does not know (nothing is worn).
  struct Part {
    engine::ShapeRenderer::Shape shape;
    engine::Vector3 size;    // in half-extents of the muscle
    engine::Vector3 centre;  // from the muscle collider's centre, in half-extents
  };
  static std::vector<Part> HeadwearParts(const std::string& name);
  static std::vector<Part> BodywearParts(const std::string& name);

  // The worn parts ride on the ragdoll's head and chest muscles. The puppet builds its
  // muscles when the fighter starts (and again when its set-up changes), so the parts
  // are put on whenever the muscles they belong to are new.
  void LateUpdate() override;
  int WornParts() const { return wornParts_; }

 private:
  engine::Ref<engine::RagdollPuppet> puppet_;
  engine::Ref<engine::GameObject> wornOnHead_;
  engine::Ref<engine::GameObject> wornOnChest_;
  int wornParts_ = 0;
};
