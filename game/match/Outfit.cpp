/*
 * Dresses a ragdoll fighter in headwear and bodywear built from simple shapes. LateUpdate finds
 * the puppet's head and chest muscles, looks up the parts for each item's name, and has Wear
 * attach them as children, so they follow the muscle. Part sizes and positions are proportions of
 * the muscle's collider, which lets one table fit bodies of different builds.
 */
#include "game/match/Outfit.h"

#include <algorithm>

#include "engine/data/SceneFile.h"
#include "engine/physics/Collider.h"
#include "engine/ragdoll/RagdollPuppet.h"

KA_REGISTER_COMPONENT(Outfit)

namespace {

using Shape = engine::ShapeRenderer::Shape;
using engine::Vector3;

// The muscle collider's centre and half-extents in its object's own frame.
struct Extent {
  Vector3 centre;
  Vector3 half;
};

// Tries box, capsule, then sphere, and the first one found decides. Without any of them there is
// no extent, and Wear creates nothing.
std::optional<Extent> ExtentOf(const engine::GameObject& muscle) {
  if (const auto* box = muscle.GetComponent<engine::BoxCollider>()) return Extent{box->Center(), box->Size() * 0.5f};
  if (const auto* capsule = muscle.GetComponent<engine::CapsuleCollider>()) {
    // Half the height counts the round ends, so it cannot be less than the radius: height 1 and
    // radius 0.3 give 0.5 along the axis, while height 0.4 gives 0.3, a sphere.
    const float r = capsule->Radius(), h = std::max(capsule->Height() * 0.5f, r);
    const int axis = std::clamp(capsule->Direction(), 0, 2);
    return Extent{capsule->Center(), {axis == 0 ? h : r, axis == 1 ? h : r, axis == 2 ? h : r}};
  }
  if (const auto* sphere = muscle.GetComponent<engine::SphereCollider>()) {
    const float r = sphere->Radius();
    return Extent{sphere->Center(), {r, r, r}};
  }
  return std::nullopt;
}

// Puts `parts` on `muscle` as one child object per part; returns the object holding
// them, or null when the muscle has no shape to size them by.
engine::GameObject* Wear(engine::GameObject& muscle, const char* name, const std::vector<Outfit::Part>& parts,
                         engine::Color color, int* count) {
  const std::optional<Extent> e = ExtentOf(muscle);
  // Leaves before creating any object, so an unknown item name, whose part list is empty, adds
  // nothing to the muscle.
  if (!e || parts.empty()) return nullptr;
  engine::GameObject* worn = engine::GameObject::Create(name);
  worn->SetLayer(muscle.Layer());
  worn->transform().SetParent(&muscle.transform(), false);
  for (const Outfit::Part& part : parts) {
    engine::GameObject* g = engine::GameObject::Create("Part");
    g->SetLayer(muscle.Layer());
    g->transform().SetParent(&worn->transform(), false);
    auto* shape = g->AddComponent<engine::ShapeRenderer>();
    shape->SetShape(part.shape);
    // On a chest with a half-width of 0.2, the vest's 2.12 becomes 0.424 against the body's 0.4,
    // so it stands out 0.012 on each side.
    shape->SetSize(Vector3::Scale(part.size, e->half));
    shape->SetCenter(e->centre + Vector3::Scale(part.centre, e->half));
    shape->SetColor(color);
    ++*count;
  }
  return worn;
}

}  // namespace

// Sizes are in half-extents, so 2 spans the muscle; the head's top is at y = 1.
std::vector<Outfit::Part> Outfit::HeadwearParts(const std::string& name) {
  if (name == "hat") return {{Shape::Cylinder, {1.45f, 0.95f, 1.45f}, {0, 1.3f, 0}}, {Shape::Cylinder, {2.8f, 0.08f, 2.8f}, {0, 0.85f, 0}}};
  if (name == "cowboy-hat")
    return {{Shape::Cylinder, {1.5f, 0.8f, 1.5f}, {0, 1.3f, 0}}, {Shape::Sphere, {1.45f, 0.5f, 1.45f}, {0, 1.7f, 0}},
            {Shape::Cylinder, {3.3f, 0.08f, 3.3f}, {0, 0.9f, 0}}};
  if (name == "cap") return {{Shape::Cylinder, {2.08f, 0.6f, 2.08f}, {0, 0.75f, 0}}};
  if (name == "bandana") return {{Shape::Cylinder, {2.1f, 0.45f, 2.1f}, {0, 0.4f, 0}}};
  if (name == "helmet") return {{Shape::Sphere, {2.25f, 2.1f, 2.25f}, {0, 0.12f, 0}}, {Shape::Cylinder, {0.2f, 0.5f, 0.2f}, {0, 1.2f, 0}}};
  if (name == "antenna") return {{Shape::Cylinder, {0.12f, 0.9f, 0.12f}, {0, 1.45f, 0}}, {Shape::Sphere, {0.45f, 0.45f, 0.45f}, {0, 1.95f, 0}}};
  if (name == "crown") return {{Shape::Cylinder, {1.5f, 0.5f, 1.5f}, {0, 1.15f, 0}}};
  return {};
}

std::vector<Outfit::Part> Outfit::BodywearParts(const std::string& name) {
  if (name == "vest") return {{Shape::Box, {2.12f, 1.8f, 2.16f}, {0, 0.05f, 0}}};
  if (name == "armour") return {{Shape::Box, {2.3f, 2.05f, 2.35f}, {0, 0, 0}}};
  // Centred at -0.8 and 0.4 tall, the belt covers -1 to -0.6, the bottom fifth of the muscle.
  if (name == "belt") return {{Shape::Box, {2.16f, 0.4f, 2.2f}, {0, -0.8f, 0}}};
  return {};
}

void Outfit::LateUpdate() {
  if (headwear.empty() && bodywear.empty()) return;
  // Looked up again each frame until a puppet turns up, then kept.
  if (!puppet_) puppet_ = gameObject().GetComponentInChildren<engine::RagdollPuppet>(true);
  engine::RagdollPuppet* puppet = puppet_.Get();
  if (puppet == nullptr) return;
  engine::Muscle* head = puppet->GetMuscle(engine::HumanBone::Head);
  engine::Muscle* chest = puppet->GetMuscle(engine::HumanBone::Chest);
  if (chest == nullptr) chest = puppet->GetMuscle(engine::HumanBone::Spine);
  // Tests the actual parent and not just whether the item exists, so a puppet that comes to use
  // another muscle object gets dressed again.
  auto onMuscle = [](const engine::Ref<engine::GameObject>& worn, const engine::Muscle* m) {
    const engine::GameObject* g = worn.Get();
    return g != nullptr && m != nullptr && g->transform().Parent() == &m->transform();
  };
  // When Wear returns null the reference stays empty and the next frame tries again, so a collider
  // that appears later still gets its item.
  if (head != nullptr && !headwear.empty() && !onMuscle(wornOnHead_, head))
    wornOnHead_ = Wear(head->gameObject(), "Headwear", HeadwearParts(headwear), headwearColor, &wornParts_);
  if (chest != nullptr && !bodywear.empty() && !onMuscle(wornOnChest_, chest))
    wornOnChest_ = Wear(chest->gameObject(), "Bodywear", BodywearParts(bodywear), bodywearColor, &wornParts_);
}
