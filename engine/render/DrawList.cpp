/*
 * Builds each frame's draw items in two stages. Walk lists the colliders, shapes and joints of the
 * loaded scenes, and Update filters the colliders and shapes by their current state, then sorts
 * them into instanced items per shared mesh, single mesh items and shadow casters. Update runs
 * Walk first when the scene watch reports a change, so the filtering works on a current list.
 * Joints and the layer mask come from Walk alone and stay as they were between walks.
 */
#include "engine/render/DrawList.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ShapeRenderer.h"

namespace engine {
namespace {

// The result indexes items_, so it must stay below kSharedMeshCount. Any kind without a case, Mesh
// included, becomes a box, so Update takes mesh colliders aside before calling this.
SharedMesh MeshFor(PrimitiveKind kind) {
  switch (kind) {
    case PrimitiveKind::Sphere: return SharedMesh::Sphere;
    case PrimitiveKind::Capsule: return SharedMesh::Capsule;
    case PrimitiveKind::Cylinder: return SharedMesh::Cylinder;
    default: return SharedMesh::Box;
  }
}

}  // namespace

void DrawList::Walk() {
  colliders_.clear();
  shapes_.clear();
  joints_.clear();
  ++walks_;
  uint32_t onBodies = 0, fixed = 0;
  Engine* engine = Engine::Current();
  if (engine == nullptr) return;
  for (Scene* scene : engine->Scenes().AllScenes())
    for (GameObject* root : scene->GetRootGameObjects())
      root->VisitTree(true, [&](const GameObject& g) {
        for (const auto& c : g.Components()) {
          if (auto* collider = dynamic_cast<Collider*>(c.get())) {
            if (std::optional<PrimitiveKind> kind = render_math::ColliderKind(*collider)) {
              colliders_.push_back({collider, *kind});
              if (!collider->IsTrigger())
                (collider->AttachedRigidbody() != nullptr ? onBodies : fixed) |= 1u << (g.Layer() & 31);
            }
          } else if (auto* shape = dynamic_cast<ShapeRenderer*>(c.get())) {
            shapes_.emplace_back(shape);
          } else if (auto* joint = dynamic_cast<Joint*>(c.get())) {
            joints_.push_back({joint, g.GetComponent<Rigidbody>()});
          }
        }
        return true;
      });
  // A layer with even one fixed collider drops out, since the ground may be on it. With bodies on
  // layers 3 and 5 (0x28) and a fixed collider on 5 (0x20), 0x08 remains: layer 3 alone.
  movingOnlyLayers_ = onBodies & ~fixed;
}

void DrawList::Update(const Options& options) {
  if (scenes_.Changed()) Walk();
  for (auto& list : items_) list.clear();
  meshItems_.clear();
  casters_.clear();

  for (const Ref<ShapeRenderer>& ref : shapes_) {
    const ShapeRenderer* shape = ref.Get();
    if (shape == nullptr || !shape->IsActiveAndEnabled() || shape->Color().a <= 0.0f) continue;
    const PrimitiveDraw p = render_math::ShapePrimitive(*shape);
    items_[static_cast<size_t>(MeshFor(p.kind))].push_back({p.model, shape->Color(), p.stretch, shape->gameObject().Layer()});
  }
  for (const ColliderSource& source : colliders_) {
    const Collider* collider = source.collider.Get();
    if (collider == nullptr || !collider->IsActiveAndEnabled()) continue;
    if (collider->IsTrigger() && !options.drawTriggers) continue;
    const int layer = collider->gameObject().Layer();
    std::optional<Color> provided;
    if (options.colors != nullptr && *options.colors) provided = (*options.colors)(*collider);
    // A provided colour overrides the layer mask: a collider on a hidden layer is still drawn if
    // its provided alpha is above 0. The mask decides only when the provider gives nothing.
    if (provided ? provided->a <= 0.0f : (options.hiddenLayers & (1u << (layer & 31))) != 0) continue;
    const Color color = provided ? *provided : render_math::DefaultLayerColor(Layers::LayerToName(layer));
    const PrimitiveDraw p = render_math::ColliderPrimitive(*collider, source.kind);
    // The downcast is unchecked, so the Mesh kind must belong to MeshCollider objects alone.
    if (p.kind == PrimitiveKind::Mesh)
      meshItems_.push_back({static_cast<const MeshCollider*>(collider), p.model, color, layer});
    else
      items_[static_cast<size_t>(MeshFor(p.kind))].push_back({p.model, color, p.stretch, layer});
    if (!options.shadows || collider->IsTrigger()) continue;
    // Only the colliders that make up a body's own shape cast: one on another layer
    // than its body (a weapon held in a hand) is carried, and the thing carrying it
    // casts for both.
    const Rigidbody* body = collider->AttachedRigidbody();
    if (body != nullptr && !body->IsKinematic() && body->gameObject().Layer() == layer)
      casters_.push_back({body, collider->Bounds()});
  }
}

}  // namespace engine
