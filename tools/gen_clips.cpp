// gen_clips: writes the fighter's animation clips and its animator controller into
// assets/Animations/, as <name>.anim.json and Fighter.controller.json.
//
//   gen_clips [out_dir]        (default: assets/Animations)
//
// Poses are authored the way an animator blocks them: where the hips are, how the
// spine, chest and head bend, and where each wrist and ankle should be, in the
// fighter's own space (metres, +z forward, +x right, ground at y = 0). Two-bone IK
// turns wrist and ankle targets into limb rotations whose elbow and knee bends are
// pure hinge turns (left elbow about its local +y, right elbow about -y, knees about
// +x), which is what the ragdoll's hinge joints can follow. Each clip is a function of
// time, sampled at 20 keys a second (at least 12 per clip); looping clips end on
// their first key.
//
// The fighter is a chibi brawler: square stance, knees soft, fists up by the chin.
// Attack clips carry upper-body tracks only (spine, chest, head, arms and hands), so
// that on the upper-body layer they leave the legs to the locomotion below.
//
// Held weapons ride in the right hand. "AttackType" picks the held attack: 1/3 melee
// swing, 2/3 shooting, 1 throw; bare hands (0) use the two punches, and the "Attack"
// trigger with AttackType 0 plays the right cross. A spray weapon is a shooting weapon
// to the controller (the same AttackType), so it plays Shoot, whose aim is held after
// the recoil; "Spray" is that aim held steady with a slow sweep of the nozzle, a
// looping state for code that wants to hold it (Play("Spray")), and it returns to
// the guard after two sweeps.
//
// Every run writes the same bytes. The clips are checked by loading them back, and the
// controller by parsing it against them; any failure exits with status 1.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/Skeleton.h"
#include "engine/core/Math.h"
#include "engine/data/Json.h"

namespace {

using engine::AnimationClip;
using engine::BoneIndex;
using engine::HumanBone;
using engine::kHumanBoneCount;
using engine::Quaternion;
using engine::Vector3;

constexpr float kTau = 2.0f * engine::kPi;
constexpr int kLeft = 0, kRight = 1;

Vector3 Offset(HumanBone b) { return engine::HumanBoneRestOffset(b); }
Quaternion Euler(Vector3 e) { return Quaternion::Euler(e); }

// --- a pose, as blocked out ------------------------------------------------------------

struct Body {
  Vector3 hips{0, 0.92f, 0};
  Vector3 hipsEuler, spineEuler{4, 0, 0}, chestEuler{4, 0, 0}, headEuler{-7, 0, 0};
  std::array<Vector3, 2> wrist{Vector3{-0.10f, 1.40f, 0.27f}, Vector3{0.11f, 1.37f, 0.22f}};
  // Where the elbows point (fighter space); the knees point along the hips' forward.
  std::array<Vector3, 2> elbowPole{Vector3{-0.45f, -1, -0.45f}, Vector3{0.45f, -1, -0.45f}};
  std::array<Vector3, 2> handEuler{};
  std::array<Vector3, 2> ankle{Vector3{-0.13f, 0.08f, 0.04f}, Vector3{0.13f, 0.08f, -0.04f}};
  std::array<Vector3, 2> footEuler{};  // fighter space: zero is flat, toes forward
};

Body Mix(const Body& a, const Body& b, float t) {
  auto L = [t](Vector3 x, Vector3 y) { return Vector3::Lerp(x, y, t); };
  Body o;
  o.hips = L(a.hips, b.hips);
  o.hipsEuler = L(a.hipsEuler, b.hipsEuler);
  o.spineEuler = L(a.spineEuler, b.spineEuler);
  o.chestEuler = L(a.chestEuler, b.chestEuler);
  o.headEuler = L(a.headEuler, b.headEuler);
  for (int s = 0; s < 2; ++s) {
    o.wrist[s] = L(a.wrist[s], b.wrist[s]);
    o.elbowPole[s] = L(a.elbowPole[s], b.elbowPole[s]);
    o.handEuler[s] = L(a.handEuler[s], b.handEuler[s]);
    o.ankle[s] = L(a.ankle[s], b.ankle[s]);
    o.footEuler[s] = L(a.footEuler[s], b.footEuler[s]);
  }
  return o;
}

float Smooth(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Key poses at times, eased between.
struct Timeline {
  std::vector<std::pair<float, Body>> keys;
  Body At(float t) const {
    if (t <= keys.front().first) return keys.front().second;
    for (size_t i = 0; i + 1 < keys.size(); ++i)
      if (t <= keys[i + 1].first)
        return Mix(keys[i].second, keys[i + 1].second,
                   Smooth((t - keys[i].first) / (keys[i + 1].first - keys[i].first)));
    return keys.back().second;
  }
};

// --- solving a pose into local rotations -----------------------------------------------

// The rotation taking the orthonormal pair (r, h) onto the orthonormal pair (u, a).
Quaternion FrameRotation(Vector3 r, Vector3 h, Vector3 u, Vector3 a) {
  Vector3 rh = Vector3::Cross(r, h), ua = Vector3::Cross(u, a);
  auto map = [&](Vector3 v) { return u * Vector3::Dot(v, r) + a * Vector3::Dot(v, h) + ua * Vector3::Dot(v, rh); };
  return Quaternion::LookRotation(map(Vector3::Forward()), map(Vector3::Up()));
}

struct Solved {
  std::array<Quaternion, kHumanBoneCount> local{};
  Vector3 hips;
};

// Two bones from `root` toward `target`, the middle joint pushed out toward `pole`.
// Writes the upper and lower local rotations, given the parent's rotation in fighter
// space, and returns the lower bone's rotation in fighter space.
void SolveLimb(Quaternion parentRot, Vector3 root, Vector3 target, Vector3 pole, HumanBone upper, HumanBone lower,
               HumanBone end, Vector3 hinge, Solved& out, Quaternion& lowerRot) {
  const float l1 = Offset(lower).Magnitude(), l2 = Offset(end).Magnitude();
  const Vector3 rest = Offset(lower).Normalized();
  Vector3 toTarget = target - root;
  float d = std::clamp(toTarget.Magnitude(), std::fabs(l1 - l2) + 1e-3f, l1 + l2 - 1e-4f);
  Vector3 dir = toTarget.Normalized();
  Vector3 side = (pole - dir * Vector3::Dot(pole, dir)).Normalized();
  if (side.SqrMagnitude() < 0.5f) side = Vector3::Cross(dir, Vector3::Right()).Normalized();
  float cosA = std::clamp((l1 * l1 + d * d - l2 * l2) / (2 * l1 * d), -1.0f, 1.0f);
  float sinA = std::sqrt(1 - cosA * cosA);
  Vector3 elbow = root + dir * (l1 * cosA) + side * (l1 * sinA);
  Vector3 wrist = root + dir * d;
  Vector3 u = (elbow - root).Normalized();
  Vector3 l = (wrist - elbow).Normalized();
  // The bend turns u into l about a = u x l; with the limb straight, the pole decides.
  Vector3 a = Vector3::Cross(u, l);
  a = a.SqrMagnitude() > 1e-8f ? a.Normalized() : Vector3::Cross(side, u).Normalized();
  float bend = std::acos(std::clamp(Vector3::Dot(u, l), -1.0f, 1.0f)) * engine::kRad2Deg;
  Quaternion upperRot = FrameRotation(rest, hinge, u, a);
  out.local[BoneIndex(upper)] = (parentRot.Inverse() * upperRot).Normalized();
  Quaternion lowerLocal = Quaternion::AngleAxis(bend, hinge);
  out.local[BoneIndex(lower)] = lowerLocal;
  lowerRot = (upperRot * lowerLocal).Normalized();
}

Solved Solve(const Body& b) {
  Solved s;
  s.hips = b.hips;
  Quaternion hips = Euler(b.hipsEuler);
  Quaternion spine = (hips * Euler(b.spineEuler)).Normalized();
  Quaternion chest = (spine * Euler(b.chestEuler)).Normalized();
  Vector3 spinePos = b.hips + hips * Offset(HumanBone::Spine);
  Vector3 chestPos = spinePos + spine * Offset(HumanBone::Chest);
  s.local[BoneIndex(HumanBone::Hips)] = hips;
  s.local[BoneIndex(HumanBone::Spine)] = Euler(b.spineEuler);
  s.local[BoneIndex(HumanBone::Chest)] = Euler(b.chestEuler);
  s.local[BoneIndex(HumanBone::Head)] = Euler(b.headEuler);

  const HumanBone arm[2][3] = {{HumanBone::LeftUpperArm, HumanBone::LeftLowerArm, HumanBone::LeftHand},
                               {HumanBone::RightUpperArm, HumanBone::RightLowerArm, HumanBone::RightHand}};
  const HumanBone leg[2][3] = {{HumanBone::LeftUpperLeg, HumanBone::LeftLowerLeg, HumanBone::LeftFoot},
                               {HumanBone::RightUpperLeg, HumanBone::RightLowerLeg, HumanBone::RightFoot}};
  const Vector3 elbowHinge[2] = {Vector3::Up(), -Vector3::Up()};
  for (int side = 0; side < 2; ++side) {
    Quaternion forearm;
    Vector3 shoulder = chestPos + chest * Offset(arm[side][0]);
    SolveLimb(chest, shoulder, b.wrist[side], b.elbowPole[side], arm[side][0], arm[side][1], arm[side][2],
              elbowHinge[side], s, forearm);
    s.local[BoneIndex(arm[side][2])] = Euler(b.handEuler[side]);

    Quaternion shin;
    Vector3 hip = b.hips + hips * Offset(leg[side][0]);
    SolveLimb(hips, hip, b.ankle[side], hips * Vector3::Forward(), leg[side][0], leg[side][1], leg[side][2],
              Vector3::Right(), s, shin);
    s.local[BoneIndex(leg[side][2])] = (shin.Inverse() * Euler(b.footEuler[side])).Normalized();
  }
  return s;
}

// --- clips -----------------------------------------------------------------------------

constexpr HumanBone kUpperBody[] = {HumanBone::Spine,         HumanBone::Chest,         HumanBone::Head,
                                    HumanBone::LeftUpperArm,  HumanBone::LeftLowerArm,  HumanBone::LeftHand,
                                    HumanBone::RightUpperArm, HumanBone::RightLowerArm, HumanBone::RightHand};

struct ClipRecipe {
  std::string name;
  float length;
  bool loop;
  bool upperBodyOnly;
  std::function<Body(float t)> pose;
  std::vector<engine::ClipEvent> events;
  const Timeline* timeline = nullptr;  // the blocked poses, when the clip has them
};

AnimationClip Bake(const ClipRecipe& recipe) {
  AnimationClip clip;
  clip.name = recipe.name;
  clip.length = recipe.length;
  clip.loop = recipe.loop;
  clip.events = recipe.events;
  // An even grid of keys, plus the timeline's own key times so that every blocked
  // pose (the jab's full reach, say) is keyed exactly; grid keys crowding one are dropped.
  const int intervals = std::max(12, static_cast<int>(std::ceil(recipe.length * 20.0f)));
  std::vector<float> times;
  for (int k = 0; k <= intervals; ++k)
    times.push_back(recipe.length * static_cast<float>(k) / static_cast<float>(intervals));
  if (recipe.timeline != nullptr) {
    const float crowd = 0.3f * recipe.length / static_cast<float>(intervals);
    for (const auto& [t, body] : recipe.timeline->keys)
      std::erase_if(times, [&](float g) { return std::fabs(g - t) < crowd && g != 0 && g != recipe.length; });
    for (const auto& [t, body] : recipe.timeline->keys)
      if (std::find(times.begin(), times.end(), t) == times.end()) times.push_back(t);
    std::sort(times.begin(), times.end());
  }
  std::vector<Solved> frames;
  for (size_t k = 0; k < times.size(); ++k) {
    // A loop closes on its own first frame exactly.
    float t = recipe.loop && k + 1 == times.size() ? 0.0f : times[k];
    frames.push_back(Solve(recipe.pose(t)));
  }
  std::vector<HumanBone> bones;
  if (recipe.upperBodyOnly) {
    bones.assign(std::begin(kUpperBody), std::end(kUpperBody));
  } else {
    for (int b = 0; b < kHumanBoneCount; ++b) bones.push_back(static_cast<HumanBone>(b));
  }
  for (HumanBone bone : bones) {
    engine::BoneTrack track;
    track.bone = bone;
    Quaternion prev;
    for (size_t k = 0; k < times.size(); ++k) {
      float t = times[k];
      Quaternion q = frames[k].local[BoneIndex(bone)];
      // Neighbouring keys in one hemisphere, so that the file reads smoothly.
      if (k > 0 && q.x * prev.x + q.y * prev.y + q.z * prev.z + q.w * prev.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
      prev = q;
      track.rotations.push_back({t, q});
      if (bone == HumanBone::Hips) track.positions.push_back({t, frames[k].hips});
    }
    clip.tracks.push_back(std::move(track));
  }
  return clip;
}

// The guard: square stance, knees soft, fists up by the chin, elbows in.
Body Guard() { return Body{}; }

Body Idle(float t) {
  // A slow breath every two seconds: the chest lifts, the hips settle, the fists ride along.
  float breath = 0.5f - 0.5f * std::cos(kTau * t / 2.0f);
  Body b = Guard();
  b.chestEuler.x = 4 - 2.5f * breath;
  b.headEuler.x = -7 + 1.5f * breath;
  b.hips.y = 0.92f - 0.008f * breath;
  for (int s = 0; s < 2; ++s) b.wrist[s].y += 0.006f * breath;
  return b;
}

// Where a foot is along its stepping line at phase p of its own cycle, relative to
// the hips: it lands `amplitude` ahead, runs back at an even speed while it carries
// the body (the first half), then swings forward again.
float StanceOffset(float p, float amplitude) {
  if (p < 0.5f) return amplitude * (1 - 4 * p);
  return -amplitude + 2 * amplitude * Smooth((p - 0.5f) * 2);
}
float Lift(float p, float height) { return p < 0.5f ? 0.0f : height * std::sin(engine::kPi * (p - 0.5f) * 2); }

Body Walk(float p, bool sideways) {
  Body b = Guard();
  float bob = -std::cos(2 * kTau * p);  // lowest as a foot lands, highest over the stance foot
  b.hips.y = 0.895f + 0.014f * bob;
  for (int s = 0; s < 2; ++s) {
    float ps = std::fmod(p + (s == kLeft ? 0.0f : 0.5f), 1.0f);
    float sign = s == kLeft ? -1.0f : 1.0f;
    if (sideways) {
      // Stepping to the left: the left foot leads out, the stance foot runs toward +x.
      b.ankle[s] = {sign * 0.13f - StanceOffset(ps, 0.10f), 0.08f + Lift(ps, 0.07f), 0.0f};
    } else {
      b.ankle[s] = {sign * 0.11f, 0.08f + Lift(ps, 0.09f), StanceOffset(ps, 0.22f)};
      b.footEuler[s] = {ps < 0.5f ? 0.0f : -12 * std::sin(engine::kPi * (ps - 0.5f) * 2), 0, 0};
    }
    b.wrist[s].y += b.hips.y - 0.92f;
  }
  float swing = std::cos(kTau * p);  // +1 with the left foot out in front
  if (sideways) {
    b.hipsEuler.z = 3 * swing;
    b.chestEuler.z = -4 * swing;
  } else {
    b.hipsEuler.y = 7 * swing;
    b.chestEuler.y = -11 * swing;
    b.spineEuler.x = 7;
  }
  return b;
}

Body WalkForward(float t) { return Walk(std::fmod(t / 0.5f, 1.0f), false); }
Body WalkBackward(float t) { return Walk(std::fmod(1.0f - std::fmod(t / 0.5f, 1.0f), 1.0f), false); }
Body WalkLeft(float t) { return Walk(std::fmod(t / 0.5f, 1.0f), true); }
Body WalkRight(float t) { return Walk(std::fmod(1.0f - std::fmod(t / 0.5f, 1.0f), 1.0f), true); }

// Left jab: snaps out along the centre line, the left shoulder turning in behind it.
const Timeline& JabTimeline() {
  static const Timeline tl = [] {
    Body guard = Guard();
    Body chamber = guard;
    chamber.chestEuler.y = 6;
    chamber.wrist[kLeft] = {-0.10f, 1.37f, 0.22f};
    Body reach = guard;
    reach.spineEuler = {8, 10, 0};
    reach.chestEuler = {4, 18, 0};
    reach.headEuler = {-8, -24, 0};
    reach.wrist[kLeft] = {-0.02f, 1.37f, 0.70f};
    reach.elbowPole[kLeft] = {-1, -0.6f, 0};
    reach.wrist[kRight] = {0.08f, 1.41f, 0.20f};
    Body back = Mix(reach, guard, 0.55f);
    return Timeline{{{0.0f, guard}, {0.06f, chamber}, {0.16f, reach}, {0.26f, back}, {0.40f, guard}, {0.5f, guard}}};
  }();
  return tl;
}

// Right cross: the rear hand drives through with the whole trunk turning into it.
const Timeline& CrossTimeline() {
  static const Timeline tl = [] {
    Body guard = Guard();
    Body load = guard;
    load.chestEuler.y = 10;
    load.wrist[kRight] = {0.13f, 1.35f, 0.16f};
    Body reach = guard;
    reach.spineEuler = {10, -15, 0};
    reach.chestEuler = {6, -24, 0};
    reach.headEuler = {-10, 34, 0};
    reach.wrist[kRight] = {0.02f, 1.37f, 0.72f};
    reach.elbowPole[kRight] = {1, -0.6f, 0};
    reach.wrist[kLeft] = {-0.07f, 1.41f, 0.21f};
    Body back = Mix(reach, guard, 0.5f);
    return Timeline{{{0.0f, guard}, {0.08f, load}, {0.20f, reach}, {0.32f, back}, {0.48f, guard}, {0.6f, guard}}};
  }();
  return tl;
}

// Overhead swing of a club in the right hand: up over the shoulder, down across the body.
const Timeline& SwingTimeline() {
  static const Timeline tl = [] {
    Body guard = Guard();
    Body wind = guard;
    wind.spineEuler = {-4, 12, 0};
    wind.chestEuler = {-4, 16, 0};
    wind.headEuler = {-4, -20, 0};
    wind.wrist[kRight] = {0.24f, 1.76f, -0.12f};
    wind.elbowPole[kRight] = {1, 0.2f, -0.4f};
    wind.wrist[kLeft] = {-0.12f, 1.40f, 0.32f};
    Body strike = guard;
    strike.spineEuler = {16, -16, 0};
    strike.chestEuler = {8, -18, 0};
    strike.headEuler = {-12, 26, 0};
    strike.wrist[kRight] = {-0.06f, 1.12f, 0.46f};
    strike.elbowPole[kRight] = {1, -0.3f, 0};
    strike.wrist[kLeft] = {-0.16f, 1.30f, 0.22f};
    Body follow = strike;
    follow.chestEuler = {10, -24, 0};
    follow.wrist[kRight] = {-0.24f, 0.98f, 0.24f};
    return Timeline{{{0.0f, guard}, {0.22f, wind}, {0.36f, strike}, {0.48f, follow}, {0.7f, guard}}};
  }();
  return tl;
}

// Aiming a pistol: right arm straight out at shoulder height, left fist tucked low.
Body Aim() {
  Body b = Guard();
  b.spineEuler = {3, -6, 0};
  b.chestEuler = {2, -8, 0};
  b.headEuler = {-5, 14, 0};
  b.wrist[kRight] = {0.10f, 1.32f, 0.62f};
  b.elbowPole[kRight] = {1, -1, 0};
  b.wrist[kLeft] = {-0.12f, 1.28f, 0.22f};
  return b;
}

const Timeline& ShootTimeline() {
  static const Timeline tl = [] {
    Body guard = Guard();
    Body aim = Aim();
    Body kick = aim;
    kick.wrist[kRight] = {0.12f, 1.42f, 0.50f};
    kick.chestEuler.x = -3;
    kick.headEuler.x = -2;
    return Timeline{{{0.0f, guard}, {0.06f, aim}, {0.10f, kick}, {0.22f, aim}, {0.5f, aim}}};
  }();
  return tl;
}

Body Spray(float t) {
  // The aim held with both hands, the nozzle sweeping slowly across the target.
  Body b = Aim();
  float sweep = std::sin(kTau * t);
  b.chestEuler.y = -8 + 6 * sweep;
  b.wrist[kRight].x += 0.06f * sweep;
  b.wrist[kLeft] = b.wrist[kRight] + Vector3{-0.08f, -0.06f, -0.16f};
  b.elbowPole[kLeft] = {-1, -1, 0};
  return b;
}

// Throw: right hand back behind the head, left arm pointing at the target, then
// release high in front and follow through down across the body.
const Timeline& ThrowTimeline() {
  static const Timeline tl = [] {
    Body guard = Guard();
    Body cock = guard;
    cock.spineEuler = {-6, 14, 0};
    cock.chestEuler = {-4, 18, 0};
    cock.headEuler = {-6, -26, 0};
    cock.wrist[kRight] = {0.20f, 1.70f, -0.24f};
    cock.elbowPole[kRight] = {1, 0.3f, -0.2f};
    cock.wrist[kLeft] = {-0.14f, 1.45f, 0.46f};
    cock.elbowPole[kLeft] = {-1, -0.5f, 0};
    Body release = guard;
    release.spineEuler = {10, -14, 0};
    release.chestEuler = {6, -16, 0};
    release.headEuler = {-10, 24, 0};
    release.wrist[kRight] = {0.06f, 1.56f, 0.56f};
    release.elbowPole[kRight] = {1, -0.5f, 0};
    release.wrist[kLeft] = {-0.20f, 1.25f, 0.10f};
    Body follow = release;
    follow.spineEuler = {18, -18, 0};
    follow.wrist[kRight] = {-0.16f, 1.08f, 0.34f};
    return Timeline{{{0.0f, guard}, {0.30f, cock}, {0.42f, release}, {0.56f, follow}, {0.8f, guard}}};
  }();
  return tl;
}

Body Victory(float t) {
  // Both fists up, pumping in turn, a bounce in the knees and the chin up.
  float s = std::sin(kTau * t);
  Body b = Guard();
  b.hips.y = 0.90f + 0.035f * std::fabs(std::sin(kTau * t));
  b.spineEuler = {-3, 0, 0};
  b.chestEuler = {-5, 0, 0};
  b.headEuler = {-16, 0, 0};
  b.wrist[kLeft] = {-0.24f, 1.84f + 0.09f * s, 0.06f};
  b.wrist[kRight] = {0.24f, 1.84f - 0.09f * s, 0.06f};
  b.elbowPole[kLeft] = {-1, 0, -0.2f};
  b.elbowPole[kRight] = {1, 0, -0.2f};
  b.ankle[kLeft] = {-0.14f, 0.08f, 0.02f};
  b.ankle[kRight] = {0.14f, 0.08f, -0.02f};
  return b;
}

Body Fall(float t) {
  // Windmilling arms, knees pulled up and pedalling, leaning back.
  float a = kTau * t / 0.8f;
  Body b = Guard();
  b.hips.y = 0.95f;
  b.hipsEuler = {-10, 0, 0};
  b.spineEuler = {-4, 0, 0};
  b.chestEuler = {-2, 0, 0};
  b.headEuler = {-10, 0, 0};
  b.wrist[kLeft] = {-0.46f, 1.55f + 0.12f * std::sin(a), 0.08f + 0.14f * std::cos(a)};
  b.wrist[kRight] = {0.46f, 1.55f - 0.12f * std::sin(a), 0.08f - 0.14f * std::cos(a)};
  b.elbowPole[kLeft] = {-0.3f, -1, -0.3f};
  b.elbowPole[kRight] = {0.3f, -1, -0.3f};
  b.ankle[kLeft] = {-0.14f, 0.40f + 0.07f * std::sin(a), 0.14f + 0.06f * std::cos(a)};
  b.ankle[kRight] = {0.14f, 0.40f - 0.07f * std::sin(a), 0.14f - 0.06f * std::cos(a)};
  b.footEuler[kLeft] = b.footEuler[kRight] = {-20, 0, 0};
  return b;
}

// Getting up from lying face down: push up, knees under, crouch, stand.
const Timeline& GetUpFrontTimeline() {
  static const Timeline tl = [] {
    Body prone;
    prone.hips = {0, 0.14f, 0};
    prone.hipsEuler = {86, 0, 0};
    prone.spineEuler = {0, 0, 0};
    prone.chestEuler = {0, 0, 0};
    prone.headEuler = {-30, 0, 0};
    prone.wrist = {Vector3{-0.27f, 0.05f, 0.36f}, Vector3{0.27f, 0.05f, 0.36f}};
    prone.elbowPole = {Vector3{-0.4f, 1, -0.4f}, Vector3{0.4f, 1, -0.4f}};
    prone.ankle = {Vector3{-0.12f, 0.06f, -0.80f}, Vector3{0.12f, 0.06f, -0.80f}};
    prone.footEuler = {Vector3{80, 0, 0}, Vector3{80, 0, 0}};
    Body push = prone;
    push.hips = {0, 0.32f, -0.06f};
    push.hipsEuler = {68, 0, 0};
    push.headEuler = {-24, 0, 0};
    push.wrist = {Vector3{-0.25f, 0.05f, 0.40f}, Vector3{0.25f, 0.05f, 0.40f}};
    push.ankle = {Vector3{-0.12f, 0.06f, -0.66f}, Vector3{0.12f, 0.06f, -0.66f}};
    push.footEuler = {Vector3{70, 0, 0}, Vector3{70, 0, 0}};
    Body kneel = push;
    kneel.hips = {0, 0.46f, -0.15f};
    kneel.hipsEuler = {36, 0, 0};
    kneel.spineEuler = {8, 0, 0};
    kneel.chestEuler = {8, 0, 0};
    kneel.headEuler = {-28, 0, 0};
    kneel.wrist = {Vector3{-0.20f, 0.05f, 0.34f}, Vector3{0.20f, 0.05f, 0.34f}};
    kneel.ankle = {Vector3{-0.13f, 0.06f, -0.46f}, Vector3{0.13f, 0.06f, -0.46f}};
    kneel.footEuler = {Vector3{60, 0, 0}, Vector3{60, 0, 0}};
    Body crouch = Guard();
    crouch.hips = {0, 0.60f, -0.05f};
    crouch.hipsEuler = {26, 0, 0};
    crouch.spineEuler = {8, 0, 0};
    crouch.chestEuler = {6, 0, 0};
    crouch.headEuler = {-26, 0, 0};
    crouch.wrist = {Vector3{-0.18f, 0.56f, 0.26f}, Vector3{0.18f, 0.56f, 0.26f}};
    crouch.ankle = {Vector3{-0.14f, 0.08f, 0.10f}, Vector3{0.14f, 0.08f, -0.14f}};
    Body rise = Guard();
    rise.hips = {0, 0.85f, 0};
    rise.hipsEuler = {8, 0, 0};
    rise.headEuler = {-10, 0, 0};
    rise.wrist = {Vector3{-0.14f, 1.20f, 0.22f}, Vector3{0.14f, 1.18f, 0.20f}};
    return Timeline{{{0.0f, prone}, {0.35f, push}, {0.75f, kneel}, {1.1f, crouch}, {1.4f, rise}, {1.6f, Guard()}}};
  }();
  return tl;
}

// Getting up from lying on the back: sit up on the hands, tuck, rock onto the feet, stand.
const Timeline& GetUpBackTimeline() {
  static const Timeline tl = [] {
    Body supine;
    supine.hips = {0, 0.14f, 0};
    supine.hipsEuler = {-86, 0, 0};
    supine.spineEuler = {0, 0, 0};
    supine.chestEuler = {0, 0, 0};
    supine.headEuler = {12, 0, 0};
    supine.wrist = {Vector3{-0.36f, 0.05f, -0.20f}, Vector3{0.36f, 0.05f, -0.20f}};
    supine.elbowPole = {Vector3{-1, 0.3f, 0}, Vector3{1, 0.3f, 0}};
    supine.ankle = {Vector3{-0.12f, 0.08f, 0.80f}, Vector3{0.12f, 0.08f, 0.80f}};
    supine.footEuler = {Vector3{-80, 0, 0}, Vector3{-80, 0, 0}};
    Body sit = supine;
    sit.hipsEuler = {-42, 0, 0};
    sit.spineEuler = {14, 0, 0};
    sit.chestEuler = {12, 0, 0};
    sit.headEuler = {8, 0, 0};
    sit.wrist = {Vector3{-0.30f, 0.05f, -0.26f}, Vector3{0.30f, 0.05f, -0.26f}};
    sit.elbowPole = {Vector3{-0.5f, 0, -1}, Vector3{0.5f, 0, -1}};
    sit.ankle = {Vector3{-0.12f, 0.07f, 0.56f}, Vector3{0.12f, 0.07f, 0.56f}};
    sit.footEuler = {Vector3{-40, 0, 0}, Vector3{-40, 0, 0}};
    Body tuck = sit;
    tuck.hips = {0, 0.18f, -0.05f};
    tuck.hipsEuler = {-6, 0, 0};
    tuck.spineEuler = {20, 0, 0};
    tuck.chestEuler = {14, 0, 0};
    tuck.headEuler = {-4, 0, 0};
    tuck.wrist = {Vector3{-0.28f, 0.05f, -0.16f}, Vector3{0.28f, 0.05f, -0.16f}};
    tuck.ankle = {Vector3{-0.14f, 0.07f, 0.26f}, Vector3{0.14f, 0.07f, 0.26f}};
    tuck.footEuler = {Vector3{-10, 0, 0}, Vector3{-10, 0, 0}};
    Body squat = Guard();
    squat.hips = {0, 0.50f, 0.05f};
    squat.hipsEuler = {30, 0, 0};
    squat.spineEuler = {10, 0, 0};
    squat.chestEuler = {6, 0, 0};
    squat.headEuler = {-30, 0, 0};
    squat.wrist = {Vector3{-0.20f, 0.92f, 0.46f}, Vector3{0.20f, 0.92f, 0.46f}};
    squat.ankle = {Vector3{-0.14f, 0.08f, 0.15f}, Vector3{0.14f, 0.08f, 0.15f}};
    Body rise = Guard();
    rise.hips = {0, 0.82f, 0.02f};
    rise.hipsEuler = {10, 0, 0};
    rise.headEuler = {-12, 0, 0};
    rise.wrist = {Vector3{-0.14f, 1.22f, 0.26f}, Vector3{0.14f, 1.20f, 0.24f}};
    rise.ankle = {Vector3{-0.13f, 0.08f, 0.02f}, Vector3{0.13f, 0.08f, 0.02f}};
    return Timeline{{{0.0f, supine}, {0.4f, sit}, {0.8f, tuck}, {1.2f, squat}, {1.55f, rise}, {1.8f, Guard()}}};
  }();
  return tl;
}

std::vector<ClipRecipe> Clips() {
  auto blocked = [](const char* name, float length, const Timeline& tl, std::vector<engine::ClipEvent> events,
                    bool upperBodyOnly) {
    return ClipRecipe{name, length, false, upperBodyOnly, [&tl](float t) { return tl.At(t); }, std::move(events), &tl};
  };
  return {
      {"Idle", 2.0f, true, false, Idle, {}},
      {"WalkForward", 0.5f, true, false, WalkForward, {}},
      {"WalkBackward", 0.5f, true, false, WalkBackward, {}},
      {"WalkLeft", 0.5f, true, false, WalkLeft, {}},
      {"WalkRight", 0.5f, true, false, WalkRight, {}},
      // The events sit on the frame of full reach, where the fist is at its furthest.
      blocked("Punch1", 0.5f, JabTimeline(), {{0.16f, "left_punch"}}, true),
      blocked("Punch2", 0.6f, CrossTimeline(), {{0.20f, "right_punch"}}, true),
      blocked("Swing", 0.7f, SwingTimeline(), {}, true),
      blocked("Shoot", 0.5f, ShootTimeline(), {}, true),
      {"Spray", 1.0f, true, true, Spray, {}},
      blocked("Throw", 0.8f, ThrowTimeline(), {}, true),
      {"Victory", 1.0f, true, false, Victory, {}},
      {"Fall", 0.8f, true, false, Fall, {}},
      blocked("GetUpFront", 1.6f, GetUpFrontTimeline(), {}, false),
      blocked("GetUpBack", 1.8f, GetUpBackTimeline(), {}, false),
  };
}

// --- the controller --------------------------------------------------------------------

using engine::Json::Value;

Value Param(const char* name, const char* type, Value def = nullptr) {
  Value p = {{"name", name}, {"type", type}};
  if (!def.is_null()) p["default"] = def;
  return p;
}

Value Cond(const char* parameter, const char* mode, Value threshold = nullptr) {
  Value c = {{"parameter", parameter}, {"mode", mode}};
  if (!threshold.is_null()) c["threshold"] = threshold;
  return c;
}

Value Trans(const char* from, const char* to, float duration, Value conditions, Value exitTime = nullptr) {
  Value t = Value::object();
  if (from != nullptr) t["from"] = from;
  t["to"] = to;
  t["duration"] = engine::Json::ToValue(duration);
  if (!exitTime.is_null()) t["exitTime"] = exitTime;
  t["conditions"] = conditions.is_null() ? Value::array() : conditions;
  return t;
}

Value ClipState(const char* name) { return {{"name", name}, {"clip", std::string("Animations/") + name}}; }

Value F(float v) { return engine::Json::ToValue(v); }

Value Controller() {
  Value c = Value::object();
  c["parameters"] = Value::array({
      Param("Velocity", "float", 0),
      Param("Direction", "float", 0),
      Param("AttackType", "float", 0),
      Param("Jump", "float", 0),
      Param("OnGround", "bool", true),
      Param("Crouch", "bool", false),
      Param("Victory", "bool", false),
      Param("Punch1", "trigger"),
      Param("Punch2", "trigger"),
      Param("Attack", "trigger"),
  });

  // Locomotion: Direction runs -1..1 around the compass (0 ahead, +0.5 to the right,
  // ±1 behind), Velocity 0..1 from standing to a full walk. Idle spans the bottom row.
  Value children = Value::array();
  const char* walks[] = {"WalkBackward", "WalkLeft", "WalkForward", "WalkRight", "WalkBackward"};
  for (int i = 0; i < 5; ++i) {
    float x = -1.0f + 0.5f * static_cast<float>(i);
    children.push_back({{"clip", "Animations/Idle"}, {"position", {F(x), 0}}});
    children.push_back({{"clip", std::string("Animations/") + walks[i]}, {"position", {F(x), 1}}});
  }
  Value locomotion = {{"name", "Locomotion"},
                      {"blendTree", {{"type", "2d"}, {"x", "Direction"}, {"y", "Velocity"}, {"children", children}}}};

  Value base = Value::object();
  base["name"] = "Base";
  base["defaultState"] = "Locomotion";
  base["states"] = Value::array(
      {locomotion, ClipState("Fall"), ClipState("Victory"), ClipState("GetUpFront"), ClipState("GetUpBack")});
  // Victory wins over falling, and falling waits while the victory holds, so the two
  // never hand the layer back and forth.
  base["anyState"] = Value::array({
      Trans(nullptr, "Victory", 0.3f, Value::array({Cond("Victory", "true")})),
      Trans(nullptr, "Fall", 0.2f, Value::array({Cond("OnGround", "false"), Cond("Victory", "false")})),
  });
  base["transitions"] = Value::array({
      Trans("Fall", "Locomotion", 0.15f, Value::array({Cond("OnGround", "true")})),
      Trans("Victory", "Locomotion", 0.3f, Value::array({Cond("Victory", "false")})),
      Trans("GetUpFront", "Locomotion", 0.2f, nullptr, F(0.92f)),
      Trans("GetUpBack", "Locomotion", 0.2f, nullptr, F(0.92f)),
  });

  Value upper = Value::object();
  upper["name"] = "UpperBody";
  upper["weight"] = 1;
  Value mask = Value::array();
  for (HumanBone b : kUpperBody) mask.push_back(std::string(engine::HumanBoneName(b)));
  upper["mask"] = mask;
  upper["defaultState"] = "Empty";
  upper["states"] = Value::array({Value{{"name", "Empty"}}, ClipState("Punch1"), ClipState("Punch2"),
                                  ClipState("Swing"), ClipState("Shoot"), ClipState("Spray"), ClipState("Throw")});
  auto attack = [](const char* to, float low, float high, float duration, const char* from = "Empty",
                   Value exitTime = nullptr) {
    Value conds = Value::array({Cond("Attack", "trigger")});
    if (low > -1) conds.push_back(Cond("AttackType", "greater", F(low)));
    if (high < 2) conds.push_back(Cond("AttackType", "less", F(high)));
    return Trans(from, to, duration, conds, exitTime);
  };
  // AttackType is n/3: the bands split halfway between the weapon kinds.
  upper["transitions"] = Value::array({
      Trans("Empty", "Punch1", 0.05f, Value::array({Cond("Punch1", "trigger")})),
      Trans("Empty", "Punch2", 0.05f, Value::array({Cond("Punch2", "trigger")})),
      attack("Punch2", -2, 1.0f / 6, 0.05f),
      attack("Swing", 1.0f / 6, 0.5f, 0.08f),
      attack("Shoot", 0.5f, 5.0f / 6, 0.05f),
      attack("Throw", 5.0f / 6, 3, 0.08f),
      // A punch asked for after the first one has landed follows on as a combination.
      Trans("Punch1", "Punch2", 0.06f, Value::array({Cond("Punch2", "trigger")}), F(0.55f)),
      Trans("Punch2", "Punch1", 0.06f, Value::array({Cond("Punch1", "trigger")}), F(0.55f)),
      attack("Shoot", 0.5f, 5.0f / 6, 0.04f, "Shoot", F(0.3f)),
      Trans("Punch1", "Empty", 0.12f, nullptr, F(0.85f)),
      Trans("Punch2", "Empty", 0.12f, nullptr, F(0.85f)),
      Trans("Swing", "Empty", 0.1f, nullptr, F(0.9f)),
      Trans("Shoot", "Empty", 0.2f, nullptr, F(0.85f)),
      Trans("Spray", "Empty", 0.2f, nullptr, F(2.0f)),
      Trans("Throw", "Empty", 0.12f, nullptr, F(0.9f)),
  });
  c["layers"] = Value::array({base, upper});
  return c;
}

bool Write(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) {
    std::fprintf(stderr, "gen_clips: cannot write %s\n", file.string().c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path dir = argc > 1 ? argv[1] : "assets/Animations";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);

  std::map<std::string, std::shared_ptr<const AnimationClip>> loaded;
  for (const ClipRecipe& recipe : Clips()) {
    AnimationClip clip = Bake(recipe);
    std::string why;
    if (!clip.Finish(&why)) {
      std::fprintf(stderr, "gen_clips: %s: %s\n", recipe.name.c_str(), why.c_str());
      return 1;
    }
    std::string text = clip.ToText();
    auto back = AnimationClip::Parse(text, &why);
    if (!back) {
      std::fprintf(stderr, "gen_clips: %s does not load back: %s\n", recipe.name.c_str(), why.c_str());
      return 1;
    }
    if (!Write(dir / (recipe.name + ".anim.json"), text)) return 1;
    loaded["Animations/" + recipe.name] = back;
  }

  std::string controller = engine::Json::detail::Dump(Controller(), true) + "\n";
  bool clipsFound = true;
  auto parsed = engine::AnimatorController::Parse(controller, "Fighter.controller.json", [&](const std::string& path) {
    auto it = loaded.find(path);
    if (it == loaded.end()) clipsFound = false;
    return it == loaded.end() ? nullptr : it->second;
  });
  if (!parsed || !clipsFound) {
    std::fprintf(stderr, "gen_clips: the controller does not load\n");
    return 1;
  }
  if (!Write(dir / "Fighter.controller.json", controller)) return 1;
  std::printf("gen_clips: wrote %zu clips and Fighter.controller.json to %s\n", loaded.size(), dir.string().c_str());
  return 0;
}
