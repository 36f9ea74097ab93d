/*
 * Builds, changes and reads back layer masks. Names and numbers both pass through Bit(), which
 * gives 0 for a layer out of range, so the callers need no range check of their own. Reading back
 * walks the layers from the lowest up.
 */
#include "game/foundation/LayerMaskExtensions.h"

#include "engine/core/Layers.h"

namespace {
constexpr int kLayers = engine::Layers::kCount;

LayerMaskExtensions::Mask Bit(int layer) {
  // Layer 3 gives 8. The range is tested first because a shift by a negative count, or by the full
  // width or more, is undefined.
  return layer >= 0 && layer < kLayers ? LayerMaskExtensions::Mask{1} << layer : 0;
}
}  // namespace

bool LayerMaskExtensions::Contains(Mask mask, int layer) { return (mask & Bit(layer)) != 0; }

LayerMaskExtensions::Mask LayerMaskExtensions::NamesToMask(const std::vector<std::string>& layerNames) {
  Mask mask = 0;
  for (const auto& name : layerNames) mask |= Bit(engine::Layers::NameToLayer(name));
  return mask;
}

LayerMaskExtensions::Mask LayerMaskExtensions::LayerNumbersToMask(const std::vector<int>& layerNumbers) {
  Mask mask = 0;
  // Or-ing makes repeats harmless: 1, 3, 3 gives 2 | 8 | 8 = 10.
  for (int layer : layerNumbers) mask |= Bit(layer);
  return mask;
}

LayerMaskExtensions::Mask LayerMaskExtensions::AddToMask(Mask mask, const std::vector<std::string>& layerNames) {
  return mask | NamesToMask(layerNames);
}

LayerMaskExtensions::Mask LayerMaskExtensions::RemoveFromMask(Mask mask, const std::vector<std::string>& layerNames) {
  // Layers that were not set stay unset: 10 without layer 3 is 10 & ~8 = 2.
  return mask & ~NamesToMask(layerNames);
}

std::vector<std::string> LayerMaskExtensions::MaskToNames(Mask mask) {
  std::vector<std::string> names;
  for (int layer = 0; layer < kLayers; ++layer) {
    if (!Contains(mask, layer)) continue;
    const std::string& name = engine::Layers::LayerToName(layer);
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

std::vector<int> LayerMaskExtensions::MaskToNumbers(Mask mask) {
  std::vector<int> numbers;
  for (int layer = 0; layer < kLayers; ++layer)
    if (Contains(mask, layer)) numbers.push_back(layer);
  return numbers;
}

std::string LayerMaskExtensions::MaskToString(Mask mask, const std::string& delimiter) {
  std::string out;
  for (const auto& name : MaskToNames(mask)) {
    // An empty result means this is the first name, since MaskToNames leaves out empty names; so
    // no delimiter leads or trails.
    if (!out.empty()) out += delimiter;
    out += name;
  }
  return out;
}
