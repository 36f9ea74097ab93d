/*
 * Stores input actions in two levels, where assets own maps and maps own actions, and passes
 * switching on or off down from asset to map to action. Lookups walk the vectors in the order
 * things were added, ignoring ASCII case, and the add methods run the same lookup first, so names
 * stay unique within their owner. CreatePlayerActions builds a ready map that an asset can then
 * take over.
 */
#include "engine/input/InputActionAsset.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {
namespace {

// Folds only A to Z, so "MOVE" matches "move" but accented letters must match byte for byte. The
// size check comes first because std::equal reads as many characters from b as a has.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

}  // namespace

// --- maps ---

InputActionMap::InputActionMap(std::string name) : name_(std::move(name)) {}

InputAction& InputActionMap::AddAction(std::string name, InputActionType type) {
  // On a clash the requested type is dropped: the caller gets the earlier action with its own type
  // and bindings, and further AddBinding calls extend that one.
  if (InputAction* existing = FindAction(name)) {
    Log::Error("input action map '" + name_ + "' already has an action '" + name + "'");
    return *existing;
  }
  // Each action has its own heap allocation, so references handed out earlier stay valid when the
  // vector grows.
  actions_.push_back(std::make_unique<InputAction>(std::move(name), type));
  actions_.back()->map_ = this;
  return *actions_.back();
}

InputAction* InputActionMap::FindAction(std::string_view name) const {
  for (const auto& a : actions_)
    if (SameName(a->name(), name)) return a.get();
  return nullptr;
}

void InputActionMap::Enable() {
  for (const auto& a : actions_) a->Enable();
}

void InputActionMap::Disable() {
  for (const auto& a : actions_) a->Disable();
}

bool InputActionMap::enabled() const {
  // True as soon as one action is on, so a partly enabled map counts as enabled and an empty map
  // does not.
  return std::any_of(actions_.begin(), actions_.end(), [](const auto& a) { return a->enabled(); });
}

// --- assets ---

InputActionAsset::InputActionAsset(std::string name) : name_(std::move(name)) {}

InputActionMap& InputActionAsset::AddActionMap(std::string name) {
  return AddActionMap(std::make_unique<InputActionMap>(std::move(name)));
}

InputActionMap& InputActionAsset::AddActionMap(std::unique_ptr<InputActionMap> map) {
  // A null map becomes a nameless empty one, so there is always something to return a reference
  // to. A second nameless map then clashes with the first.
  if (map == nullptr) map = std::make_unique<InputActionMap>("");
  if (InputActionMap* existing = FindActionMap(map->name())) {
    // The rejected map is still owned by the parameter and dies with its actions, so pointers
    // taken from it before the call must not be used afterwards.
    Log::Error("input action asset '" + name_ + "' already has a map '" + map->name() + "'");
    return *existing;
  }
  maps_.push_back(std::move(map));
  return *maps_.back();
}

InputActionMap* InputActionAsset::FindActionMap(std::string_view name) const {
  for (const auto& m : maps_)
    if (SameName(m->name(), name)) return m.get();
  return nullptr;
}

InputAction* InputActionAsset::FindAction(std::string_view nameOrPath) const {
  // Splits at the first slash: "Player/Move" looks for "Move" in the map "Player" alone, with no
  // fallback to other maps. An action whose own name holds a slash cannot be found by that bare
  // name.
  if (size_t slash = nameOrPath.find('/'); slash != std::string_view::npos) {
    InputActionMap* map = FindActionMap(nameOrPath.substr(0, slash));
    return map != nullptr ? map->FindAction(nameOrPath.substr(slash + 1)) : nullptr;
  }
  for (const auto& m : maps_)
    if (InputAction* a = m->FindAction(nameOrPath)) return a;
  return nullptr;
}

void InputActionAsset::Enable() {
  for (const auto& m : maps_) m->Enable();
}

void InputActionAsset::Disable() {
  for (const auto& m : maps_) m->Disable();
}

bool InputActionAsset::enabled() const {
  return std::any_of(maps_.begin(), maps_.end(), [](const auto& m) { return m->enabled(); });
}

// --- the fighter's set ---

std::unique_ptr<InputActionMap> CreatePlayerActions() {
  auto map = std::make_unique<InputActionMap>("Player");
  map->AddAction("Move", InputActionType::Value)
      .AddCompositeBinding({"<Keyboard>/w", "<Keyboard>/s", "<Keyboard>/a", "<Keyboard>/d"})
      .AddCompositeBinding(
          {"<Keyboard>/upArrow", "<Keyboard>/downArrow", "<Keyboard>/leftArrow", "<Keyboard>/rightArrow"})
      .AddBinding("<Gamepad>/leftStick");
  map->AddAction("Attack", InputActionType::Button).AddBinding("<Keyboard>/space").AddBinding("<Gamepad>/buttonSouth");
  return map;
}

}  // namespace engine
