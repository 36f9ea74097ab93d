#pragma once
// An engine module (physics, tweens, audio, input, renderer, the preferences store)
// plugs into the frame loop through these hooks. The engine calls them in the order
// the modules were added; each hook runs at a fixed place in the frame:
//   BeginFrame (input)  -> per fixed step: FixedUpdate, then FixedStep
//   -> Update -> routines -> AfterRoutines (tweens) -> LateUpdate -> Render
//   -> OnGUI -> AfterGui -> end-of-frame routines -> EndFrame -> deferred destroys and scene changes.
namespace engine {

class Module {
 public:
  virtual ~Module() = default;
  virtual void BeginFrame() {}
  virtual void FixedStep(float /*fixedDeltaTime*/) {}
  virtual void AfterRoutines() {}
  virtual void Render() {}
  // After every component's OnGUI: the immediate overlay is finished and drawn here.
  virtual void AfterGui() {}
  virtual void EndFrame() {}
  // After every component has had its own notice.
  virtual void ApplicationPause(bool /*paused*/) {}
  virtual void ApplicationQuit() {}
};

}  // namespace engine
