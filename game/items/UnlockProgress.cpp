/*
 * Moves an unlock bar one step each time its object is enabled and shows the item being worked
 * towards. The shared base owns the sequence: find the item, read the old progress, compute the
 * new one, start the tween, store the result. The outfit and arena classes supply the values from
 * their catalogue singletons, and an absent catalogue reads as no item and zero progress. The
 * tween works only on the values it captured, so storing the new progress does not disturb the
 * animation.
 */
#include "game/items/UnlockProgress.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Random.h"
#include "game/items/ArenaItem.h"
#include "game/items/OutfitItem.h"

KA_REGISTER_COMPONENT(UnlockProgressOutfit)
KA_REGISTER_COMPONENT(UnlockProgressArena)

namespace {

template <class C>
std::string PreviewPathOf(C* catalogue, const std::string& itemName) {
  if (catalogue == nullptr) return "";
  auto define = catalogue->Define();
  return define ? define->prefabFolder + "/Preview/" + itemName : "";
}

// Without an arena catalogue the index is 0, which selects the early pace in both StepPercent
// methods.
float ArenaUnlockIndex() {
  ArenaItem* arenas = ArenaItem::Instance();
  return arenas != nullptr ? arenas->UnlockIndex() : 0.0f;
}

}  // namespace

// 0.125 gives 12.5 and so "12%", while 0.375 gives 37.5 and so "38%".
std::string UnlockProgressBase::PercentText(float value) {
  // lrint follows the default rounding mode, which sends halves to the even side.
  const long percent = std::lrint(static_cast<double>(value * 100.0f));
  return std::to_string(percent) + "%";
}

// Returning false lets SceneEvent::Invoke try the next call target on the same object.
bool UnlockProgressBase::CallByName(const std::string& method) {
  if (method == "GetMorePercent") GetMorePercent();
  else if (method == "UpdateProgress") UpdateProgress();
  else return false;
  return true;
}

void UnlockProgressBase::OnEnable() {
  itemInProgress = GetItemInProgress();
  if (itemInProgress.empty()) return;  // everything is owned: nothing to move or save
  // The picture is fetched only to learn whether it exists; the widget itself takes a path. An
  // item without one leaves the present sprite alone.
  if (GetPreview(itemInProgress) != nullptr)
    if (engine::Image* image = preview.Get()) image->SetSprite(PreviewSprite(itemInProgress));
  UpdateProgress();
}

void UnlockProgressBase::OnDisable() {
  // Leaving the screen ends the showing; the step is already saved, the reward is not given.
  progressTween.Kill(false);
  progressTween.Reset();
}

void UnlockProgressBase::UpdateProgress() {
  const float start = UnlockProgress();
  // The clamp makes the last step land on exactly 1: from an empty bar, steps of 0.35 give 0.35,
  // 0.70 and then 1.05, cut to 1. The completion test below relies on that.
  const float end = std::clamp(start + StepPercent(), 0.0f, 1.0f);
  HideGetMore();
  Show(start);

  // A repeated call must not leave two tweens writing to the same slider.
  progressTween.Kill(false);
  engine::Ref<UnlockProgressBase> self = this;
  progressTween = engine::Tweening::Float(0.0f, 1.0f, kDuration,
                                          [self, start, end](float t) {
                                            if (UnlockProgressBase* bar = self.Get())
                                              bar->Show(start + std::clamp(t, 0.0f, 1.0f) * (end - start));
                                          })
                      .SetDelay(kDelay)
                      .SetTarget(this)
                      .OnComplete([self, end] {
                        UnlockProgressBase* bar = self.Get();
                        if (bar == nullptr || end < 1.0f || bar->itemInProgress.empty()) return;
                        bar->HideGetMore();
                        bar->onReach.Invoke();
                      });
  SetUnlockProgress(end);
}

void UnlockProgressBase::Show(float value) {
  engine::Slider* slider = fillProgress.Get();
  if (slider != nullptr) {
    slider->SetValue(value);
    // The text uses the value the slider reports back, so number and bar agree.
    value = slider->Value();
  }
  if (engine::Text* text = textProgress.Get()) text->SetText(PercentText(value));
}

void UnlockProgressBase::HideGetMore() {
  if (engine::Button* b = getMoreButton.Get()) b->gameObject().SetActive(false);
}

// --- outfits ---

std::string UnlockProgressOutfit::GetItemInProgress() {
  OutfitItem* outfits = OutfitItem::Instance();
  return outfits != nullptr ? outfits->GetItemInProgress() : "";
}
std::shared_ptr<const engine::ImageData> UnlockProgressOutfit::GetPreview(const std::string& itemName) {
  OutfitItem* outfits = OutfitItem::Instance();
  return outfits != nullptr ? outfits->GetPreview(itemName) : nullptr;
}
float UnlockProgressOutfit::UnlockProgress() {
  OutfitItem* outfits = OutfitItem::Instance();
  return outfits != nullptr ? outfits->UnlockProgress() : 0.0f;
}
void UnlockProgressOutfit::SetUnlockProgress(float value) {
  if (OutfitItem* outfits = OutfitItem::Instance()) outfits->SetUnlockProgress(value);
}
// From an empty bar, 0.35 fills it in three showings and 0.25 in four.
float UnlockProgressOutfit::StepPercent() { return ArenaUnlockIndex() < 1 ? 0.35f : 0.25f; }
std::string UnlockProgressOutfit::PreviewSprite(const std::string& itemName) {
  return PreviewPathOf(OutfitItem::Instance(), itemName);
}

// --- arenas ---

std::string UnlockProgressArena::GetItemInProgress() {
  ArenaItem* arenas = ArenaItem::Instance();
  return arenas != nullptr ? arenas->GetItemInProgress() : "";
}
std::shared_ptr<const engine::ImageData> UnlockProgressArena::GetPreview(const std::string& itemName) {
  ArenaItem* arenas = ArenaItem::Instance();
  return arenas != nullptr ? arenas->GetPreview(itemName) : nullptr;
}
float UnlockProgressArena::UnlockProgress() {
  ArenaItem* arenas = ArenaItem::Instance();
  return arenas != nullptr ? arenas->UnlockProgress() : 0.0f;
}
void UnlockProgressArena::SetUnlockProgress(float value) {
  if (ArenaItem* arenas = ArenaItem::Instance()) arenas->SetUnlockProgress(value);
}
float UnlockProgressArena::StepPercent() {
  // Three of the random steps always fill an empty bar, since 3 × 0.35 already passes 1.
  return ArenaUnlockIndex() < 4 ? 1.0f : engine::Random::Range(0.35f, 0.5f);
}
std::string UnlockProgressArena::PreviewSprite(const std::string& itemName) {
  return PreviewPathOf(ArenaItem::Instance(), itemName);
}
