#pragma once
// Bit operations on physics layer masks: bit n stands for layer n; names come from the
// engine's layer table.
#include <cstdint>
#include <string>
#include <vector>

class LayerMaskExtensions {
 public:
  using Mask = uint32_t;

  // False for a layer outside 0..31.
  static bool Contains(Mask mask, int layer);
  static Mask Create(const std::vector<std::string>& layerNames) { return NamesToMask(layerNames); }
  static Mask Create(const std::vector<int>& layerNumbers) { return LayerNumbersToMask(layerNumbers); }
  // Names the table does not know add nothing.
  static Mask NamesToMask(const std::vector<std::string>& layerNames);
  // Numbers outside 0..31 add nothing.
  static Mask LayerNumbersToMask(const std::vector<int>& layerNumbers);
  static Mask Inverse(Mask mask) { return ~mask; }
  static Mask AddToMask(Mask mask, const std::vector<std::string>& layerNames);
  static Mask RemoveFromMask(Mask mask, const std::vector<std::string>& layerNames);
  // Names of the set layers, lowest first; layers without a name are skipped.
  static std::vector<std::string> MaskToNames(Mask mask);
  static std::vector<int> MaskToNumbers(Mask mask);
  static std::string MaskToString(Mask mask) { return MaskToString(mask, ", "); }
  static std::string MaskToString(Mask mask, const std::string& delimiter);
};
