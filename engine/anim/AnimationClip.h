#pragma once
// Animation clips: per-bone keyframes of local rotation (and local position, which the
// content uses for the hips only), a length, a loop flag and named events at times.
// Stored as "Animations/<name>.anim.json":
//
//   { "name": "Punch1", "length": 0.5, "loop": false,
//     "tracks": [ { "bone": "LeftUpperArm",
//                   "rotations": [[0, x, y, z, w], [0.16, x, y, z, w], ...],
//                   "positions": [[0, x, y, z], ...] } ],
//     "events": [ { "time": 0.16, "name": "left_punch" } ] }
//
// Each key is [time, value...]; times rise strictly and lie within [0, length].
// Rotations are read as given and normalised; a bone without a track keeps whatever the
// pose already holds for it. Between keys positions are interpolated linearly and
// rotations by slerp; before the first key and after the last the nearest key holds.
// A looping clip wraps its time; a clip that does not loop holds its last frame.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/Skeleton.h"
#include "engine/core/Math.h"
#include "engine/data/Json.h"

namespace engine {

// A weighted sum of bone rotations and positions, for blending clips. A bone's
// weight says how much of it has been written so far (0: nothing).
struct Pose {
  std::array<Quaternion, kHumanBoneCount> rotation{};
  std::array<Vector3, kHumanBoneCount> position{};
  std::array<float, kHumanBoneCount> rotationWeight{};
  std::array<float, kHumanBoneCount> positionWeight{};

  void Clear();
  // Adds q with weight w (q is flipped into the hemisphere of what is there, so
  // that the sum stays a blend and never cancels out).
  void AddRotation(int bone, Quaternion q, float w);
  void AddPosition(int bone, Vector3 p, float w);
  // The weighted mean of what was added; identity / zero when nothing was.
  Quaternion Rotation(int bone) const;
  Vector3 Position(int bone) const;
};

struct RotationKey {
  float time = 0;
  Quaternion value;
};

struct PositionKey {
  float time = 0;
  Vector3 value;
};

struct BoneTrack {
  HumanBone bone = HumanBone::Hips;
  std::vector<RotationKey> rotations;
  std::vector<PositionKey> positions;
};

struct ClipEvent {
  float time = 0;
  std::string name;
};

class AnimationClip {
 public:
  std::string name;
  float length = 1;
  bool loop = false;
  std::vector<BoneTrack> tracks;  // at most one per bone
  std::vector<ClipEvent> events;  // by time

  // Null, with `error` set (when given), if the text is not a well-formed clip.
  static std::shared_ptr<AnimationClip> Parse(std::string_view text, std::string* error = nullptr);
  // Null when the file cannot be read or is malformed; a malformed file is logged.
  static std::shared_ptr<AnimationClip> LoadFile(const std::filesystem::path& file);
  // The file text: one key per line, so that generated clips diff well.
  std::string ToText() const;
  // Checks a clip assembled in code (the content generator) and readies it for
  // sampling: tracks sorted by bone, keys and events checked. False, with `error`,
  // when the clip would not load back from its text.
  bool Finish(std::string* error = nullptr);

  // The time within the clip that playback time `t` (seconds, any value) shows.
  float ClipTime(float t) const;
  // Adds every track at clip time `t` (already wrapped or clamped) into `pose`.
  void Sample(float t, Pose& pose, float weight) const;
  // The track of `bone`, or null.
  const BoneTrack* Track(HumanBone bone) const;
  // A bone's rotation / position at clip time `t`; false when the clip has no such keys.
  bool SampleRotation(HumanBone bone, float t, Quaternion& out) const;
  bool SamplePosition(HumanBone bone, float t, Vector3& out) const;

 private:
  std::array<int8_t, kHumanBoneCount> trackOf_ = MakeNoTracks();
  static std::shared_ptr<AnimationClip> ParseObject(const nlohmann::ordered_json& d, std::string* error);
  static constexpr std::array<int8_t, kHumanBoneCount> MakeNoTracks() {
    std::array<int8_t, kHumanBoneCount> a{};
    a.fill(-1);
    return a;
  }
};

}  // namespace engine
