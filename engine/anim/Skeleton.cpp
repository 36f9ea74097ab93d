#include "engine/anim/Skeleton.h"

#include "engine/core/GameObject.h"

namespace engine {
namespace {

struct BoneInfo {
  std::string_view name;
  HumanBone parent;
  Vector3 offset;
};

// Proportions of a chibi: short legs (ankle 8 cm up, knee at 0.48 m, hip joint at
// 0.89 m), a compact torso and a head a fifth of the height (pivot at 1.38 m, crown
// near 1.70 m). Shoulders sit at 1.31 m; upper arm 0.23 m, forearm 0.21 m to the wrist.
constexpr BoneInfo kBones[kHumanBoneCount] = {
    {"Hips", HumanBone::Count, {0.0f, 0.95f, 0.0f}},
    {"Spine", HumanBone::Hips, {0.0f, 0.10f, 0.0f}},
    {"Chest", HumanBone::Spine, {0.0f, 0.15f, 0.0f}},
    {"Head", HumanBone::Chest, {0.0f, 0.18f, 0.0f}},
    {"LeftUpperArm", HumanBone::Chest, {-0.15f, 0.11f, 0.0f}},
    {"LeftLowerArm", HumanBone::LeftUpperArm, {-0.23f, 0.0f, 0.0f}},
    {"LeftHand", HumanBone::LeftLowerArm, {-0.21f, 0.0f, 0.0f}},
    {"RightUpperArm", HumanBone::Chest, {0.15f, 0.11f, 0.0f}},
    {"RightLowerArm", HumanBone::RightUpperArm, {0.23f, 0.0f, 0.0f}},
    {"RightHand", HumanBone::RightLowerArm, {0.21f, 0.0f, 0.0f}},
    {"LeftUpperLeg", HumanBone::Hips, {-0.10f, -0.06f, 0.0f}},
    {"LeftLowerLeg", HumanBone::LeftUpperLeg, {0.0f, -0.41f, 0.0f}},
    {"LeftFoot", HumanBone::LeftLowerLeg, {0.0f, -0.40f, 0.0f}},
    {"RightUpperLeg", HumanBone::Hips, {0.10f, -0.06f, 0.0f}},
    {"RightLowerLeg", HumanBone::RightUpperLeg, {0.0f, -0.41f, 0.0f}},
    {"RightFoot", HumanBone::RightLowerLeg, {0.0f, -0.40f, 0.0f}},
};

bool Valid(HumanBone bone) { return BoneIndex(bone) >= 0 && BoneIndex(bone) < kHumanBoneCount; }

}  // namespace

std::string_view HumanBoneName(HumanBone bone) {
  return Valid(bone) ? kBones[BoneIndex(bone)].name : std::string_view{};
}

std::optional<HumanBone> HumanBoneFromName(std::string_view name) {
  for (int i = 0; i < kHumanBoneCount; ++i)
    if (kBones[i].name == name) return static_cast<HumanBone>(i);
  return std::nullopt;
}

HumanBone HumanBoneParent(HumanBone bone) { return Valid(bone) ? kBones[BoneIndex(bone)].parent : HumanBone::Count; }

Vector3 HumanBoneRestOffset(HumanBone bone) { return Valid(bone) ? kBones[BoneIndex(bone)].offset : Vector3{}; }

Vector3 HumanBoneRestPosition(HumanBone bone) {
  Vector3 p;
  for (HumanBone b = bone; Valid(b); b = HumanBoneParent(b)) p += HumanBoneRestOffset(b);
  return p;
}

GameObject* BuildSkeleton(Transform* parent) {
  // Parents come before their children in the table, so one pass builds the tree.
  std::array<GameObject*, kHumanBoneCount> made{};
  for (int i = 0; i < kHumanBoneCount; ++i) {
    const BoneInfo& info = kBones[i];
    Transform* under = info.parent == HumanBone::Count ? parent : &made[BoneIndex(info.parent)]->transform();
    GameObject* g = GameObject::Create(std::string(info.name), under);
    g->transform().SetLocalPosition(info.offset);
    g->transform().SetLocalRotation(Quaternion::Identity());
    made[i] = g;
  }
  return made[BoneIndex(HumanBone::Hips)];
}

void Skeleton::Bind(Transform* root) {
  bones_.fill(Ref<Transform>{});
  if (root == nullptr) return;
  root->gameObject().VisitTree(true, [&](const GameObject& g) {
    if (auto bone = HumanBoneFromName(g.Name()); bone && !bones_[BoneIndex(*bone)])
      bones_[BoneIndex(*bone)] = &g.transform();
    return true;
  });
}

int Skeleton::FoundCount() const {
  int n = 0;
  for (const auto& b : bones_)
    if (b) ++n;
  return n;
}

}  // namespace engine
