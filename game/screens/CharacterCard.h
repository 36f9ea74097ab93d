#pragma once
// One outfit card on the home screen: the outfit's picture, a marker while it is
// equipped and a lock while it is not owned. Clicking an owned outfit's card equips it.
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
  }

  engine::Ref<engine::Image> icon;
  engine::Ref<engine::GameObject> selected;
  engine::Ref<engine::GameObject> locked;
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

 private:
  std::string id;
};
