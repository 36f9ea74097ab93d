#pragma once
// The humanoid skeleton every fighter shares: sixteen bones, each a child GameObject
// named after its bone, nested the way the bones are. The rest layout is a T-pose of a
// 1.7 m chibi brawler (big head, hips at 0.95 m) facing +z: arms straight out along
// -x (left) and +x (right), legs straight down, every rest rotation the identity. Clip
// rotations are local rotations against this rest frame, so identity means "as in the
// T-pose".
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace engine {

class GameObject;

enum class HumanBone : int8_t {
  Hips,
  Spine,
  Chest,
  Head,
  LeftUpperArm,
  LeftLowerArm,
  LeftHand,
  RightUpperArm,
  RightLowerArm,
  RightHand,
  LeftUpperLeg,
  LeftLowerLeg,
  LeftFoot,
  RightUpperLeg,
  RightLowerLeg,
  RightFoot,
  Count
};

constexpr int kHumanBoneCount = static_cast<int>(HumanBone::Count);

constexpr int BoneIndex(HumanBone bone) { return static_cast<int>(bone); }

// "Hips", "LeftUpperArm", ...; "" for Count.
std::string_view HumanBoneName(HumanBone bone);
// The bone with this exact name, if any.
std::optional<HumanBone> HumanBoneFromName(std::string_view name);
// The bone this one hangs from; Count for the hips (the root bone).
HumanBone HumanBoneParent(HumanBone bone);
// Rest position relative to the parent bone (the hips: relative to the skeleton's
// owner, which stands on the ground at its origin).
Vector3 HumanBoneRestOffset(HumanBone bone);
// Rest position of the bone in the owner's space (identity rest rotations make this
// the sum of the offsets up the chain).
Vector3 HumanBoneRestPosition(HumanBone bone);

// Builds the bone objects in rest pose under `parent` (null: a root of the active
// scene) and returns the hips object. Templates may author the same tree instead.
GameObject* BuildSkeleton(Transform* parent);

// The bone transforms of one skeleton, found by name anywhere under a root (the root
// included), first match depth first. Held as weak references: a destroyed bone reads
// as null.
class Skeleton {
 public:
  Skeleton() = default;
  explicit Skeleton(Transform* root) { Bind(root); }

  // Looks the bones up again under `root`; null clears every bone.
  void Bind(Transform* root);
  Transform* Get(HumanBone bone) const { return bones_[BoneIndex(bone)].Get(); }
  // How many of the sixteen bones were found.
  int FoundCount() const;
  bool Complete() const { return FoundCount() == kHumanBoneCount; }

 private:
  std::array<Ref<Transform>, kHumanBoneCount> bones_{};
};

}  // namespace engine
