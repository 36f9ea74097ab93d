#pragma once
// Display names for computer opponents and leaderboard rows, drawn from the names list
// that ships with the game ("Texts/NamesList").
#include <optional>
#include <string>
#include <vector>

#include "engine/data/Json.h"

namespace AINamesGenerator {

class Utils {
 public:
  static constexpr const char* kNamesListAsset = "Texts/NamesList";

  struct NamesList {
    std::vector<std::string> names;
    KA_JSON_MEMBERS(names)
  };

  // Loaded on first use and kept; null (and an error logged) while the asset is missing
  // or unreadable.
  static const NamesList* CurrentNamesList();
  // One name; repeats across calls are possible. Empty when there is no list.
  static std::string GetRandomName();
  // `nbNames` different names in draw order. Throws std::out_of_range when there are
  // not that many; empty when there is no list.
  static std::vector<std::string> GetRandomNames(int nbNames);

 private:
  friend struct NamesListReset;
  inline static std::optional<NamesList> namesList;
};

}  // namespace AINamesGenerator
