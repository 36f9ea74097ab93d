#pragma once
// The Animator plays an AnimatorController on the humanoid bones under its object
// (found by bone name, see Skeleton.h) and writes their local rotations and positions
// once per frame. Game code drives it through parameters:
//
//   static const int kGround = Animator::StringToHash("OnGround");
//   animator->SetFloat("Velocity", speed, dt, dt);   // damped
//   animator->SetBool(kGround, onGround);
//   animator->SetTrigger("Punch1");                   // held until a transition uses it
//   animator->SetLayerWeight(1, 0);                   // upper body follows the base layer
//   animator->Play("GetUpBack");
//
// Timing: the Animators module evaluates every enabled animator once per frame after
// Update and the routines, where game code sets parameters and triggers, and before
// LateUpdate, so that late followers see this frame's pose; the ragdoll pins its bodies
// toward that pose in the next frame's fixed steps. A trigger set in Update is
// therefore acted on in the same frame.
//
// Each frame, per layer: any-state transitions are checked first, in file order; then,
// unless a cross-fade is running, the transitions out of the current state. The first
// whose conditions hold (and whose exit time falls within this frame's step) fires and
// consumes the triggers it tests. A state reached by a transition starts at the
// transition's offset; a cross-fade hands the layer from whatever is playing to the
// new state over its duration, and may itself be interrupted by an any-state
// transition.
//
// Exit times: a state that does not loop is ready once its normalised time has reached
// the exit time; a looping state is ready only in the frame its playback passes the exit
// time (every cycle for exit times below 1, once for larger ones).
//
// Animation events: an event fires in the frame playback passes its time (the start
// time of a state included, and once per cycle of a looping state), provided that at
// that moment its state holds more than half of its layer and, on layers above the
// first, the layer's weight is above one half. Within a blend tree only the most
// heavily weighted child clip fires. Each fires, after the pose is written, on every
// component of the animator's object that implements IAnimationEventReceiver
// (disabled ones too), in component order.
//
// Bones without a curve in the playing clips keep their pose from when the animator
// bound its bones (first evaluation, or Rebind()). The animator keeps its state and
// parameters while disabled.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/Skeleton.h"
#include "engine/core/Component.h"
#include "engine/core/Module.h"

namespace engine {

class IAnimationEventReceiver {
 public:
  virtual ~IAnimationEventReceiver() = default;
  virtual void OnAnimationEvent(const std::string& name) = 0;
};

class Animator final : public Component {
  KA_COMPONENT(Animator)

 public:
  // Scene and template fields: "controller" (resource path), "speed", "unscaledTime".
  template <class F>
  static void DeclareFields(F& f) {
    f.Property("controller", &Animator::SetController)
        .Property("speed", &Animator::SetSpeed)
        .Property("unscaledTime", &Animator::SetUnscaledTime);
  }

  Animator();
  ~Animator() override;

  static constexpr int StringToHash(std::string_view name) { return AnimatorHash(name); }

  // Setting a controller resets every parameter to its default and every layer to its
  // default state at time 0. Null stops all animation (the bones keep their pose).
  void SetController(std::shared_ptr<const AnimatorController> controller);
  const AnimatorController* Controller() const { return controller_.get(); }

  // Parameters. An unknown name or a parameter of another type is logged once per
  // animator and parameter and otherwise ignored (reads give 0 / false).
  void SetFloat(std::string_view name, float value);
  void SetFloat(int id, float value);
  // Moves the value toward `value` as a first-order lag with time constant `dampTime`:
  // v += (value - v) * (1 - exp(-deltaTime / dampTime)). A damp time of 0 or less sets it.
  void SetFloat(std::string_view name, float value, float dampTime, float deltaTime);
  void SetFloat(int id, float value, float dampTime, float deltaTime);
  float GetFloat(std::string_view name) const;
  float GetFloat(int id) const;
  void SetBool(std::string_view name, bool value);
  void SetBool(int id, bool value);
  // For a trigger parameter: whether it is set and not yet consumed.
  bool GetBool(std::string_view name) const;
  bool GetBool(int id) const;
  void SetInteger(std::string_view name, int value);
  void SetInteger(int id, int value);
  int GetInteger(std::string_view name) const;
  int GetInteger(int id) const;
  void SetTrigger(std::string_view name);
  void SetTrigger(int id);
  void ResetTrigger(std::string_view name);
  void ResetTrigger(int id);
  bool HasParameter(std::string_view name) const { return HasParameter(StringToHash(name)); }
  bool HasParameter(int id) const;

  // Layers. The first layer's weight is always 1; setting it does nothing.
  int LayerCount() const { return static_cast<int>(layers_.size()); }
  int GetLayerIndex(std::string_view name) const;  // -1 when absent
  void SetLayerWeight(int layer, float weight);    // clamped to [0, 1]
  float GetLayerWeight(int layer) const;

  // Jumps to a state now (no cross-fade) at a normalised time. layer -1: the first
  // layer that has the state. An unknown state is logged and ignored.
  void Play(std::string_view state, int layer = -1, float normalizedTime = 0);
  void Play(int stateId, int layer = -1, float normalizedTime = 0);
  // Cross-fades to a state over `seconds`, as a transition would.
  void CrossFade(std::string_view state, float seconds, int layer = -1, float normalizedTime = 0);
  void CrossFade(int stateId, float seconds, int layer = -1, float normalizedTime = 0);

  // The state a layer is in; during a cross-fade, the state it is leaving. "" when the
  // layer does not exist.
  const std::string& CurrentStateName(int layer) const;
  // During a cross-fade, the state it is heading for; "" otherwise.
  const std::string& NextStateName(int layer) const;
  bool IsInTransition(int layer) const;
  // Normalised time of CurrentStateName(layer): 0 at its start, 1 at its end, and
  // counting on through the cycles of a looping state.
  float NormalizedTime(int layer) const;

  // Playback rate of everything, parameters' damping excluded; not below 0.
  float Speed() const { return speed_; }
  void SetSpeed(float speed);
  // Advance on unscaled (real) time, also while the game's time scale is 0.
  bool UnscaledTime() const { return unscaledTime_; }
  void SetUnscaledTime(bool unscaled) { unscaledTime_ = unscaled; }

  // The bones it drives; looked up at the first evaluation. Rebind() looks them up
  // again and takes their current pose as the pose of bones without curves.
  const Skeleton& Bones() const { return skeleton_; }
  void Rebind();

  // Advances by `deltaTime` seconds (times Speed()), writes the pose and fires the
  // events. The Animators module calls this once per frame.
  void Evaluate(float deltaTime);

  // While an event is being delivered: the index of the layer it comes from; -1 otherwise.
  int CurrentEventLayer() const { return eventLayer_; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  struct ParamValue {
    float f = 0;
    int i = 0;
    bool b = false;
  };
  struct Playing {
    int state = -1;
    uint32_t id = 0;
    float time = 0;  // normalised, counting on through loops
    float prevTime = 0;
    float weight = 0;
    float startWeight = 0;  // weight when the running cross-fade began
    float rate = 0;         // normalised time per second
    bool fresh = true;      // events at its start time are still to fire
    std::array<float, AnimatorState::kMaxBlendChildren> childWeight{};
  };
  static constexpr int kMaxPlaying = 4;
  struct LayerRun {
    std::array<Playing, kMaxPlaying> playing{};  // the last one is where the layer is heading
    int count = 0;
    uint32_t sourceId = 0;
    bool inTransition = false;
    float fadeElapsed = 0, fadeDuration = 0;
    float weight = 1;
  };
  struct PendingEvent {
    const std::string* name;
    int layer;
  };

  int ParamIndex(int id, AnimatorParameterType type, std::string_view name) const;
  void WarnOnce(int id, const std::string& text) const;
  int FindState(int stateId, int& layer) const;
  void Start(int layer, int state, float normalizedTime, float duration);
  float UpdateRate(const AnimatorState& state, Playing& p) const;
  bool ConditionsHold(const AnimatorTransition& t) const;
  void ConsumeTriggers(const AnimatorTransition& t);
  void UpdateLayer(int layer, float dt);
  void CollectEvents(int layer, const AnimatorState& state, const Playing& p);
  void SampleLayer(int layer, Pose& pose) const;
  int CurrentEntry(const LayerRun& run) const;

  std::shared_ptr<const AnimatorController> controller_;
  std::vector<ParamValue> params_;
  std::vector<LayerRun> layers_;
  uint32_t nextId_ = 1;
  float speed_ = 1;
  bool unscaledTime_ = false;

  Skeleton skeleton_;
  bool bound_ = false;
  std::array<Quaternion, kHumanBoneCount> bindRotation_{};
  std::array<Vector3, kHumanBoneCount> bindPosition_{};
  Pose base_, layer_;

  std::vector<PendingEvent> pending_, delivering_;
  int eventLayer_ = -1;
  mutable std::vector<int> warned_;
};

// Evaluates every enabled animator once per frame, after the routines (see Animator).
class Animators final : public Module {
 public:
  void AfterRoutines() override;
};

// Makes clips (".anim.json") and controllers (".controller.json") loadable through
// Resources::Load<AnimationClip> / Load<AnimatorController>, and the Animator known to
// scene and template files. Call once at start-up.
void RegisterAnimLoaders();

}  // namespace engine
