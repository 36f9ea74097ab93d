/*
 * Turns clip text into checked keyframe tracks, samples those tracks at a time, and mixes the
 * results into weighted poses. Text goes through Parse and ParseObject, which check its shape, and
 * then Finish, which checks times and values, normalises rotations and builds the bone-to-track
 * index. At playback, ClipTime maps a playback time into the clip, Sample adds every track to a
 * Pose, and the Pose getters turn the sums into usable values. A Pose is cleared before a new
 * blend, then takes one Sample call per clip. A clip assembled or edited in code has to pass
 * Finish before it is sampled, because sampling relies on the key order checked there.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/data/Json.h"

namespace engine {
namespace {

// Serves both as a sign test between two rotations and, with the same argument twice, as a squared
// length.
float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// Keys are [time, v0, v1, ...] with exactly `n` values.
bool ReadKey(const Json::Value& in, size_t n, float* out) {
  // `out` must have room for n + 1 floats, since the time comes first: a rotation key fills 5 and
  // a position key 4.
  if (!in.is_array() || in.size() != n + 1) return false;
  for (size_t i = 0; i <= n; ++i) {
    if (!in[i].is_number()) return false;
    out[i] = in[i].get<float>();
    if (!std::isfinite(out[i])) return false;
  }
  return true;
}

// With keys at 0, 0.16 and 0.5 and t = 0.16, upper_bound stops at index 2, so the result is 1: a
// time exactly on a key starts the segment that follows it.
template <class Key>
size_t SegmentOf(const std::vector<Key>& keys, float t) {
  // The last key at or before t (keys is not empty and t is past the first key).
  auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Key& k) { return v < k.time; });
  return static_cast<size_t>(it - keys.begin()) - 1;
}

// The two early returns hold the end keys and also cover a track with a single key. Past them t
// lies strictly between the first and last times, so keys[i + 1] exists.
Quaternion SampleKeys(const std::vector<RotationKey>& keys, float t) {
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  size_t i = SegmentOf(keys, t);
  const RotationKey& a = keys[i];
  const RotationKey& b = keys[i + 1];
  // Finish demands strictly rising times, which keeps this divisor above zero. For keys at 0 and
  // 0.5, t = 0.125 gives a fraction of 0.25.
  return Quaternion::Slerp(a.value, b.value, (t - a.time) / (b.time - a.time));
}

Vector3 SampleKeys(const std::vector<PositionKey>& keys, float t) {
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  size_t i = SegmentOf(keys, t);
  const PositionKey& a = keys[i];
  const PositionKey& b = keys[i + 1];
  return Vector3::Lerp(a.value, b.value, (t - a.time) / (b.time - a.time));
}

// Six significant digits: plenty for poses, short enough to read.
void AppendNumber(std::string& out, float v) {
  // Negative zero compares equal to zero, so this assignment replaces it with plain zero.
  if (v == 0) v = 0;  // no "-0"
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", static_cast<double>(v));
  out += buf;
}

// Goes through the JSON writer so that quotes and backslashes in a name come out escaped.
std::string Quoted(const std::string& s) { return Json::detail::Dump(Json::Value(s), false); }

}  // namespace

// --- Pose ------------------------------------------------------------------------------

void Pose::Clear() {
  // Zero weights are enough to empty the pose: the first add for a bone overwrites its old value,
  // and the getters ignore a value whose weight is zero.
  rotationWeight.fill(0);
  positionWeight.fill(0);
}

// Keeps an unnormalised sum of w * q per bone. The first contribution replaces whatever was
// stored, and later ones are added to it.
void Pose::AddRotation(int bone, Quaternion q, float w) {
  if (w <= 0) return;
  float& have = rotationWeight[bone];
  Quaternion& acc = rotation[bone];
  if (have <= 0) {
    acc = {q.x * w, q.y * w, q.z * w, q.w * w};
  } else {
    // q and -q are the same rotation, so the sign is chosen to agree with the sum. With (0, 0, 0,
    // 0.5) stored, adding (0, 0, 0, -1) at weight 0.5 gives (0, 0, 0, 1) instead of zero.
    if (Dot(acc, q) < 0) w = -w;
    acc = {acc.x + q.x * w, acc.y + q.y * w, acc.z + q.z * w, acc.w + q.w * w};
    // The sign was only needed for the sum; the accumulated weight has to grow by the positive
    // amount.
    if (w < 0) w = -w;
  }
  have += w;
}

void Pose::AddPosition(int bone, Vector3 p, float w) {
  if (w <= 0) return;
  float& have = positionWeight[bone];
  if (have <= 0) {
    position[bone] = p * w;
  } else {
    position[bone] += p * w;
  }
  have += w;
}

Quaternion Pose::Rotation(int bone) const {
  // Normalising removes the overall scale, so there is no need to divide by the weight as Position
  // does.
  return rotationWeight[bone] > 0 ? rotation[bone].Normalized() : Quaternion::Identity();
}

Vector3 Pose::Position(int bone) const {
  // The stored sum is divided by its weight: x = 1 at weight 1 and x = 4 at weight 3 sum to 13,
  // which gives 3.25.
  return positionWeight[bone] > 0 ? position[bone] / positionWeight[bone] : Vector3{};
}

// --- AnimationClip ---------------------------------------------------------------------

bool AnimationClip::Finish(std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  if (!std::isfinite(length) || length <= 0) return fail("length must be a positive number of seconds");
  // A key a hair past the end (rounding in the generator) still counts as the end.
  const float end = length + 1e-4f;
  // Sorting comes before the index is built, because trackOf_ stores positions in this vector.
  std::sort(tracks.begin(), tracks.end(), [](const BoneTrack& a, const BoneTrack& b) { return a.bone < b.bone; });
  // Starting from an empty index lets Finish run again after the tracks have been edited.
  trackOf_ = MakeNoTracks();
  for (size_t i = 0; i < tracks.size(); ++i) {
    BoneTrack& t = tracks[i];
    // The range check precedes the name lookup and the array access below, both of which use this
    // bone.
    if (BoneIndex(t.bone) < 0 || BoneIndex(t.bone) >= kHumanBoneCount) return fail("a track names no bone");
    std::string bone(HumanBoneName(t.bone));
    // An entry is already set only if an earlier track in this loop claimed the same bone.
    if (trackOf_[BoneIndex(t.bone)] >= 0) return fail("two tracks for bone '" + bone + "'");
    if (t.rotations.empty() && t.positions.empty()) return fail("track '" + bone + "' has no keys");
    // Generic over the key type, so rotation and position keys obey the same rule. Equal times are
    // refused too, since sampling divides by the gap between neighbours.
    auto checkTimes = [&](const auto& keys) {
      for (size_t k = 0; k < keys.size(); ++k) {
        float time = keys[k].time;
        if (!std::isfinite(time) || time < 0 || time > end) return false;
        if (k > 0 && time <= keys[k - 1].time) return false;
      }
      return true;
    };
    if (!checkTimes(t.rotations)) return fail("track '" + bone + "': rotation key times must rise within [0, length]");
    if (!checkTimes(t.positions)) return fail("track '" + bone + "': position key times must rise within [0, length]");
    for (RotationKey& k : t.rotations) {
      Quaternion q = k.value;
      float m = std::sqrt(Dot(q, q));
      // A length near zero has no direction to normalise, and a NaN or infinite component makes
      // the length non-finite.
      if (!std::isfinite(m) || m < 1e-6f) return fail("track '" + bone + "': a rotation key is not a rotation");
      // For example, (0, 0, 0, 2) has length 2 and is stored as (0, 0, 0, 1).
      k.value = {q.x / m, q.y / m, q.z / m, q.w / m};
    }
    for (const PositionKey& k : t.positions)
      if (!std::isfinite(k.value.x) || !std::isfinite(k.value.y) || !std::isfinite(k.value.z))
        return fail("track '" + bone + "': a position key is not a number");
    trackOf_[BoneIndex(t.bone)] = static_cast<int8_t>(i);
  }
  // A stable sort keeps events that share a time in the order they were listed.
  std::stable_sort(events.begin(), events.end(),
                   [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
  for (const ClipEvent& e : events) {
    if (e.name.empty()) return fail("an event has no name");
    if (!std::isfinite(e.time) || e.time < 0 || e.time > end)
      return fail("event '" + e.name + "' lies outside the clip");
  }
  return true;
}

std::shared_ptr<AnimationClip> AnimationClip::Parse(std::string_view text, std::string* error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<AnimationClip> {
    if (error != nullptr) *error = why;
    return nullptr;
  };
  std::optional<Json::Value> doc = Json::Parse(text);
  if (!doc) return fail("not JSON");
  if (!doc->is_object()) return fail("not a JSON object");
  // Exceptions from the JSON library while fields are read become an ordinary error and a null
  // result.
  try {
    return ParseObject(*doc, error);
  } catch (const nlohmann::ordered_json::exception& e) {
    return fail(e.what());
  }
}

// Only "length" is required: a missing name, loop, tracks or events keeps the clip's default, and
// unknown members are ignored. Any failure drops the partly built clip.
std::shared_ptr<AnimationClip> AnimationClip::ParseObject(const Json::Value& d, std::string* error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<AnimationClip> {
    if (error != nullptr) *error = why;
    return nullptr;
  };
  auto clip = std::make_shared<AnimationClip>();

  if (auto it = d.find("name"); it != d.end()) {
    if (!it->is_string()) return fail("\"name\" is not a string");
    clip->name = it->get<std::string>();
  }
  auto len = d.find("length");
  if (len == d.end() || !len->is_number()) return fail("\"length\" is missing or not a number");
  clip->length = len->get<float>();
  if (auto it = d.find("loop"); it != d.end()) {
    if (!it->is_boolean()) return fail("\"loop\" is not true or false");
    clip->loop = it->get<bool>();
  }

  if (auto it = d.find("tracks"); it != d.end()) {
    if (!it->is_array()) return fail("\"tracks\" is not an array");
    for (const Json::Value& t : *it) {
      if (!t.is_object()) return fail("a track is not an object");
      auto bone = t.find("bone");
      if (bone == t.end() || !bone->is_string()) return fail("a track has no bone name");
      auto which = HumanBoneFromName(bone->get_ref<const std::string&>());
      if (!which) return fail("unknown bone '" + bone->get<std::string>() + "'");
      BoneTrack track;
      track.bone = *which;
      if (auto r = t.find("rotations"); r != t.end()) {
        if (!r->is_array()) return fail("rotations of '" + bone->get<std::string>() + "' are not an array");
        for (const Json::Value& k : *r) {
          float v[5];
          if (!ReadKey(k, 4, v))
            return fail("a rotation key of '" + bone->get<std::string>() + "' is not [t, x, y, z, w]");
          // v[0] is the time and the value follows in x, y, z, w order.
          track.rotations.push_back({v[0], Quaternion{v[1], v[2], v[3], v[4]}});
        }
      }
      if (auto p = t.find("positions"); p != t.end()) {
        if (!p->is_array()) return fail("positions of '" + bone->get<std::string>() + "' are not an array");
        for (const Json::Value& k : *p) {
          float v[4];
          if (!ReadKey(k, 3, v))
            return fail("a position key of '" + bone->get<std::string>() + "' is not [t, x, y, z]");
          track.positions.push_back({v[0], Vector3{v[1], v[2], v[3]}});
        }
      }
      clip->tracks.push_back(std::move(track));
    }
  }

  if (auto it = d.find("events"); it != d.end()) {
    if (!it->is_array()) return fail("\"events\" is not an array");
    for (const Json::Value& e : *it) {
      if (!e.is_object()) return fail("an event is not an object");
      auto time = e.find("time");
      auto name = e.find("name");
      if (time == e.end() || !time->is_number() || name == e.end() || !name->is_string())
        return fail("an event needs a \"time\" and a \"name\"");
      clip->events.push_back({time->get<float>(), name->get<std::string>()});
    }
  }

  // Shape is settled by now; Finish adds the checks on order, range and duplicates, and fills the
  // index without which Track finds nothing.
  std::string why;
  if (!clip->Finish(&why)) return fail(why);
  return clip;
}

// An unreadable file returns null without a log entry, while malformed text is logged with its
// path and reason.
std::shared_ptr<AnimationClip> AnimationClip::LoadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return nullptr;
  std::ostringstream s;
  s << in.rdbuf();
  std::string why;
  auto clip = Parse(s.str(), &why);
  if (!clip) Log::Error("animation clip '" + file.string() + "': " + why);
  return clip;
}

// Written by hand to control the line breaks. Numbers are rounded to six digits, so a reloaded
// rotation may be slightly off unit length until Finish normalises it again.
std::string AnimationClip::ToText() const {
  std::string out = "{\n  \"name\": " + Quoted(name) + ",\n  \"length\": ";
  AppendNumber(out, length);
  out += ",\n  \"loop\": ";
  out += loop ? "true" : "false";
  out += ",\n  \"tracks\": [";
  for (size_t i = 0; i < tracks.size(); ++i) {
    const BoneTrack& t = tracks[i];
    out += i == 0 ? "\n" : ",\n";
    out += "    {\n      \"bone\": \"" + std::string(HumanBoneName(t.bone)) + "\"";
    // Writes one key list, with `write` filling in the numbers of key k. An empty list leaves the
    // member out altogether, which ParseObject accepts.
    auto keys = [&](const char* label, size_t count, auto&& write) {
      if (count == 0) return;
      out += ",\n      \"";
      out += label;
      out += "\": [";
      for (size_t k = 0; k < count; ++k) {
        out += k == 0 ? "\n        [" : ",\n        [";
        write(k);
        out += "]";
      }
      out += "\n      ]";
    };
    keys("rotations", t.rotations.size(), [&](size_t k) {
      const RotationKey& key = t.rotations[k];
      for (float v : {key.time, key.value.x, key.value.y, key.value.z, key.value.w}) {
        AppendNumber(out, v);
        out += ", ";
      }
      // Drops the ", " left after the last number, as JSON allows no trailing comma.
      out.resize(out.size() - 2);
    });
    keys("positions", t.positions.size(), [&](size_t k) {
      const PositionKey& key = t.positions[k];
      for (float v : {key.time, key.value.x, key.value.y, key.value.z}) {
        AppendNumber(out, v);
        out += ", ";
      }
      out.resize(out.size() - 2);
    });
    out += "\n    }";
  }
  out += tracks.empty() ? "],\n" : "\n  ],\n";
  out += "  \"events\": [";
  for (size_t i = 0; i < events.size(); ++i) {
    out += i == 0 ? "\n    { \"time\": " : ",\n    { \"time\": ";
    AppendNumber(out, events[i].time);
    out += ", \"name\": " + Quoted(events[i].name) + " }";
  }
  out += events.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

// With length 0.5, a looping clip shows 1.2 as 0.2 and -0.1 as 0.4, while a non-looping one shows
// them as 0.5 and 0.
float AnimationClip::ClipTime(float t) const {
  if (!std::isfinite(t)) return 0;
  if (loop) {
    float w = std::fmod(t, length);
    // fmod keeps the sign of t, so a negative remainder is moved up by one length.
    return w < 0 ? w + length : w;
  }
  return std::clamp(t, 0.0f, length);
}

// Takes t as given, so playback time goes through ClipTime first. Bones without keys receive no
// weight, leaving what other clips added for them unchanged.
void AnimationClip::Sample(float t, Pose& pose, float weight) const {
  if (weight <= 0) return;
  for (const BoneTrack& track : tracks) {
    int b = BoneIndex(track.bone);
    if (!track.rotations.empty()) pose.AddRotation(b, SampleKeys(track.rotations, t), weight);
    if (!track.positions.empty()) pose.AddPosition(b, SampleKeys(track.positions, t), weight);
  }
}

// The pointer refers into `tracks`, so adding, removing or sorting tracks invalidates it, and the
// index is right again only after Finish.
const BoneTrack* AnimationClip::Track(HumanBone bone) const {
  int b = BoneIndex(bone);
  if (b < 0 || b >= kHumanBoneCount || trackOf_[b] < 0) return nullptr;
  return &tracks[trackOf_[b]];
}

// `out` is written only on success, so a caller can preload it with a fallback.
bool AnimationClip::SampleRotation(HumanBone bone, float t, Quaternion& out) const {
  const BoneTrack* track = Track(bone);
  if (track == nullptr || track->rotations.empty()) return false;
  out = SampleKeys(track->rotations, t);
  return true;
}

// A track may hold rotations alone, so finding the track is not enough; SampleKeys needs at least
// one key.
bool AnimationClip::SamplePosition(HumanBone bone, float t, Vector3& out) const {
  const BoneTrack* track = Track(bone);
  if (track == nullptr || track->positions.empty()) return false;
  out = SampleKeys(track->positions, t);
  return true;
}

}  // namespace engine
