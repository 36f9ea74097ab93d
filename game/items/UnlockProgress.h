#pragma once
// The unlock bars of the result screen. Every showing is one step towards the next
// outfit or arena: the new value is saved as soon as the bar starts to move, and the
// bar animates from the old value to it. A full bar fires onReach after its animation.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/data/ImageData.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "game/items/SceneEvent.h"

class UnlockProgressBase : public engine::Component, public SceneCallTarget {
  KA_COMPONENT(UnlockProgressBase)

 public:
  static constexpr float kDelay = 0.65f;
  static constexpr float kDuration = 0.95f;

  template <class F>
  static void DeclareFields(F& f) {
    f("fillProgress", &UnlockProgressBase::fillProgress);
    f("textProgress", &UnlockProgressBase::textProgress);
    f("getMoreButton", &UnlockProgressBase::getMoreButton);
    f("preview", &UnlockProgressBase::preview);
    f("onReach", &UnlockProgressBase::onReach);
  }

  engine::Ref<engine::Slider> fillProgress;
  engine::Ref<engine::Text> textProgress;
  std::string itemInProgress;
  engine::Ref<engine::Button> getMoreButton;
  engine::Ref<engine::Image> preview;
  SceneEvent onReach;
  engine::TweenHandle progressTween;

  virtual std::string GetItemInProgress() = 0;
  virtual std::shared_ptr<const engine::ImageData> GetPreview(const std::string& itemName) = 0;
  virtual float UnlockProgress() = 0;
  virtual void SetUnlockProgress(float value) = 0;
  virtual float StepPercent() = 0;

  void UpdateProgress();
  // The get-more button does nothing (yet).
  void GetMorePercent() {}

  // "35%" for 0.35: value × 100 rounded to the nearest integer, halves to even.
  static std::string PercentText(float value);

  bool CallByName(const std::string& method) override;
  void OnEnable() override;
  void OnDisable() override;

 protected:
  // The resource path of an item's preview picture, as an image widget names it.
  virtual std::string PreviewSprite(const std::string& itemName) = 0;

 private:
  void Show(float value);
  void HideGetMore();
};

// Works towards the next outfit. Its pace follows the arena cycle: quicker until the
// first arena has been won.
class UnlockProgressOutfit : public UnlockProgressBase {
  KA_COMPONENT(UnlockProgressOutfit)

 public:
  std::string GetItemInProgress() override;
  std::shared_ptr<const engine::ImageData> GetPreview(const std::string& itemName) override;
  float UnlockProgress() override;
  void SetUnlockProgress(float value) override;
  float StepPercent() override;

 protected:
  std::string PreviewSprite(const std::string& itemName) override;
};

// Works towards the next arena: the first four come one per showing, the later ones
// take a random share of the bar each time.
class UnlockProgressArena : public UnlockProgressBase {
  KA_COMPONENT(UnlockProgressArena)

 public:
  std::string GetItemInProgress() override;
  std::shared_ptr<const engine::ImageData> GetPreview(const std::string& itemName) override;
  float UnlockProgress() override;
  void SetUnlockProgress(float value) override;
  float StepPercent() override;

 protected:
  std::string PreviewSprite(const std::string& itemName) override;
};
