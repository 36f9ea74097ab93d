#pragma once
// Blob shadows: a soft dark disc on the static ground under each moving thing, fading
// and shrinking as the thing rises.
//
// The engine knows nothing of fighters or weapons, so a "thing" is what physics says
// holds together: moving bodies tied by joints are one thing (a ragdoll and the prop
// in its hand), a free body on its own is another (a weapon lying in the arena). A
// thing's shadow is an ellipse a little wider than the box around the drawn colliders
// of its bodies' own shapes (DrawList's casters), centred under it, on the ground found
// by one ray down through the box. Kinematic bodies and hidden colliders cast nothing, and
// neither does a collider carried on another layer than its body.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/camera/Matrix4x4.h"
#include "engine/core/Math.h"
#include "engine/render/DrawList.h"

namespace engine {

class Physics;

struct BlobShadow {
  Matrix4x4 model;  // the unit disc (meshes::Disc) laid on the ground
  float alpha = 0;  // in the middle of the disc; it fades to nothing at the rim
  int layer = 0;    // the layer of the thing's first body, for the cameras' masks
};

class BlobShadows {
 public:
  // How far below a thing the ground is looked for; higher up it casts nothing.
  static constexpr float kReach = 6.0f;
  // The darkness in the middle of the shadow of a thing on the ground.
  static constexpr float kAlpha = 0.4f;
  // How much wider than the thing's box the shadow is, and its least half-width.
  static constexpr float kSpread = 1.5f;
  static constexpr float kMinRadius = 0.12f;

  // This frame's shadows for the draw list's casters.
  void Place(const DrawList& list, Physics& physics);
  void Clear() { shadows_.clear(); }
  const std::vector<BlobShadow>& Shadows() const { return shadows_; }

 private:
  int Find(int i);
  // Kept between frames so that a steady scene allocates nothing.
  std::vector<std::pair<const Rigidbody*, int>> bodies_;  // sorted by address
  std::vector<int> parent_;                                // union-find over bodies_
  std::vector<Bounds> box_;                                // per thing root
  std::vector<int> firstLayer_;
  std::vector<BlobShadow> shadows_;
};

}  // namespace engine
