/*
 * Loads a list of names from a JSON asset and draws random entries from it. Both draws go through
 * CurrentNamesList(), which fills the shared namesList on the first successful read; a failed read
 * stores nothing, so the next call tries and logs again. A reset registered during static
 * initialisation empties the cache for a later engine.
 */
#include "game/foundation/NamesGenerator.h"

#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/data/Resources.h"

namespace AINamesGenerator {

struct NamesListReset {
  static void Run() { Utils::namesList.reset(); }
};

namespace {
[[maybe_unused]] const bool kResetRegistered = [] {
  engine::Engine::AddStaticReset(NamesListReset::Run);
  return true;
}();
}  // namespace

const Utils::NamesList* Utils::CurrentNamesList() {
  if (namesList) return &*namesList;
  std::optional<std::string> text = engine::Resources::LoadText(kNamesListAsset);
  if (!text) {
    engine::Log::Error(std::string("names list \"") + kNamesListAsset + "\" is missing");
    return nullptr;
  }
  NamesList list;
  if (!engine::Json::FromJson(*text, list)) {
    engine::Log::Error(std::string("names list \"") + kNamesListAsset + "\" could not be read");
    return nullptr;
  }
  namesList = std::move(list);
  return &*namesList;
}

std::string Utils::GetRandomName() {
  const NamesList* list = CurrentNamesList();
  if (list == nullptr || list->names.empty()) return {};
  return list->names[engine::Random::Range(0, static_cast<int>(list->names.size()))];
}

std::vector<std::string> Utils::GetRandomNames(int nbNames) {
  const NamesList* list = CurrentNamesList();
  if (list == nullptr) return {};
  // A negative count passes this check, skips the loop and gives an empty result.
  if (nbNames > static_cast<int>(list->names.size()))
    throw std::out_of_range("Asking for more random names than there actually are!");
  std::vector<std::string> left = list->names;
  std::vector<std::string> result;
  result.reserve(nbNames > 0 ? nbNames : 0);
  for (int i = 0; i < nbNames; ++i) {
    int pick = engine::Random::Range(0, static_cast<int>(left.size()));
    result.push_back(std::move(left[pick]));
    // Erasing the moved-from slot prevents a second draw of it: three names are drawn from ranges
    // of 3, 2, then 1.
    left.erase(left.begin() + pick);
  }
  return result;
}

}  // namespace AINamesGenerator
