/*
 * Plays a controller's state machine on a humanoid skeleton, with each animator kept in a shared
 * registry that Animators::AfterRoutines walks once per frame. Game code writes parameters or
 * calls Play and CrossFade; Evaluate then reads them. For each layer, UpdateLayer picks a
 * transition, moves the cross-fade, advances playback and queues events. Only after that does
 * SampleLayer turn the stored times and weights into poses, since it relies on the blend weights
 * UpdateRate left behind. The layers are merged over the bind pose, written to the transforms, and
 * the queued events are delivered last, so receivers see the finished pose.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneFile.h"

namespace engine {
namespace {

// The state-name getters return references, so they need an object that outlives the call for when
// there is no state to report.
const std::string kNoName;

// Enabled animators, in the order they were enabled. Animators that go while the
// module walks the list leave a null behind, swept after the walk.
struct Registry {
  std::vector<Animator*> list;
  bool walking = false;
  // Set only by Unregister during a walk: the list then holds nulls. Outside a walk it holds none.
  bool dirty = false;
};

Registry& EnabledAnimators() {
  static Registry r;
  return r;
}

// Erasing during the walk would shift later entries down, so the walk would skip one and index
// past the end. The slot is nulled instead and removed once the walk is over. An animator that is
// not listed is ignored, so repeated calls do no harm.
void Unregister(Animator* a) {
  Registry& r = EnabledAnimators();
  auto it = std::find(r.list.begin(), r.list.end(), a);
  if (it == r.list.end()) return;
  if (r.walking) {
    *it = nullptr;
    r.dirty = true;
  } else {
    r.list.erase(it);
  }
}

// Gradient-band weights (freeform cartesian) of the children at `p`.
void Weights2D(const AnimatorState& s, Vector2 p, float* w) {
  const size_t n = s.children.size();
  if (n == 1) {
    w[0] = 1;
    return;
  }
  // Each child starts at influence 1 and loses some for each other child, by how far `p` has moved
  // from it toward that one. With children at (0,0) and (1,0) and p = (0.25,0), the first gets 1 -
  // 0.25 = 0.75 and the second 1 - 0.75 = 0.25. At p = (2,0) the first falls to -1, clamped to 0,
  // and the second keeps 1.
  float sum = 0;
  for (size_t i = 0; i < n; ++i) {
    Vector2 pi = s.children[i].position;
    float h = 1;
    for (size_t j = 0; j < n && h > 0; ++j) {
      if (j == i) continue;
      Vector2 d = s.children[j].position - pi;
      h = std::min(h, 1 - Vector2::Dot(p - pi, d) / d.SqrMagnitude());
    }
    w[i] = std::max(h, 0.0f);
    sum += w[i];
  }
  // With more than two children the influences need not add up to 1, so they are normalised here.
  if (sum > 0) {
    for (size_t i = 0; i < n; ++i) w[i] /= sum;
    return;
  }
  // Not reachable for distinct positions; the nearest child takes it all.
  size_t best = 0;
  for (size_t i = 1; i < n; ++i)
    if ((s.children[i].position - p).SqrMagnitude() < (s.children[best].position - p).SqrMagnitude()) best = i;
  for (size_t i = 0; i < n; ++i) w[i] = i == best ? 1.0f : 0.0f;
}

// Piecewise linear weights along the (sorted) thresholds.
void Weights1D(const AnimatorState& s, float x, float* w) {
  // Needs at least one child and room for n weights. The array still holds the last frame's
  // weights, so it is cleared first; below, at most two entries become non-zero. Outside the
  // threshold range the end child takes everything, with no extrapolation.
  const size_t n = s.children.size();
  for (size_t i = 0; i < n; ++i) w[i] = 0;
  if (x <= s.children.front().threshold) {
    w[0] = 1;
    return;
  }
  if (x >= s.children.back().threshold) {
    w[n - 1] = 1;
    return;
  }
  for (size_t i = 0; i + 1 < n; ++i) {
    float a = s.children[i].threshold, b = s.children[i + 1].threshold;
    if (x >= a && x < b) {
      // Thresholds 0, 2, 6 and x = 3 give i = 1 and t = (3 - 2) / (6 - 2) = 0.25, so the weights
      // are 0, 0.75, 0.25.
      float t = b > a ? (x - a) / (b - a) : 0;
      w[i] = 1 - t;
      w[i + 1] = t;
      return;
    }
  }
}

// A state or child without a clip counts as one second long, so its time still advances and its
// exit times can still be reached.
float ClipLength(const std::shared_ptr<const AnimationClip>& clip) { return clip ? clip->length : 1.0f; }

}  // namespace

Animator::Animator() {
  pending_.reserve(8);
  delivering_.reserve(8);
}

// Keeps a dangling pointer out of the registry even when OnDisable has not run. If it has, the
// lookup finds nothing and returns.
Animator::~Animator() { Unregister(this); }

void Animator::OnEnable() {
  Registry& r = EnabledAnimators();
  // The search keeps an animator from being listed twice, which would advance it twice per frame.
  if (std::find(r.list.begin(), r.list.end(), this) == r.list.end()) r.list.push_back(this);
}

void Animator::OnDisable() { Unregister(this); }

void Animators::AfterRoutines() {
  Registry& r = EnabledAnimators();
  r.walking = true;
  const float scaled = Time::DeltaTime();
  const float unscaled = Time::UnscaledDeltaTime();
  // Animators enabled during the walk (by an event receiver) start next frame.
  const size_t n = r.list.size();
  // By index, because an event receiver may enable an animator and make the vector reallocate.
  // Entries are not removed while `walking` is set, so the first n slots stay valid; a null is an
  // animator that left during this walk.
  for (size_t i = 0; i < n; ++i) {
    Animator* a = r.list[i];
    if (a != nullptr && a->IsActiveAndEnabled()) a->Evaluate(a->UnscaledTime() ? unscaled : scaled);
  }
  r.walking = false;
  if (r.dirty) {
    r.list.erase(std::remove(r.list.begin(), r.list.end(), nullptr), r.list.end());
    r.dirty = false;
  }
}

// --- controller and parameters --------------------------------------------------------

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  // Setting the controller already in use is not a restart: parameters, layers and playback stay
  // as they are.
  if (controller == controller_) return;
  controller_ = std::move(controller);
  params_.clear();
  layers_.clear();
  if (!controller_) return;
  // params_ runs parallel to the controller's parameter list and layers_ to its layer list; the
  // same index is used in both throughout.
  params_.resize(controller_->parameters.size());
  for (size_t i = 0; i < params_.size(); ++i) {
    const AnimatorParameter& p = controller_->parameters[i];
    params_[i].f = p.defaultFloat;
    params_[i].i = p.defaultInt;
    params_[i].b = p.defaultBool;
  }
  // The layers must exist before Start is called, since Start writes into layers_[l]. A duration
  // of 0 makes it a plain cut to the default state.
  layers_.resize(controller_->layers.size());
  for (size_t l = 0; l < layers_.size(); ++l) {
    layers_[l].weight = l == 0 ? 1.0f : controller_->layers[l].weight;
    Start(static_cast<int>(l), controller_->layers[l].defaultState, 0, 0);
  }
}

// warned_ grows by one id per distinct complaint, which keeps a bad call made each frame from
// flooding the log. It is mutable so that const getters can report too.
void Animator::WarnOnce(int id, const std::string& text) const {
  if (std::find(warned_.begin(), warned_.end(), id) != warned_.end()) return;
  warned_.push_back(id);
  Log::Warning("Animator on '" + gameObject().Name() + "': " + text);
}

// Turns an id into an index for params_, or -1 when there is no controller, no such parameter or a
// type mismatch; callers must test for -1. `name` serves only the message, and callers that have
// just the id pass an empty one. Without a controller nothing is logged.
int Animator::ParamIndex(int id, AnimatorParameterType type, std::string_view name) const {
  if (!controller_) return -1;
  int i = controller_->FindParameter(id);
  auto shown = [&] { return name.empty() ? "id " + std::to_string(id) : "'" + std::string(name) + "'"; };
  if (i < 0) {
    WarnOnce(id, "no parameter " + shown());
    return -1;
  }
  AnimatorParameterType have = controller_->parameters[i].type;
  // A trigger reads like a bool.
  bool ok = have == type || (type == AnimatorParameterType::Bool && have == AnimatorParameterType::Trigger);
  if (!ok) {
    WarnOnce(id, "parameter " + shown() + " is of another type");
    return -1;
  }
  return i;
}

bool Animator::HasParameter(int id) const { return controller_ && controller_->FindParameter(id) >= 0; }

void Animator::SetFloat(std::string_view name, float value) {
  if (int i = ParamIndex(StringToHash(name), AnimatorParameterType::Float, name); i >= 0) params_[i].f = value;
}
void Animator::SetFloat(int id, float value) {
  if (int i = ParamIndex(id, AnimatorParameterType::Float, {}); i >= 0) params_[i].f = value;
}

namespace {
// Exponential decay of the remaining distance, so the result does not depend on how the time is
// cut into frames. From 0 toward 10 with dampTime 0.1, one step of 0.1 s gives 10 - 10 * exp(-1),
// about 6.32, and two steps of 0.05 s give the same. A step of zero or less leaves the value
// alone.
float Damp(float current, float target, float dampTime, float deltaTime) {
  if (dampTime <= 0) return target;
  if (deltaTime <= 0) return current;
  return target + (current - target) * std::exp(-deltaTime / dampTime);
}
}  // namespace

void Animator::SetFloat(std::string_view name, float value, float dampTime, float deltaTime) {
  if (int i = ParamIndex(StringToHash(name), AnimatorParameterType::Float, name); i >= 0)
    params_[i].f = Damp(params_[i].f, value, dampTime, deltaTime);
}
void Animator::SetFloat(int id, float value, float dampTime, float deltaTime) {
  if (int i = ParamIndex(id, AnimatorParameterType::Float, {}); i >= 0)
    params_[i].f = Damp(params_[i].f, value, dampTime, deltaTime);
}
float Animator::GetFloat(std::string_view name) const {
  int i = ParamIndex(StringToHash(name), AnimatorParameterType::Float, name);
  return i >= 0 ? params_[i].f : 0.0f;
}
float Animator::GetFloat(int id) const {
  int i = ParamIndex(id, AnimatorParameterType::Float, {});
  return i >= 0 ? params_[i].f : 0.0f;
}
void Animator::SetBool(std::string_view name, bool value) {
  if (int i = ParamIndex(StringToHash(name), AnimatorParameterType::Bool, name); i >= 0) params_[i].b = value;
}
void Animator::SetBool(int id, bool value) {
  if (int i = ParamIndex(id, AnimatorParameterType::Bool, {}); i >= 0) params_[i].b = value;
}
bool Animator::GetBool(std::string_view name) const {
  int i = ParamIndex(StringToHash(name), AnimatorParameterType::Bool, name);
  return i >= 0 && params_[i].b;
}
bool Animator::GetBool(int id) const {
  int i = ParamIndex(id, AnimatorParameterType::Bool, {});
  return i >= 0 && params_[i].b;
}
void Animator::SetInteger(std::string_view name, int value) {
  if (int i = ParamIndex(StringToHash(name), AnimatorParameterType::Int, name); i >= 0) params_[i].i = value;
}
void Animator::SetInteger(int id, int value) {
  if (int i = ParamIndex(id, AnimatorParameterType::Int, {}); i >= 0) params_[i].i = value;
}
int Animator::GetInteger(std::string_view name) const {
  int i = ParamIndex(StringToHash(name), AnimatorParameterType::Int, name);
  return i >= 0 ? params_[i].i : 0;
}
int Animator::GetInteger(int id) const {
  int i = ParamIndex(id, AnimatorParameterType::Int, {});
  return i >= 0 ? params_[i].i : 0;
}
void Animator::SetTrigger(std::string_view name) {
  // The flag stays up across frames until a transition that tests it fires, or ResetTrigger lowers
  // it.
  if (int i = ParamIndex(StringToHash(name), AnimatorParameterType::Trigger, name); i >= 0) params_[i].b = true;
}
void Animator::SetTrigger(int id) {
  if (int i = ParamIndex(id, AnimatorParameterType::Trigger, {}); i >= 0) params_[i].b = true;
}
void Animator::ResetTrigger(std::string_view name) {
  if (int i = ParamIndex(StringToHash(name), AnimatorParameterType::Trigger, name); i >= 0) params_[i].b = false;
}
void Animator::ResetTrigger(int id) {
  if (int i = ParamIndex(id, AnimatorParameterType::Trigger, {}); i >= 0) params_[i].b = false;
}

// --- layers and states ----------------------------------------------------------------

int Animator::GetLayerIndex(std::string_view name) const {
  if (!controller_) return -1;
  for (size_t i = 0; i < controller_->layers.size(); ++i)
    if (controller_->layers[i].name == name) return static_cast<int>(i);
  return -1;
}

void Animator::SetLayerWeight(int layer, float weight) {
  if (layer <= 0 || layer >= LayerCount()) return;
  // The finite test comes first because clamp would let a NaN through, and it would then spread
  // into the blended pose.
  layers_[layer].weight = std::isfinite(weight) ? std::clamp(weight, 0.0f, 1.0f) : 0.0f;
}

float Animator::GetLayerWeight(int layer) const {
  if (layer < 0 || layer >= LayerCount()) return 0;
  return layers_[layer].weight;
}

// Zero freezes playback. Negative and non-finite speeds become 0 as well, so time never runs
// backwards, which the event and exit-time tests count on.
void Animator::SetSpeed(float speed) { speed_ = std::isfinite(speed) ? std::max(speed, 0.0f) : 0.0f; }

// `layer` goes both ways: a negative value asks for a search from the first layer up and is
// replaced by the layer found. It is a usable index only when the result is not -1, so callers
// check that before calling Start.
int Animator::FindState(int stateId, int& layer) const {
  if (!controller_) return -1;
  if (layer >= 0) return layer < LayerCount() ? controller_->layers[layer].FindState(stateId) : -1;
  for (int l = 0; l < LayerCount(); ++l)
    if (int s = controller_->layers[l].FindState(stateId); s >= 0) {
      layer = l;
      return s;
    }
  return -1;
}

void Animator::Play(std::string_view state, int layer, float normalizedTime) {
  int s = FindState(StringToHash(state), layer);
  if (s < 0) {
    if (controller_) WarnOnce(StringToHash(state), "no state '" + std::string(state) + "' to play");
    return;
  }
  // A zero duration makes Start drop whatever was playing, a running cross-fade included.
  Start(layer, s, std::max(normalizedTime, 0.0f), 0);
}

void Animator::Play(int stateId, int layer, float normalizedTime) {
  int s = FindState(stateId, layer);
  if (s < 0) {
    if (controller_) WarnOnce(stateId, "no state id " + std::to_string(stateId) + " to play");
    return;
  }
  Start(layer, s, std::max(normalizedTime, 0.0f), 0);
}

void Animator::CrossFade(std::string_view state, float seconds, int layer, float normalizedTime) {
  int s = FindState(StringToHash(state), layer);
  if (s < 0) {
    if (controller_) WarnOnce(StringToHash(state), "no state '" + std::string(state) + "' to cross-fade to");
    return;
  }
  // With `seconds` at 0 or below this acts as Play. Cross-fading to the state already playing is
  // allowed: it gets a second entry with its own time and id.
  Start(layer, s, std::max(normalizedTime, 0.0f), std::max(seconds, 0.0f));
}

void Animator::CrossFade(int stateId, float seconds, int layer, float normalizedTime) {
  int s = FindState(stateId, layer);
  if (s < 0) {
    if (controller_) WarnOnce(stateId, "no state id " + std::to_string(stateId) + " to cross-fade to");
    return;
  }
  Start(layer, s, std::max(normalizedTime, 0.0f), std::max(seconds, 0.0f));
}

// Outside a cross-fade the last entry is the only one. During one, the last entry is the
// destination and is left out of the search. Needs run.count of at least 1.
int Animator::CurrentEntry(const LayerRun& run) const {
  if (!run.inTransition) return run.count - 1;
  // The state the cross-fade left; should it have been squeezed out by later ones,
  // the strongest of those still fading out.
  int strongest = 0;
  for (int i = 0; i < run.count - 1; ++i) {
    if (run.playing[i].id == run.sourceId) return i;
    if (run.playing[i].weight > run.playing[strongest].weight) strongest = i;
  }
  return strongest;
}

const std::string& Animator::CurrentStateName(int layer) const {
  if (layer < 0 || layer >= LayerCount() || layers_[layer].count == 0) return kNoName;
  const LayerRun& run = layers_[layer];
  return controller_->layers[layer].states[run.playing[CurrentEntry(run)].state].name;
}

const std::string& Animator::NextStateName(int layer) const {
  if (layer < 0 || layer >= LayerCount() || !layers_[layer].inTransition) return kNoName;
  const LayerRun& run = layers_[layer];
  return controller_->layers[layer].states[run.playing[run.count - 1].state].name;
}

bool Animator::IsInTransition(int layer) const {
  return layer >= 0 && layer < LayerCount() && layers_[layer].inTransition;
}

float Animator::NormalizedTime(int layer) const {
  if (layer < 0 || layer >= LayerCount() || layers_[layer].count == 0) return 0;
  const LayerRun& run = layers_[layer];
  return run.playing[CurrentEntry(run)].time;
}

// Puts a state on a layer, either as a cut that replaces everything or as the newest entry of a
// cross-fade. Entries stay in the order they began, and the last one is always the destination;
// the other methods depend on that, so making room shifts entries down and does not swap them.
void Animator::Start(int layer, int state, float normalizedTime, float duration) {
  LayerRun& run = layers_[layer];
  Playing fresh;
  fresh.state = state;
  // Ids tell entries apart where state indices cannot, as when a state fades into itself, and they
  // survive the shifting of entries.
  fresh.id = nextId_++;
  fresh.time = fresh.prevTime = normalizedTime;
  if (duration <= 0 || run.count == 0) {
    fresh.weight = fresh.startWeight = 1;
    run.playing[0] = fresh;
    run.count = 1;
    run.inTransition = false;
    return;
  }
  if (run.count == kMaxPlaying) {
    // The faintest state goes to make room; nobody sees it leave.
    int faintest = 0;
    for (int i = 1; i < run.count; ++i)
      if (run.playing[i].weight < run.playing[faintest].weight) faintest = i;
    for (int i = faintest; i + 1 < run.count; ++i) run.playing[i] = run.playing[i + 1];
    --run.count;
  }
  // The present weights become the starting point of the new fade, so an interrupted fade goes on
  // without a jump. They are scaled to sum to 1 because one may just have been dropped: 0.4, 0.3,
  // 0.2 and 0.1 lose the last and become about 0.44, 0.33 and 0.22.
  float sum = 0;
  for (int i = 0; i < run.count; ++i) sum += run.playing[i].weight;
  for (int i = 0; i < run.count; ++i)
    run.playing[i].startWeight = sum > 0 ? run.playing[i].weight / sum : 1.0f / static_cast<float>(run.count);
  // Must be read before the new entry is added, while the last one is still the state being left.
  run.sourceId = run.playing[run.count - 1].id;
  fresh.weight = fresh.startWeight = 0;
  run.playing[run.count++] = fresh;
  run.inTransition = true;
  run.fadeElapsed = 0;
  run.fadeDuration = duration;
}

// --- evaluation -----------------------------------------------------------------------

float Animator::UpdateRate(const AnimatorState& s, Playing& p) const {
  float length = 1;
  switch (s.motion) {
    case MotionKind::None:
      break;
    case MotionKind::Clip:
      length = ClipLength(s.clip);
      break;
    case MotionKind::Blend1D:
    case MotionKind::Blend2D: {
      if (s.motion == MotionKind::Blend1D) {
        Weights1D(s, params_[s.parameterX].f, p.childWeight.data());
      } else {
        Weights2D(s, {params_[s.parameterX].f, params_[s.parameterY].f}, p.childWeight.data());
      }
      // A blend tree is as long as the weighted mean of its children. Clips of 1.0 s and 0.6 s at
      // half weight each give 0.8 s, so a rate of 1.25 cycles per second at speed 1. All children
      // share this one normalised time, which keeps their cycles in step.
      length = 0;
      for (size_t i = 0; i < s.children.size(); ++i) length += p.childWeight[i] * ClipLength(s.children[i].clip);
      break;
    }
  }
  float speed = s.speed * (s.speedParameter >= 0 ? params_[s.speedParameter].f : 1.0f);
  // Written as a negated comparison so that a NaN length also ends here. The state then stands
  // still, avoiding a division by almost nothing.
  if (!(length > 1e-6f) || !std::isfinite(speed)) return 0;
  p.rate = std::max(speed, 0.0f) / length;
  return p.rate;
}

// All conditions must hold, so a transition without any holds at once. Nothing is consumed here: a
// trigger must survive a transition that fails on a later condition.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
  for (const AnimatorCondition& c : t.conditions) {
    const ParamValue& v = params_[c.parameter];
    bool isInt = controller_->parameters[c.parameter].type == AnimatorParameterType::Int;
    float x = isInt ? static_cast<float>(v.i) : v.f;
    bool holds = false;
    switch (c.mode) {
      case ConditionMode::Greater:
        holds = x > c.threshold;
        break;
      case ConditionMode::Less:
        holds = x < c.threshold;
        break;
      case ConditionMode::Equals:
        // The threshold is stored as a float and rounded to the nearest integer, so 2.6 compares
        // as 3.
        holds = v.i == static_cast<int>(std::lround(c.threshold));
        break;
      case ConditionMode::NotEqual:
        holds = v.i != static_cast<int>(std::lround(c.threshold));
        break;
      case ConditionMode::True:
      case ConditionMode::Trigger:
        holds = v.b;
        break;
      case ConditionMode::False:
        holds = !v.b;
        break;
    }
    if (!holds) return false;
  }
  return true;
}

// Called only for the transition that fires. Layers are updated in index order, so a trigger used
// up by one layer is already down when the next layer tests its own transitions in the same frame.
void Animator::ConsumeTriggers(const AnimatorTransition& t) {
  for (const AnimatorCondition& c : t.conditions)
    if (c.mode == ConditionMode::Trigger) params_[c.parameter].b = false;
}

namespace {
// Normalised times add up frame by frame; a time this close to a mark has reached it.
constexpr float kTimeSlack = 1e-5f;

// Whether the step from n0 to n1 (normalised) reaches the exit time.
bool ExitReached(const AnimatorTransition& t, bool loop, float n0, float n1) {
  if (!t.hasExitTime) return true;
  const float e = t.exitTime - kTimeSlack;
  // Without looping, the test stays true once the time has been reached, so a transition whose
  // other conditions come late can still fire.
  if (!loop) return n1 >= e;
  if (t.exitTime >= 1) return n0 < e && e <= n1;
  // Counts the marks passed, one per cycle. With exit time 0.75, a step from 1.7 to 1.8 goes from
  // floor(0.95) = 0 to floor(1.05) = 1 and is a hit; a step from 1.8 to 1.9 stays at 1 and is not.
  return std::floor(n1 - e) > std::floor(n0 - e);
}
}  // namespace

void Animator::UpdateLayer(int layer, float dt) {
  LayerRun& run = layers_[layer];
  const AnimatorLayer& def = controller_->layers[layer];
  if (run.count == 0) Start(layer, def.defaultState, 0, 0);

  // Transitions, judged on the step this frame is about to take.
  const AnimatorTransition* fire = nullptr;
  {
    Playing& target = run.playing[run.count - 1];
    for (const AnimatorTransition& t : def.anyState) {
      // Compares with the state the layer is heading for, even in mid-fade. Otherwise a bool
      // condition that stays true would restart the state each frame.
      if (t.to == target.state && !t.canTransitionToSelf) continue;
      if (ConditionsHold(t)) {
        fire = &t;
        break;
      }
    }
    if (fire == nullptr && !run.inTransition) {
      const AnimatorState& s = def.states[target.state];
      // Only a look ahead: time itself moves in the loop at the end. The same rate and dt are
      // used, so the exit test sees the step that playback would take.
      float step = UpdateRate(s, target) * dt;
      for (int index : s.transitions) {
        const AnimatorTransition& t = def.transitions[index];
        if (ExitReached(t, s.loop, target.time, target.time + step) && ConditionsHold(t)) {
          fire = &t;
          break;
        }
      }
    }
  }
  if (fire != nullptr) {
    ConsumeTriggers(*fire);
    // From here on the last entry may be another state, and the slots may have shifted; the
    // `target` reference above is confined to its block for that reason.
    Start(layer, fire->to, fire->offset, fire->duration);
  }

  // The cross-fade moves on.
  if (run.inTransition) {
    // A fade that began just now already moves by this frame's dt. With a duration of 0.2 s and dt
    // of 0.05 s, its first frame shows the new state at 0.25 and the old ones sharing 0.75.
    run.fadeElapsed += dt;
    float p = run.fadeDuration > 0 ? std::min(run.fadeElapsed / run.fadeDuration, 1.0f) : 1.0f;
    if (p >= 1) {
      run.playing[0] = run.playing[run.count - 1];
      run.playing[0].weight = 1;
      run.count = 1;
      run.inTransition = false;
    } else {
      // The old states' start weights sum to 1, so they share 1 - p and the destination takes p.
      // The loop also scales the destination, whose weight is then set properly below.
      for (int i = 0; i < run.count; ++i) run.playing[i].weight = run.playing[i].startWeight * (1 - p);
      Playing& target = run.playing[run.count - 1];
      target.weight = target.startWeight + (1 - target.startWeight) * p;
    }
  }

  // Playback moves on; events of the states that count fire.
  for (int i = 0; i < run.count; ++i) {
    Playing& p = run.playing[i];
    const AnimatorState& s = def.states[p.state];
    p.prevTime = p.time;
    p.time += UpdateRate(s, p) * dt;
    CollectEvents(layer, s, p);
    // Cleared even if the entry was too faint for its events to count, so events at the start time
    // are not made up for later.
    p.fresh = false;
  }
}

void Animator::CollectEvents(int layer, const AnimatorState& s, const Playing& p) {
  // Weights in a layer sum to 1, so at most one state can hold more than half, and two fading
  // states cannot both fire their events.
  if (p.weight <= 0.5f) return;
  if (layer > 0 && layers_[layer].weight <= 0.5f) return;
  const AnimationClip* clip = nullptr;
  if (s.motion == MotionKind::Clip) {
    clip = s.clip.get();
  } else if (s.motion == MotionKind::Blend1D || s.motion == MotionKind::Blend2D) {
    size_t best = 0;
    for (size_t i = 1; i < s.children.size(); ++i)
      if (p.childWeight[i] > p.childWeight[best]) best = i;
    clip = s.children[best].clip.get();
  }
  if (clip == nullptr || clip->events.empty()) return;
  // Each frame covers (n0, n1], the first one [n0, n1]; both ends shifted by the
  // slack so that neighbouring frames still meet exactly.
  const float n0 = p.prevTime + kTimeSlack, n1 = p.time + kTimeSlack;
  auto passes = [&](float x) { return (x > n0 || (p.fresh && x >= p.prevTime)) && x <= n1; };
  if (!clip->loop) {
    for (const ClipEvent& e : clip->events)
      if (passes(e.time / clip->length)) pending_.push_back({&e.name, layer});
    return;
  }
  // A looping clip fires each event once per cycle passed (a few cycles at most, should
  // a frame be very long).
  const float first = std::floor(n0);
  // Cycles are whole numbers of normalised time. Going from 1.9 to 2.1 with an event at 0.05,
  // cycle 1 gives 1.05, already behind, and cycle 2 gives 2.05, which passes. The cap limits a
  // very long frame to four cycles' worth of events.
  const float last = std::min(std::floor(n1), first + 3);
  for (float cycle = first; cycle <= last; cycle += 1) {
    for (const ClipEvent& e : clip->events) {
      float x = cycle + e.time / clip->length;
      if (passes(x)) pending_.push_back({&e.name, layer});
    }
  }
}

// Adds up the layer's playing states in `pose`, each by its weight. Bones that no clip covers end
// with less than full weight, which Evaluate uses to decide how much of the pose below shows
// through.
void Animator::SampleLayer(int layer, Pose& pose) const {
  pose.Clear();
  const LayerRun& run = layers_[layer];
  const AnimatorLayer& def = controller_->layers[layer];
  for (int i = 0; i < run.count; ++i) {
    const Playing& p = run.playing[i];
    if (p.weight <= 0) continue;
    const AnimatorState& s = def.states[p.state];
    if (s.motion == MotionKind::Clip) {
      if (s.clip) s.clip->Sample(s.clip->ClipTime(p.time * s.clip->length), pose, p.weight);
      continue;
    }
    if (s.motion == MotionKind::None) continue;
    // Children that share a clip are sampled once, with their weights summed.
    std::array<float, AnimatorState::kMaxBlendChildren> w = p.childWeight;
    const size_t n = s.children.size();
    for (size_t a = 0; a < n; ++a) {
      if (w[a] <= 0) continue;
      for (size_t b = a + 1; b < n; ++b)
        if (w[b] > 0 && s.children[b].clip == s.children[a].clip) {
          w[a] += w[b];
          w[b] = 0;
        }
      const AnimationClip* clip = s.children[a].clip.get();
      if (clip != nullptr) clip->Sample(clip->ClipTime(p.time * clip->length), pose, p.weight * w[a]);
    }
  }
}

void Animator::Rebind() {
  skeleton_.Bind(&transform());
  for (int b = 0; b < kHumanBoneCount; ++b) {
    if (Transform* t = skeleton_.Get(static_cast<HumanBone>(b))) {
      bindRotation_[b] = t->LocalRotation();
      bindPosition_[b] = t->LocalPosition();
    } else {
      // A missing bone still gets a defined pose, as the blending in Evaluate runs over all bone
      // indices; the result for it is not written anywhere.
      bindRotation_[b] = Quaternion::Identity();
      bindPosition_[b] = HumanBoneRestOffset(static_cast<HumanBone>(b));
    }
  }
  // With no bone found yet (a tree still being built), look again next frame.
  bound_ = skeleton_.FoundCount() > 0;
}

void Animator::Evaluate(float deltaTime) {
  if (!controller_) return;
  // Must come before the first write to the bones, so that the bind pose is the one they had
  // before this animator moved them.
  if (!bound_) Rebind();
  // Receivers may swap the controller; its clips must outlive the events they name.
  std::shared_ptr<const AnimatorController> keep = controller_;
  const float dt = std::isfinite(deltaTime) ? std::max(deltaTime, 0.0f) * speed_ : 0.0f;

  for (int l = 0; l < LayerCount(); ++l) UpdateLayer(l, dt);

  // The first layer, with bind-pose filling whatever its clips leave out.
  SampleLayer(0, base_);
  for (int b = 0; b < kHumanBoneCount; ++b) {
    // The bind pose makes up the missing weight: a bone covered to 0.6 gets 0.4 of it, and a fully
    // covered bone gets none.
    base_.AddRotation(b, bindRotation_[b], 1 - std::min(base_.rotationWeight[b], 1.0f));
    base_.AddPosition(b, bindPosition_[b], 1 - std::min(base_.positionWeight[b], 1.0f));
  }
  std::array<Quaternion, kHumanBoneCount> rotation;
  std::array<Vector3, kHumanBoneCount> position;
  for (int b = 0; b < kHumanBoneCount; ++b) {
    rotation[b] = base_.Rotation(b);
    position[b] = base_.Position(b);
  }
  // Higher layers override their masked bones, as far as their clips cover them.
  for (int l = 1; l < LayerCount(); ++l) {
    const float w = layers_[l].weight;
    if (w <= 0) continue;
    SampleLayer(l, layer_);
    const auto& mask = controller_->layers[l].mask;
    for (int b = 0; b < kHumanBoneCount; ++b) {
      if (!mask[b]) continue;
      // Layer weight times coverage: a layer at 0.8 whose clips cover the bone to 0.5 moves it 0.4
      // of the way. Layers are applied in index order, so each one blends over the result of those
      // below it.
      float rw = w * std::min(layer_.rotationWeight[b], 1.0f);
      if (rw > 0) rotation[b] = Quaternion::Slerp(rotation[b], layer_.Rotation(b), rw);
      float pw = w * std::min(layer_.positionWeight[b], 1.0f);
      if (pw > 0) position[b] = Vector3::Lerp(position[b], layer_.Position(b), pw);
    }
  }
  for (int b = 0; b < kHumanBoneCount; ++b)
    if (Transform* t = skeleton_.Get(static_cast<HumanBone>(b))) {
      t->SetLocalRotation(rotation[b]);
      t->SetLocalPosition(position[b]);
    }

  if (pending_.empty()) return;
  // Swapping leaves pending_ empty for the next frame and keeps both buffers' storage for reuse.
  delivering_.swap(pending_);
  for (const PendingEvent& e : delivering_) {
    eventLayer_ = e.layer;
    // By index: a receiver may add components.
    for (size_t i = 0; i < gameObject().Components().size(); ++i)
      if (auto* r = dynamic_cast<IAnimationEventReceiver*>(gameObject().Components()[i].get()))
        r->OnAnimationEvent(*e.name);
  }
  eventLayer_ = -1;
  delivering_.clear();
}

// --- loading --------------------------------------------------------------------------

KA_REGISTER_COMPONENT(Animator)

void RegisterAnimLoaders() {
  // Both loaders simply hand the path to the type's own LoadFile and pass its result on.
  Resources::RegisterLoader<AnimationClip>({".anim.json"},
                                           [](const std::filesystem::path& f) { return AnimationClip::LoadFile(f); });
  Resources::RegisterLoader<AnimatorController>(
      {".controller.json"}, [](const std::filesystem::path& f) { return AnimatorController::LoadFile(f); });
  ComponentRegistry::Register<Animator>();
}

}  // namespace engine
