/*
 * Fills the two unlock bars from the outfit and arena catalogues on enable, then settles the
 * continue button's label.
 */
#include "game/items/LoseSummary.h"

#include <algorithm>

#include "engine/data/SceneFile.h"
#include "game/items/ArenaItem.h"
#include "game/items/OutfitItem.h"
#include "game/items/UnlockProgress.h"

KA_REGISTER_COMPONENT(LoseSummary)

namespace {
void ShowBar(engine::Image* fill, engine::Text* text, const char* what, float value) {
  // SetUnlockProgress stores values unclamped, so a saved 1.2 becomes 1.0 here for both bar and
  // text.
  value = std::clamp(value, 0.0f, 1.0f);
  if (fill != nullptr) fill->SetFillAmount(value);
  if (text != nullptr) text->SetText(std::string(what) + "  " + UnlockProgressBase::PercentText(value));
}
}  // namespace

// A null catalogue shows as 0 progress; without outfits, or with a suggestion waiting, the label
// keeps its existing text.
void LoseSummary::OnEnable() {
  OutfitItem* outfits = OutfitItem::Instance();
  ArenaItem* arenas = ArenaItem::Instance();
  ShowBar(outfitFill.Get(), outfitText.Get(), "NEXT OUTFIT", outfits != nullptr ? outfits->UnlockProgress() : 0.0f);
  ShowBar(arenaFill.Get(), arenaText.Get(), "NEXT ARENA", arenas != nullptr ? arenas->UnlockProgress() : 0.0f);
  // The continue button starts the next match unless an outfit waits to be tried at home.
  if (engine::Text* label = continueLabel.Get(); label != nullptr && outfits != nullptr && outfits->SuggestItem().empty())
    label->SetText(kPlayAgain);
}
