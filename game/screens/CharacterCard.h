#pragma once
// One outfit card on the home screen: the outfit's picture, a marker while it is
// equipped and a lock while it is not owned. Clicking an owned outfit's card equips it.
// A locked card says what unlocks it, and a tap on its lock says so in a toast: a
// card that does nothing when tapped reads as broken.
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"

class CharacterCard : public engine::Component {
  KA_COMPONENT(CharacterCard)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("icon", &CharacterCard::icon);
    f("selected", &CharacterCard::selected);
    f("locked", &CharacterCard::locked);
    f("lockHint", &CharacterCard::lockHint);
  }

  engine::Ref<engine::Image> icon;
  engine::Ref<engine::GameObject> selected;
  engine::Ref<engine::GameObject> locked;
  // The short unlock text on the lock ("NEXT 35%", "LOCKED"); optional.
  engine::Ref<engine::Text> lockHint;
  // Told the outfit id after a click has equipped it.
  std::function<void(const std::string&)> OnClick;

  const std::string& ID() const { return id; }
  void SetID(const std::string& value);
  // Whether the lock overlay is showing now.
  bool IsLocked() const;

  // Shows this outfit and decides, once, whether the card can be clicked at all.
  void Init(const std::string& _id);
  void Refresh();
  void OnClicked();
  // A tap on the lock overlay (its own button, since the card's is off while locked).
  void OnLockedClicked();

  // The text on the lock of this outfit's card, and the longer toast message.
  static std::string LockLabel(const std::string& outfit);
  static std::string UnlockMessage(const std::string& outfit);
  // Wins until the outfit bar at `progress` fills, at the pace the result screen's bar
  // uses with the arena cycle at `arenaUnlockIndex`; at least 1.
  static int WinsToFill(float progress, float arenaUnlockIndex);

 private:
  std::string id;
};
