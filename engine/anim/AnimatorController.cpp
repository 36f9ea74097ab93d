/*
 * Turns controller JSON into an AnimatorController whose parameter and state names are resolved to
 * vector indices. Parse creates the controller and a Reader, which fills it top down: parameters
 * first, then each layer with its states before its transitions, because each reference is looked
 * up in what has already been read. Every reading step returns false on a problem, and that false
 * travels up to Parse, which logs the first recorded reason and returns null instead of a
 * half-filled controller. A clip that cannot be loaded is the exception: it is logged, left null,
 * and reading goes on.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/data/Json.h"
#include "engine/data/Resources.h"

namespace engine {
namespace {

// Reading stops at the first problem; `why` says what it was.
class Reader {
 public:
  Reader(const std::string& source, const AnimatorController::ClipSource& clips) : source_(source), clips_(clips) {}

  // Returns false so that a caller can report and leave in one statement. A reason already set is
  // kept, so a later call cannot replace the most specific message with a vaguer one.
  bool Fail(std::string why) {
    if (why_.empty()) why_ = std::move(why);
    return false;
  }
  const std::string& Why() const { return why_; }

  // Parameters have to be read before layers, since blend trees, speed parameters and conditions
  // store indices into c.parameters. A controller may leave out "parameters", but it needs at
  // least one layer.
  bool Read(const Json::Value& d, AnimatorController& c) {
    if (!d.is_object()) return Fail("not a JSON object");
    if (auto it = d.find("parameters"); it != d.end()) {
      if (!it->is_array()) return Fail("\"parameters\" is not an array");
      for (const Json::Value& p : *it)
        if (!ReadParameter(p, c)) return false;
    }
    auto layers = d.find("layers");
    if (layers == d.end() || !layers->is_array() || layers->empty()) return Fail("\"layers\" is missing or empty");
    for (const Json::Value& l : *layers) {
      // The layer is appended before it is read, so its own index is already layers.size() - 1
      // inside ReadLayer. The reference passed along stays valid because ReadLayer sees the
      // controller as const and cannot grow the vector.
      c.layers.emplace_back();
      if (!ReadLayer(l, c, c.layers.back())) return false;
    }
    return true;
  }

 private:
  // The string at `key`, `fallback` when absent; false when present but not a string.
  static bool OptionalString(const Json::Value& o, const char* key, std::string& out, const std::string& fallback) {
    auto it = o.find(key);
    if (it == o.end()) {
      out = fallback;
      return true;
    }
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
  }

  // The return value says whether the key is present, not whether its value is good; `ok` tells
  // that. `out` is written only for a finite number, so an absent or bad value leaves the caller's
  // default in place. The finite test also refuses numbers too large for a float, such as 1e39.
  static bool OptionalNumber(const Json::Value& o, const char* key, float& out, bool& ok) {
    auto it = o.find(key);
    if (it == o.end()) return false;
    ok = it->is_number() && std::isfinite(it->get<float>());
    if (ok) out = it->get<float>();
    return true;
  }

  // An absent key is a success and leaves `out` alone, which is how the member initialisers act as
  // file defaults: a state without "speed" keeps 1, a transition without "duration" keeps 0.1.
  bool Number(const Json::Value& o, const char* key, float& out, const std::string& where) {
    bool ok = true;
    if (OptionalNumber(o, key, out, ok) && !ok) return Fail(where + ": \"" + key + "\" is not a number");
    return true;
  }

  bool ReadParameter(const Json::Value& p, AnimatorController& c) {
    if (!p.is_object()) return Fail("a parameter is not an object");
    auto name = p.find("name");
    if (name == p.end() || !name->is_string() || name->get_ref<const std::string&>().empty())
      return Fail("a parameter has no name");
    AnimatorParameter param;
    param.name = name->get<std::string>();
    param.hash = AnimatorHash(param.name);
    // Compares hashes, not names, so two different names that hash alike are refused as well.
    // Lookups go by hash alone and would otherwise always reach the first of the two.
    if (c.FindParameter(param.hash) >= 0) return Fail("parameter '" + param.name + "' is declared twice");
    auto type = p.find("type");
    // A missing or non-string type becomes the empty string, which matches none of the names below
    // and ends in the same error as an unknown type.
    std::string t = type != p.end() && type->is_string() ? type->get<std::string>() : "";
    if (t == "float")
      param.type = AnimatorParameterType::Float;
    else if (t == "int")
      param.type = AnimatorParameterType::Int;
    else if (t == "bool")
      param.type = AnimatorParameterType::Bool;
    else if (t == "trigger")
      param.type = AnimatorParameterType::Trigger;
    else
      return Fail("parameter '" + param.name + "': type must be float, int, bool or trigger");
    // The default must fit the declared type: a bool parameter with default 1 is refused, not
    // converted. Without the key, the zero or false from AnimatorParameter stands.
    if (auto def = p.find("default"); def != p.end()) {
      switch (param.type) {
        case AnimatorParameterType::Float:
          if (!def->is_number()) return Fail("parameter '" + param.name + "': default is not a number");
          param.defaultFloat = def->get<float>();
          break;
        case AnimatorParameterType::Int:
          if (!Json::FromValue(*def, param.defaultInt))
            return Fail("parameter '" + param.name + "': default is not an integer");
          break;
        case AnimatorParameterType::Bool:
        case AnimatorParameterType::Trigger:
          if (!def->is_boolean()) return Fail("parameter '" + param.name + "': default is not true or false");
          param.defaultBool = def->get<bool>();
          break;
      }
    }
    c.parameters.push_back(std::move(param));
    return true;
  }

  // A parameter of one of the allowed types, by name.
  bool ParameterRef(const Json::Value& v, const AnimatorController& c, const std::string& where, int& out,
                    bool floatOnly) {
    if (!v.is_string()) return Fail(where + ": names no parameter");
    // `out` receives -1 when nothing matches, so callers may use it as an index only after a true
    // result.
    out = c.FindParameter(AnimatorHash(v.get_ref<const std::string&>()));
    if (out < 0) return Fail(where + ": no parameter '" + v.get<std::string>() + "'");
    // Blend axes and speed parameters ask for floats only. Conditions accept every type here, and
    // ReadCondition then checks the type against the mode.
    if (floatOnly && c.parameters[out].type != AnimatorParameterType::Float)
      return Fail(where + ": parameter '" + v.get<std::string>() + "' is not a float");
    return true;
  }

  // An empty ClipSource tests false, which selects the resource store. A null clip is returned
  // without calling Fail, so the controller still loads and callers have to test the pointer
  // before using it.
  std::shared_ptr<const AnimationClip> Clip(const std::string& path) {
    std::shared_ptr<const AnimationClip> clip = clips_ ? clips_(path) : Resources::Load<AnimationClip>(path);
    if (!clip) Log::Error("animator controller '" + source_ + "': missing clip '" + path + "'");
    return clip;
  }

  // The order inside a layer matters: defaultState, anyState and transitions all name states, so
  // the full state list has to be in place before any of them is read.
  bool ReadLayer(const Json::Value& l, const AnimatorController& c, AnimatorLayer& layer) {
    if (!l.is_object()) return Fail("a layer is not an object");
    // The layer is already in c.layers, so the first unnamed layer is called "Layer 0" and the
    // next one "Layer 1".
    if (!OptionalString(l, "name", layer.name, "Layer " + std::to_string(c.layers.size() - 1)))
      return Fail("a layer's name is not a string");
    const std::string where = "layer '" + layer.name + "'";
    if (!Number(l, "weight", layer.weight, where)) return false;
    layer.weight = std::clamp(layer.weight, 0.0f, 1.0f);
    if (auto m = l.find("mask"); m != l.end()) {
      if (!m->is_array()) return Fail(where + ": \"mask\" is not an array of bone names");
      // A mask that is present starts with no bones and gains those it lists, so an empty array
      // selects none, whereas leaving the key out selects all of them.
      layer.mask.fill(false);
      for (const Json::Value& b : *m) {
        auto bone = b.is_string() ? HumanBoneFromName(b.get_ref<const std::string&>()) : std::nullopt;
        if (!bone) return Fail(where + ": the mask names an unknown bone");
        layer.mask[BoneIndex(*bone)] = true;
      }
    } else {
      layer.mask.fill(true);
    }

    auto states = l.find("states");
    if (states == l.end() || !states->is_array() || states->empty())
      return Fail(where + ": \"states\" is missing or empty");
    for (const Json::Value& s : *states) {
      // Read into a local and appended only after the duplicate test; if it were already in the
      // list, FindState would find the state itself and report every one as a duplicate.
      AnimatorState state;
      if (!ReadState(s, c, where, state)) return false;
      if (layer.FindState(state.hash) >= 0) return Fail(where + ": state '" + state.name + "' is declared twice");
      layer.states.push_back(std::move(state));
    }
    // Without the key, defaultState stays 0, the first state listed, which exists because an empty
    // list was refused above.
    if (auto def = l.find("defaultState"); def != l.end()) {
      if (!def->is_string()) return Fail(where + ": \"defaultState\" is not a state name");
      layer.defaultState = layer.FindState(AnimatorHash(def->get_ref<const std::string&>()));
      if (layer.defaultState < 0) return Fail(where + ": no state '" + def->get<std::string>() + "' to start in");
    }

    if (auto any = l.find("anyState"); any != l.end()) {
      if (!any->is_array()) return Fail(where + ": \"anyState\" is not an array");
      for (const Json::Value& t : *any) {
        AnimatorTransition tr;
        if (!ReadTransition(t, c, layer, where, true, tr)) return false;
        // Kept apart from layer.transitions because `from` stays -1 here and cannot index
        // layer.states.
        layer.anyState.push_back(std::move(tr));
      }
    }
    if (auto list = l.find("transitions"); list != l.end()) {
      if (!list->is_array()) return Fail(where + ": \"transitions\" is not an array");
      for (const Json::Value& t : *list) {
        AnimatorTransition tr;
        if (!ReadTransition(t, c, layer, where, false, tr)) return false;
        // Has to run before the push: size() is then the index this transition is about to get, so
        // the third one read is recorded as 2. tr.from is a valid index because ReadTransition
        // succeeded.
        layer.states[tr.from].transitions.push_back(static_cast<int>(layer.transitions.size()));
        layer.transitions.push_back(std::move(tr));
      }
    }
    return true;
  }

  // Fills in the name, speed and motion. A state has a clip or a blend tree, never both; with
  // neither, motion stays None and reading still succeeds.
  bool ReadState(const Json::Value& s, const AnimatorController& c, const std::string& layerWhere,
                 AnimatorState& state) {
    if (!s.is_object()) return Fail(layerWhere + ": a state is not an object");
    auto name = s.find("name");
    if (name == s.end() || !name->is_string() || name->get_ref<const std::string&>().empty())
      return Fail(layerWhere + ": a state has no name");
    state.name = name->get<std::string>();
    state.hash = AnimatorHash(state.name);
    const std::string where = layerWhere + ", state '" + state.name + "'";
    if (!Number(s, "speed", state.speed, where)) return false;
    if (auto sp = s.find("speedParameter"); sp != s.end())
      if (!ParameterRef(*sp, c, where + " speedParameter", state.speedParameter, true)) return false;

    auto clip = s.find("clip");
    auto tree = s.find("blendTree");
    if (clip != s.end() && tree != s.end()) return Fail(where + ": has both a clip and a blend tree");
    if (clip != s.end()) {
      if (!clip->is_string()) return Fail(where + ": \"clip\" is not a resource path");
      state.motion = MotionKind::Clip;
      state.clipPath = clip->get<std::string>();
      state.clip = Clip(state.clipPath);
      // A missing clip leaves the state not looping.
      state.loop = state.clip && state.clip->loop;
      return true;
    }
    if (tree == s.end()) return true;  // an empty state
    if (!tree->is_object()) return Fail(where + ": \"blendTree\" is not an object");
    std::string type;
    // An absent type comes back as an empty string and is refused by the final else below, so
    // there is no default kind of tree.
    if (!OptionalString(*tree, "type", type, "")) return Fail(where + ": blend tree type must be 1d or 2d");
    if (type == "1d") {
      state.motion = MotionKind::Blend1D;
      auto p = tree->find("parameter");
      if (p == tree->end() || !ParameterRef(*p, c, where + " blend parameter", state.parameterX, true)) return false;
    } else if (type == "2d") {
      state.motion = MotionKind::Blend2D;
      auto x = tree->find("x");
      auto y = tree->find("y");
      if (x == tree->end() || y == tree->end()) return Fail(where + ": a 2d blend tree needs \"x\" and \"y\"");
      if (!ParameterRef(*x, c, where + " blend x", state.parameterX, true)) return false;
      if (!ParameterRef(*y, c, where + " blend y", state.parameterY, true)) return false;
    } else {
      return Fail(where + ": blend tree type must be 1d or 2d");
    }
    auto children = tree->find("children");
    if (children == tree->end() || !children->is_array() || children->empty())
      return Fail(where + ": the blend tree has no children");
    if (children->size() > AnimatorState::kMaxBlendChildren)
      return Fail(where + ": the blend tree has more than " + std::to_string(AnimatorState::kMaxBlendChildren) +
                  " children");
    for (const Json::Value& ch : *children) {
      if (!ch.is_object()) return Fail(where + ": a blend child is not an object");
      BlendChild child;
      auto path = ch.find("clip");
      if (path == ch.end() || !path->is_string()) return Fail(where + ": a blend child has no clip");
      child.clipPath = path->get<std::string>();
      // The tree's kind decides which coordinate a child must carry; the other one keeps its
      // default and is not looked for in the file.
      if (state.motion == MotionKind::Blend1D) {
        auto th = ch.find("threshold");
        if (th == ch.end() || !th->is_number()) return Fail(where + ": a blend child has no threshold");
        child.threshold = th->get<float>();
      } else {
        auto pos = ch.find("position");
        if (pos == ch.end() || !pos->is_array() || pos->size() != 2 || !(*pos)[0].is_number() || !(*pos)[1].is_number())
          return Fail(where + ": a blend child has no [x, y] position");
        child.position = {(*pos)[0].get<float>(), (*pos)[1].get<float>()};
        // The limit is on the squared distance, so positions closer than 0.00001 count as shared:
        // a gap of 0.000001 squares to 1e-12 and is refused, a gap of 0.001 squares to 1e-6 and
        // passes. Gradient bands need a direction between each pair of children, which coincident
        // points do not have.
        for (const BlendChild& other : state.children)
          if ((other.position - child.position).SqrMagnitude() < 1e-10f)
            return Fail(where + ": two blend children share a position");
      }
      child.clip = Clip(child.clipPath);
      state.children.push_back(std::move(child));
    }
    // Puts neighbours in threshold order whatever the file order. Equal thresholds are allowed and
    // the stable sort keeps them as listed: thresholds 0, 1, 0 become first, third, second child.
    if (state.motion == MotionKind::Blend1D)
      std::stable_sort(state.children.begin(), state.children.end(),
                       [](const BlendChild& a, const BlendChild& b) { return a.threshold < b.threshold; });
    // Runs after the sort, so in a 1d tree the child with the lowest threshold decides, not the
    // one listed first: with thresholds 2 then 0, the second child's clip sets the flag. front()
    // is valid because an empty child list was refused.
    state.loop = state.children.front().clip && state.children.front().clip->loop;
    return true;
  }

  // Resolves both ends first, since the later messages name the states. `layer` must already hold
  // all its states.
  bool ReadTransition(const Json::Value& t, const AnimatorController& c, const AnimatorLayer& layer,
                      const std::string& layerWhere, bool any, AnimatorTransition& tr) {
    if (!t.is_object()) return Fail(layerWhere + ": a transition is not an object");
    auto stateRef = [&](const char* key, int& out) {
      auto it = t.find(key);
      if (it == t.end() || !it->is_string()) return Fail(layerWhere + ": a transition has no \"" + key + "\" state");
      out = layer.FindState(AnimatorHash(it->get_ref<const std::string&>()));
      if (out < 0) return Fail(layerWhere + ": a transition names no state '" + it->get<std::string>() + "'");
      return true;
    };
    // For an any-state transition the short circuit skips the lookup, so a "from" key there is
    // ignored and tr.from stays -1.
    if (!any && !stateRef("from", tr.from)) return false;
    if (!stateRef("to", tr.to)) return false;
    // The test on `any` also keeps layer.states from being indexed with -1.
    const std::string where = layerWhere + ", transition " +
                              (any ? std::string("from any state") : "from '" + layer.states[tr.from].name + "'") +
                              " to '" + layer.states[tr.to].name + "'";
    if (!Number(t, "duration", tr.duration, where)) return false;
    if (tr.duration < 0) return Fail(where + ": negative duration");
    if (!Number(t, "offset", tr.offset, where)) return false;
    if (tr.offset < 0) return Fail(where + ": negative offset");
    bool ok = true;
    // Uses OptionalNumber instead of Number because presence itself matters: an exitTime of 0
    // still sets hasExitTime. Values above 1 are accepted, so 1.5 is valid.
    if (OptionalNumber(t, "exitTime", tr.exitTime, ok)) {
      if (!ok || tr.exitTime < 0) return Fail(where + ": \"exitTime\" is not a normalised time");
      if (any) return Fail(where + ": an any-state transition has no exit time");
      tr.hasExitTime = true;
    }
    if (auto self = t.find("canTransitionToSelf"); self != t.end()) {
      if (!self->is_boolean()) return Fail(where + ": \"canTransitionToSelf\" is not true or false");
      tr.canTransitionToSelf = self->get<bool>();
    }
    if (auto conds = t.find("conditions"); conds != t.end()) {
      if (!conds->is_array()) return Fail(where + ": \"conditions\" is not an array");
      for (const Json::Value& cj : *conds) {
        AnimatorCondition cond;
        if (!ReadCondition(cj, c, where, cond)) return false;
        tr.conditions.push_back(cond);
      }
    }
    // All conditions have to hold, and an empty list holds trivially, so such a transition would
    // have nothing to wait for. An empty "conditions" array counts as having none.
    if (tr.conditions.empty() && !tr.hasExitTime)
      return Fail(where + ": a transition needs a condition or an exit time");
    return true;
  }

  // The parameter is resolved before the mode, because its type picks the default mode and limits
  // which modes are valid.
  bool ReadCondition(const Json::Value& cj, const AnimatorController& c, const std::string& where,
                     AnimatorCondition& cond) {
    if (!cj.is_object()) return Fail(where + ": a condition is not an object");
    auto p = cj.find("parameter");
    if (p == cj.end() || !ParameterRef(*p, c, where, cond.parameter, false)) return false;
    const AnimatorParameter& param = c.parameters[cond.parameter];
    std::string mode;
    // Only triggers have a default mode. For other types the empty string matches no branch below,
    // so leaving out "mode" is an error.
    if (!OptionalString(cj, "mode", mode, param.type == AnimatorParameterType::Trigger ? "trigger" : ""))
      return Fail(where + ": a condition's mode is not a string");
    using T = AnimatorParameterType;
    // Floats and ints share greater and less; equals and notEqual need an int, so "equals" on a
    // float falls through to the error.
    bool numeric = param.type == T::Float || param.type == T::Int;
    bool needsThreshold = false;
    if (mode == "greater" && numeric)
      cond.mode = ConditionMode::Greater, needsThreshold = true;
    else if (mode == "less" && numeric)
      cond.mode = ConditionMode::Less, needsThreshold = true;
    else if (mode == "equals" && param.type == T::Int)
      cond.mode = ConditionMode::Equals, needsThreshold = true;
    else if (mode == "notEqual" && param.type == T::Int)
      cond.mode = ConditionMode::NotEqual, needsThreshold = true;
    else if (mode == "true" && param.type == T::Bool)
      cond.mode = ConditionMode::True;
    else if (mode == "false" && param.type == T::Bool)
      cond.mode = ConditionMode::False;
    else if (mode == "trigger" && param.type == T::Trigger)
      cond.mode = ConditionMode::Trigger;
    else
      return Fail(where + ": mode '" + mode + "' does not apply to parameter '" + param.name + "'");
    // Only the four comparing modes read a threshold; one written beside true, false or trigger is
    // ignored.
    if (needsThreshold) {
      auto th = cj.find("threshold");
      if (th == cj.end() || !th->is_number())
        return Fail(where + ": condition on '" + param.name + "' has no threshold");
      cond.threshold = th->get<float>();
    }
    return true;
  }

  // Both references are borrowed from the constructor's arguments, so a Reader must not outlive
  // them. Parse keeps it as a local for the length of one call.
  const std::string& source_;
  const AnimatorController::ClipSource& clips_;
  std::string why_;
};

}  // namespace

// Linear scan returning the first match, or -1. The index, unlike a pointer, stays good while the
// vector grows, which is why transitions store indices.
int AnimatorLayer::FindState(int hash) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].hash == hash) return static_cast<int>(i);
  return -1;
}

int AnimatorController::FindParameter(int hash) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].hash == hash) return static_cast<int>(i);
  return -1;
}

// The controller is handed out only after Read succeeds completely; on failure the partly filled
// object is released when `c` goes out of scope.
std::shared_ptr<AnimatorController> AnimatorController::Parse(std::string_view text, const std::string& source,
                                                              const ClipSource& clips) {
  auto c = std::make_shared<AnimatorController>();
  c->name = source;
  Reader reader(source, clips);
  std::optional<Json::Value> doc = Json::Parse(text);
  if (!doc) {
    reader.Fail("not JSON");
  } else {
    // Typed reads from a JSON value can throw on a mismatch. Catching the library's exception here
    // turns that into the same logged null result as any failed check; other exceptions pass
    // through to the caller.
    try {
      if (reader.Read(*doc, *c)) return c;
    } catch (const nlohmann::ordered_json::exception& e) {
      reader.Fail(e.what());
    }
  }
  Log::Error("animator controller '" + source + "': " + reader.Why());
  return nullptr;
}

// A file that cannot be opened gives null without a log entry, while bad content is logged by
// Parse under the file's path. Clips come from the resource store, as no ClipSource is passed.
// Binary mode hands the bytes to the parser without newline translation.
std::shared_ptr<AnimatorController> AnimatorController::LoadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return nullptr;
  std::ostringstream s;
  s << in.rdbuf();
  return Parse(s.str(), file.string());
}

std::vector<std::string> AnimatorController::ClipPaths() const {
  std::vector<std::string> out;
  auto add = [&](const std::string& p) {
    // Blend-tree and motionless states have an empty clipPath, which is skipped. The search keeps
    // the first occurrence of a path shared by several states.
    if (!p.empty() && std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
  };
  for (const AnimatorLayer& l : layers)
    for (const AnimatorState& s : l.states) {
      add(s.clipPath);
      // Follows the stored order, so the children of a 1d tree come by ascending threshold, as
      // ReadState sorted them.
      for (const BlendChild& ch : s.children) add(ch.clipPath);
    }
  return out;
}

}  // namespace engine
