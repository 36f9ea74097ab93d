#pragma once
// Internal to the camera module: enum fields in scene files, by name or by number.
#include <initializer_list>
#include <string>
#include <utility>

#include "engine/data/Json.h"

namespace engine::camera_detail {

// `names` is any list of (name, value) pairs: a braced list, or one kept in a vector.
template <class E, class Names = std::initializer_list<std::pair<const char*, E>>>
bool ReadEnum(const Json::Value& in, E& out, const Names& names) {
  if (in.is_string()) {
    const std::string text = in.get<std::string>();
    for (const auto& [name, value] : names)
      if (text == name) {
        out = value;
        return true;
      }
    return false;
  }
  if (in.is_number_integer()) {
    const auto number = in.get<long long>();
    for (const auto& [name, value] : names)
      if (static_cast<long long>(value) == number) {
        out = value;
        return true;
      }
  }
  return false;
}

}  // namespace engine::camera_detail
