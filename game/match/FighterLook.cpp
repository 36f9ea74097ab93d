/*
 * Supplies the renderer with a colour for each fighter collider and prepares fighter copies for
 * menu screens. Install hands the renderer a callback that goes from a collider to its muscle,
 * then up to the fighter and its outfit, and last blends in the hit tint. The colours are looked
 * up when the callback runs, so a later change of outfit or glove colour shows without a second
 * Install. The other functions work on one object tree, or on its JSON template, and keep no state
 * between calls.
 */
#include "game/match/FighterLook.h"

#include "engine/core/GameObject.h"

#include "engine/motion/NavigationCharacter.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ragdoll/Muscle.h"
#include "engine/render/Renderer.h"
#include "game/match/CharacterBase.h"
#include "game/match/Outfit.h"

namespace FighterLook {

void Install() {
  engine::Renderer* renderer = engine::Renderer::Current();
  if (renderer == nullptr) return;
  // An empty result means this code has no colour for the collider: it carries no muscle, or no
  // fighter with an outfit stands above it.
  auto own = [](const engine::Collider& collider) -> std::optional<engine::Color> {
    auto* muscle = collider.gameObject().GetComponent<engine::Muscle>();
    if (muscle == nullptr) return std::nullopt;
    CharacterBase* fighter = collider.gameObject().GetComponentInParent<CharacterBase>();
    Outfit* outfit = fighter != nullptr ? fighter->gameObject().GetComponent<Outfit>() : nullptr;
    if (outfit == nullptr) return std::nullopt;
    using engine::HumanBone;
    switch (muscle->Group()) {
      case engine::MuscleGroup::Head:
        return outfit->skinColor;
      case engine::MuscleGroup::Hand:
      {
        // The gloves' own colour: set at the match start, or by a screen for its display copy.
        const Glove* glove = fighter->gameObject().GetComponentInChildren<Glove>(true);
        // One glove's tint serves both hands. Without a glove the side decides: blue for the
        // player, red for the opponent.
        return glove != nullptr ? glove->Tint() : (fighter->isPlayer ? Glove::kBlue : Glove::kRed);
      }
      case engine::MuscleGroup::Leg:
      case engine::MuscleGroup::Hips:
        return outfit->pantsColor;
      case engine::MuscleGroup::Foot:
        return outfit->shoeColor;
      case engine::MuscleGroup::Arm:
        // Sleeves on the upper arm, bare forearms.
        return muscle->Bone() == HumanBone::LeftLowerArm || muscle->Bone() == HumanBone::RightLowerArm
                   ? outfit->skinColor
                   : outfit->shirtColor;
      // Any group not listed above, Prop among them, takes the shirt colour.
      default:
        return outfit->shirtColor;
    }
  };
  // The lookup is captured by copy because the provider outlives this call. Colliders without a
  // colour of their own stay without one during a flash; for the rest, a tint of 0.25 moves the
  // colour a quarter of the way to kHitTintColor.
  renderer->SetColorProvider([own](const engine::Collider& collider) -> std::optional<engine::Color> {
    std::optional<engine::Color> color = own(collider);
    // A blow just taken flashes the whole body for an instant.
    if (color)
      if (const CharacterBase* fighter = collider.gameObject().GetComponentInParent<CharacterBase>())
        if (const float tint = fighter->HitTint(); tint > 0) color = engine::Color::Lerp(*color, CharacterBase::kHitTintColor, tint);
    return color;
  });
}

void DressForDisplay(engine::GameObject& instance) {
  if (HealthBar* bar = instance.GetComponentInChildren<HealthBar>(true)) bar->Hide();
  if (Pointer* pointer = instance.GetComponentInChildren<Pointer>(true)) pointer->gameObject().SetActive(false);
  // The hands of the ragdoll follow, since the colour callback reads the glove's tint.
  for (Glove* glove : instance.GetComponentsInChildren<Glove>(true)) glove->SetColor(Glove::Color::Blue);
  if (CharacterBase* fighter = instance.GetComponentInChildren<CharacterBase>(true)) fighter->SetEnabled(false);
}

void HoldMovementBodyStill(engine::GameObject& instance) {
  for (engine::NavigationCharacter* mover : instance.GetComponentsInChildren<engine::NavigationCharacter>(true)) {
    engine::GameObject& body = mover->gameObject();
    // Made kinematic first, so that gravity does not pull the body down once its solid colliders
    // are off. Triggers stay enabled.
    if (engine::Rigidbody* rb = body.GetComponent<engine::Rigidbody>()) rb->SetIsKinematic(true);
    for (engine::Collider* collider : body.GetComponents<engine::Collider>())
      if (!collider->IsTrigger()) collider->SetEnabled(false);
  }
}

// Searches depth first and stops at the first hit: a root without an Animator still gives true if
// a grandchild has one. Missing or malformed lists count as empty.
bool HasAnimatedModel(const engine::Json::Value& object) {
  if (!object.is_object()) return false;
  if (auto it = object.find("components"); it != object.end() && it->is_array())
    for (const auto& component : *it)
      if (component.is_object() && component.value("type", std::string()) == "Animator") return true;
  if (auto it = object.find("children"); it != object.end() && it->is_array())
    for (const auto& child : *it)
      if (HasAnimatedModel(child)) return true;
  return false;
}

}  // namespace FighterLook
