#pragma once
// The 32 physics / render layers and their names (the project's layer table).
#include <string>
#include <string_view>

namespace engine::Layers {

constexpr int kCount = 32;
// "" for a layer without a name.
const std::string& LayerToName(int layer);
// -1 when no layer has that name.
int NameToLayer(std::string_view name);
void SetName(int layer, std::string name);
// Back to the built-in names: 0 "Default", 1 "TransparentFX", 2 "Ignore Raycast",
// 4 "Water", 5 "UI"; the rest unnamed.
void ResetToDefaults();

}  // namespace engine::Layers
