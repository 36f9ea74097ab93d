#pragma once
// Action sets. A map is a named group of actions that it owns (the player's "Move" and
// "Attack"); an asset is a named group of maps. Names are looked up ignoring case.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/InputAction.h"

namespace engine {

class InputActionMap {
 public:
  explicit InputActionMap(std::string name);
  InputActionMap(const InputActionMap&) = delete;
  InputActionMap& operator=(const InputActionMap&) = delete;

  const std::string& name() const { return name_; }
  // A new, disabled action. A name already taken logs an error and returns that action.
  InputAction& AddAction(std::string name, InputActionType type = InputActionType::Button);
  // Null when absent.
  InputAction* FindAction(std::string_view name) const;
  const std::vector<std::unique_ptr<InputAction>>& actions() const { return actions_; }

  void Enable();
  void Disable();
  // Some action of the map is enabled.
  bool enabled() const;

 private:
  std::string name_;
  std::vector<std::unique_ptr<InputAction>> actions_;
};

class InputActionAsset {
 public:
  explicit InputActionAsset(std::string name = "");
  InputActionAsset(const InputActionAsset&) = delete;
  InputActionAsset& operator=(const InputActionAsset&) = delete;

  const std::string& name() const { return name_; }
  InputActionMap& AddActionMap(std::string name);
  // Takes a map built elsewhere (CreatePlayerActions). A name already taken logs an error
  // and keeps the map that is there.
  InputActionMap& AddActionMap(std::unique_ptr<InputActionMap> map);
  InputActionMap* FindActionMap(std::string_view name) const;
  // "Map/Action", or just "Action" for the first map that has one of that name. Null
  // when absent.
  InputAction* FindAction(std::string_view nameOrPath) const;
  const std::vector<std::unique_ptr<InputActionMap>>& actionMaps() const { return maps_; }

  void Enable();
  void Disable();
  bool enabled() const;

 private:
  std::string name_;
  std::vector<std::unique_ptr<InputActionMap>> maps_;
};

// The fighter's actions, map "Player", all disabled:
// - "Move" (Value, 2D): W/A/S/D and the arrow keys (two composites, diagonals normalised)
//   and "<Gamepad>/leftStick", which is also the control the on-screen stick drives.
// - "Attack" (Button): "<Keyboard>/space" and "<Gamepad>/buttonSouth". Not the mouse: its
//   clicks belong to the UI.
std::unique_ptr<InputActionMap> CreatePlayerActions();

}  // namespace engine
