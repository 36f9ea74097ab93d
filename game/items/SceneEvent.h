#pragma once
// Handlers wired in scene files: a list of (target object, method name) pairs that a
// widget fires, plus listeners added from code. The scene names each handler as
//
//   "onReach": [ { "target": "Result", "method": "OnNewOutfit" } ]
//
// and a component offers its methods by implementing SceneCallTarget. SceneButton
// hooks a button's clicks to such a list.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/data/SceneFile.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiEvent.h"

// A component whose methods scene handlers can call by name.
class SceneCallTarget {
 public:
  virtual ~SceneCallTarget() = default;
  // True when this component knows the method (and has run it).
  virtual bool CallByName(const std::string& method) = 0;
};

class SceneEvent {
 public:
  struct Call {
    engine::Ref<engine::GameObject> target;
    std::string method;
  };

  // From the scene file. Not resized once read: the scene's references point into it.
  std::vector<Call> calls;

  void AddListener(std::function<void()> listener) { listeners_.AddListener(std::move(listener)); }
  void RemoveAllListeners() { listeners_.RemoveAllListeners(); }
  // Scene handlers first, in the order listed, then code listeners. A handler whose
  // target is gone is skipped; one that names an unknown method is logged.
  void Invoke() const;
  size_t HandlerCount() const { return calls.size() + listeners_.ListenerCount(); }

 private:
  engine::UiEvent<> listeners_;
};

namespace engine {
template <>
struct FieldCodec<SceneEvent> {
  static bool Read(const Json::Value& in, SceneEvent& field, FieldContext& ctx) {
    if (!in.is_array()) return false;
    for (const auto& entry : in)
      if (!entry.is_object() || !entry.contains("target") || !entry.value("method", Json::Value()).is_string())
        return false;
    field.calls.assign(in.size(), SceneEvent::Call{});
    for (size_t i = 0; i < in.size(); ++i) {
      field.calls[i].method = in[i]["method"].get<std::string>();
      if (!FieldCodec<Ref<GameObject>>::Read(in[i]["target"], field.calls[i].target, ctx)) return false;
    }
    return true;
  }
};
}  // namespace engine

// Fires `onClick` whenever `button` (by default the button on this object) is clicked.
class SceneButton : public engine::Component {
  KA_COMPONENT(SceneButton)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("button", &SceneButton::button);
    f("onClick", &SceneButton::onClick);
  }

  engine::Ref<engine::Button> button;
  SceneEvent onClick;

  void Awake() override;
};
