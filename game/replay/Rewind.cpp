/*
 * Keeps a rolling tape of the fighters' poses and plays the end of the fight back in slow motion.
 * EndFrame adds a frame at a time, drops old ones while the fight runs, and closes the tape a
 * little after the end. Play then stops game time, saves the present poses and camera weights and
 * narrows the camera to two fighters; AfterRoutines moves the playhead and Apply poses the bodies.
 * Stop puts back what Play changed and calls the callback.
 */
#include "game/replay/Rewind.h"

#include <algorithm>
#include <map>
#include <utility>

#include "engine/camera/CameraRig.h"
#include "engine/camera/CameraTargetGroup.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/match/CharacterBase.h"
#include "game/match/CustomCharacter.h"
#include "game/match/Gameplay.h"

namespace replay {
namespace {

Rewind* g_rewind = nullptr;

// Parents come before their children, in child order. While the hierarchy stays the same, index i
// is the same part in each frame, which Apply relies on when it blends two of them.
void CollectPoses(engine::Transform& t, std::vector<engine::Transform*>& out) {
  out.push_back(&t);
  for (int i = 0; i < t.ChildCount(); ++i)
    if (engine::Transform* child = t.GetChild(i)) CollectPoses(*child, out);
}

engine::Transform* BodyOf(const CharacterBase* c) {
  const CustomCharacter* body = c != nullptr ? c->character.Get() : nullptr;
  return body != nullptr ? &const_cast<CustomCharacter*>(body)->transform() : nullptr;
}

}  // namespace

Rewind::Rewind() {
  previous_ = g_rewind;
  g_rewind = this;
}

Rewind::~Rewind() {
  if (g_rewind == this) g_rewind = previous_;
}

Rewind* Rewind::Current() { return g_rewind; }

// One frame has no length to play, so at least two are needed.
bool Rewind::HasTape() const { return complete_ && frames_.size() > 1; }

// In real seconds, not tape seconds: two seconds of tape at a factor of 0.25 take eight to watch.
double Rewind::PlaybackSeconds() const { return frames_.empty() ? 0 : (frames_.back().time - frames_.front().time) / kSlowMotion; }

void Rewind::EndFrame() {
  if (playing_) return;
  Gameplay* match = Gameplay::Instance();
  if (match == nullptr) return;
  if (match_.Get() != match) {
    // The old tape stays playable until the new fight really starts, not just until its scene is
    // there.
    if (!match->IsPlaying()) return;
    // A new fight: the last one's tape goes.
    match_ = match;
    frames_.clear();
    endFrame_ = -1;
    complete_ = false;
    clock_ = 0;
  }
  if (complete_) return;
  const bool ended = match->CurrentState() == Gameplay::State::End;
  if (!match->IsPlaying() && !ended) return;
  // Reached only while the fight runs or has ended, so a pause adds no time to the tape. Unscaled
  // time keeps a changed time scale from squeezing the frames together.
  clock_ += engine::Time::UnscaledDeltaTime();
  if (ended && endFrame_ < 0) {
    endFrame_ = engine::Time::FrameCount();
    ChooseFocus(*match);
  }
  Capture(*match);
  // Old frames are dropped only until the end is seen; from then on the tape just grows, so the
  // stretch before the end is kept whole.
  if (endFrame_ < 0) {
    while (frames_.size() > 1 && clock_ - frames_.front().time > kSecondsBefore) frames_.pop_front();
  } else if (engine::Time::FrameCount() - endFrame_ >= static_cast<int64_t>(kSecondsAfter * 60)) {
    // The stretch after the end is counted in frames, at sixty to a second: 1.5 seconds would be
    // 90 frames.
    complete_ = true;
  }
}

void Rewind::Capture(const Gameplay& match) {
  Frame frame;
  frame.time = clock_;
  std::vector<engine::Transform*> parts;
  for (const auto& ref : match.characters)
    if (CharacterBase* c = ref.Get()) CollectPoses(c->transform(), parts);
  frame.poses.reserve(parts.size());
  for (engine::Transform* t : parts) frame.poses.push_back({engine::Ref<engine::Transform>(t), t->LocalPosition(), t->LocalRotation()});
  frames_.push_back(std::move(frame));
}

// The one who fell last, and whoever stood nearest to them as they fell.
void Rewind::ChooseFocus(const Gameplay& match) {
  const CharacterBase* victim = nullptr;
  // On a loss the player is the victim. Otherwise it is the first in the list whose Death() holds,
  // as a victim once found is not replaced.
  if (!Gameplay::Win()) victim = match.Player();
  for (const auto& ref : match.characters)
    if (const CharacterBase* c = ref.Get(); victim == nullptr && c != nullptr && c->Death()) victim = c;
  const engine::Transform* at = BodyOf(victim);
  const CharacterBase* nearest = nullptr;
  float best = 0;
  for (const auto& ref : match.characters) {
    const CharacterBase* c = ref.Get();
    const engine::Transform* t = BodyOf(c);
    // Without a victim's body there is nothing to measure from, so each candidate is skipped and
    // both focus entries stay null.
    if (c == victim || t == nullptr || at == nullptr) continue;
    const float d = engine::Vector3::Distance(t->Position(), at->Position());
    if (nearest == nullptr || d < best) nearest = c, best = d;
  }
  focus_[0] = BodyOf(victim);
  focus_[1] = BodyOf(nearest);
}

bool Rewind::Play(std::function<void()> done) {
  // A refused call returns false and never runs the callback, so the caller has to carry on by
  // itself.
  if (playing_ || !HasTape()) return false;
  playing_ = true;
  done_ = std::move(done);
  playhead_ = frames_.front().time;
  // What is on screen now comes back at the end, whatever the tape showed.
  std::map<uint64_t, Pose> now;
  // Goes through the whole tape because a part may be in some frames only. The id keeps one entry
  // per part, and the pose is read from the live transform, not from the tape.
  for (const Frame& f : frames_)
    for (const Pose& p : f.poses)
      if (engine::Transform* t = p.transform.Get(); t != nullptr && !now.count(t->InstanceId()))
        now.emplace(t->InstanceId(), Pose{p.transform, t->LocalPosition(), t->LocalRotation()});
  restore_.clear();
  for (auto& [id, pose] : now) restore_.push_back(pose);
  // Read before it is set to 0, so that Stop can bring back a scale other than 1.
  timeScale_ = engine::Time::TimeScale();
  engine::Time::SetTimeScale(0);
  // The camera frames the two fighters alone.
  weights_.clear();
  rig_ = engine::Engine::Current()->FindObjectOfType<engine::CameraRig>();
  if (engine::CameraRig* rig = rig_.Get())
    if (engine::CameraTargetGroup* group = rig->TargetGroup()) {
      for (const auto& m : group->Members()) weights_.push_back(m.weight);
      // A copy, because the loop calls AddMember on the group it is going through.
      const std::vector<engine::CameraTargetGroup::Target> members = group->Members();
      for (const auto& m : members) {
        engine::Transform* t = m.target.Get();
        const bool focused = t != nullptr && (t == focus_[0].Get() || t == focus_[1].Get());
        if (t != nullptr) group->AddMember(t, focused ? 1.0f : 0.0f, m.radius);
      }
    }
  Apply(playhead_);
  return true;
}

void Rewind::AfterRoutines() {
  if (!playing_) return;
  // Scaled time stands still during playback, so the playhead runs on unscaled time.
  playhead_ += engine::Time::UnscaledDeltaTime() * kSlowMotion;
  if (playhead_ >= frames_.back().time) return Stop();
  Apply(playhead_);
}

void Rewind::Apply(double time) {
  // Takes the frames on either side of the time: with frames at 1.00 and 1.02, time 1.015 gives a
  // mix of 0.75. Before the first or from the last frame on, both sides are the same frame and the
  // mix is 0.
  auto after = std::upper_bound(frames_.begin(), frames_.end(), time, [](double t, const Frame& f) { return t < f.time; });
  const Frame& a = after == frames_.begin() ? *after : *std::prev(after);
  const Frame& b = after == frames_.end() ? a : *after;
  const double span = b.time - a.time;
  const float mix = span > 0 ? static_cast<float>((time - a.time) / span) : 0.0f;
  // Between two kept frames: slow motion shows each one over several real frames.
  const bool sameParts = a.poses.size() == b.poses.size();
  for (size_t i = 0; i < a.poses.size(); ++i) {
    engine::Transform* t = a.poses[i].transform.Get();
    if (t == nullptr) continue;
    engine::Vector3 p = a.poses[i].position;
    engine::Quaternion q = a.poses[i].rotation;
    // Blended only if the same part stands at this index in both frames; otherwise the earlier
    // pose is used as it is.
    if (sameParts && b.poses[i].transform.Get() == t) {
      p = engine::Vector3::Lerp(p, b.poses[i].position, mix);
      q = engine::Quaternion::Slerp(q, b.poses[i].rotation, mix);
    }
    t->SetLocalPosition(p);
    t->SetLocalRotation(q);
  }
  if (engine::CameraRig* rig = rig_.Get()) rig->SnapToTarget();
}

void Rewind::Stop() {
  if (!playing_) return;
  playing_ = false;
  for (const Pose& p : restore_)
    if (engine::Transform* t = p.transform.Get()) {
      t->SetLocalPosition(p.position);
      t->SetLocalRotation(p.rotation);
    }
  restore_.clear();
  if (engine::CameraRig* rig = rig_.Get())
    if (engine::CameraTargetGroup* group = rig->TargetGroup()) {
      const std::vector<engine::CameraTargetGroup::Target> members = group->Members();
      // Weights are matched by position, so the group's members must keep their order during
      // playback. Play stores one for null targets as well, which keeps the positions in step.
      for (size_t i = 0; i < members.size() && i < weights_.size(); ++i)
        if (engine::Transform* t = members[i].target.Get()) group->AddMember(t, weights_[i], members[i].radius);
    }
  engine::Time::SetTimeScale(timeScale_);
  // Moved out and called last, when all is restored, so the callback may start another Play
  // without its own done_ being overwritten.
  if (auto done = std::move(done_)) done();
}

}  // namespace replay
