#pragma once
// Animator controllers: the parameters, layers, states and transitions an Animator
// plays. Stored as "Animations/<name>.controller.json":
//
//   { "parameters": [ { "name": "Velocity", "type": "float", "default": 0 },
//                     { "name": "OnGround", "type": "bool", "default": true },
//                     { "name": "Punch1", "type": "trigger" } ],
//     "layers": [
//       { "name": "Base", "defaultState": "Locomotion",
//         "states": [
//           { "name": "Locomotion",
//             "blendTree": { "type": "2d", "x": "Direction", "y": "Velocity",
//                            "children": [ { "clip": "Animations/Idle", "position": [0, 0] }, ... ] } },
//           { "name": "Fall", "clip": "Animations/Fall", "speed": 1 } ],
//         "anyState": [ { "to": "Fall", "duration": 0.2,
//                         "conditions": [ { "parameter": "OnGround", "mode": "false" } ] } ],
//         "transitions": [ { "from": "Fall", "to": "Locomotion", "duration": 0.15,
//                            "conditions": [ { "parameter": "OnGround", "mode": "true" } ] } ] },
//       { "name": "UpperBody", "weight": 1, "mask": ["Spine", "Chest", ...], ... } ] }
//
// States play a clip, a blend tree of clips, or nothing (a state without motion
// leaves the layer's bones to the layers below). Blend trees are "1d" (children at
// "threshold"s of one parameter, linear between neighbours) or "2d" (children at
// "position"s in the plane of two parameters, gradient-band weights, the freeform
// cartesian kind); a blend tree's children play in step, at the normalised time of
// their state, which lasts the weighted mean of their lengths. A state without motion
// counts as one second long. A state's "speed" multiplies its playback rate, as does
// the float named by "speedParameter"; a rate below 0 counts as 0.
//
// Transition conditions all have to hold: "greater" / "less" than "threshold" (float
// and int), "equals" / "notEqual" (int), "true" / "false" (bool), "trigger" (trigger;
// the default mode for trigger parameters). "duration" is the cross-fade in seconds
// (default 0.1); "exitTime", when given, is the normalised time of the source state
// the transition waits for; "offset" is the normalised time the destination starts
// at. Any-state transitions take no exit time and, unless "canTransitionToSelf" is
// true, never fire toward the state the layer is already in or heading for.
//
// Layers after the first override the bones of their "mask" (default: every bone)
// with their "weight" (default 1); the first layer always has weight 1.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Skeleton.h"
#include "engine/core/Math.h"

namespace engine {

// The id of a parameter or state name (FNV-1a), as Animator::StringToHash gives it.
constexpr int AnimatorHash(std::string_view name) {
  uint32_t h = 2166136261u;
  for (char c : name) {
    h ^= static_cast<uint8_t>(c);
    h *= 16777619u;
  }
  return static_cast<int>(h);
}

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
  std::string name;
  int hash = 0;
  AnimatorParameterType type = AnimatorParameterType::Float;
  float defaultFloat = 0;
  int defaultInt = 0;
  bool defaultBool = false;
};

enum class ConditionMode { Greater, Less, Equals, NotEqual, True, False, Trigger };

struct AnimatorCondition {
  int parameter = -1;  // index into the controller's parameters
  ConditionMode mode = ConditionMode::Trigger;
  float threshold = 0;
};

struct AnimatorTransition {
  int from = -1;  // state index; -1 for an any-state transition
  int to = -1;
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 0;     // normalised
  float duration = 0.1f;  // seconds
  float offset = 0;       // normalised start time of the destination
  bool canTransitionToSelf = false;
};

enum class MotionKind { None, Clip, Blend1D, Blend2D };

struct BlendChild {
  std::string clipPath;
  std::shared_ptr<const AnimationClip> clip;  // null when the clip is missing
  float threshold = 0;                        // 1d
  Vector2 position;                           // 2d
};

struct AnimatorState {
  static constexpr int kMaxBlendChildren = 16;
  std::string name;
  int hash = 0;
  MotionKind motion = MotionKind::None;
  std::string clipPath;
  std::shared_ptr<const AnimationClip> clip;
  int parameterX = -1, parameterY = -1;  // blend parameters (float)
  std::vector<BlendChild> children;      // 1d: by threshold
  float speed = 1;
  int speedParameter = -1;       // float, or -1
  bool loop = false;             // the clip's (a blend tree's: its first child's)
  std::vector<int> transitions;  // indices into the layer's transitions, in file order
};

struct AnimatorLayer {
  std::string name;
  float weight = 1;
  std::array<bool, kHumanBoneCount> mask{};
  int defaultState = 0;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;  // from named states
  std::vector<AnimatorTransition> anyState;

  int FindState(int hash) const;
};

class AnimatorController {
 public:
  using ClipSource = std::function<std::shared_ptr<const AnimationClip>(const std::string& path)>;

  std::string name;  // where it came from, for messages
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorLayer> layers;

  // Null (and an error naming `source`) when the text is not a usable controller.
  // Clips come from `clips` (default: the resource store); a clip that cannot be had
  // is logged and its state or blend child plays nothing.
  static std::shared_ptr<AnimatorController> Parse(std::string_view text, const std::string& source,
                                                   const ClipSource& clips = {});
  static std::shared_ptr<AnimatorController> LoadFile(const std::filesystem::path& file);

  int FindParameter(int hash) const;
  // Every clip path the controller names, once each, in file order.
  std::vector<std::string> ClipPaths() const;
};

}  // namespace engine
