#pragma once
// Arrays to and from JSON. The serializer only reads and writes records, so an array
// travels as the single member "Items" of a wrapper object: {"Items":[...]}.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "engine/data/Json.h"

namespace ZenobySDK {

struct JsonHelper {
  template <class T>
  struct Wrapper {
    std::vector<T> Items;
    KA_JSON_MEMBERS(Items)
  };

  // The items of a wrapper text. A text that is not such an object (not JSON, or an
  // element of the wrong shape) gives no items and one warning; a text without
  // "Items" gives no items quietly.
  template <class T>
  static std::vector<T> FromJson(std::string_view json) {
    Wrapper<T> wrapper;
    if (!engine::Json::FromJson(json, wrapper)) {
      engine::Log::Warning("JsonHelper.FromJson: the text is not an {\"Items\":[...]} list; no items read");
      return {};
    }
    return std::move(wrapper.Items);
  }

  template <class T>
  static std::string ToJson(const std::vector<T>& array, bool prettyPrint = false) {
    Wrapper<T> wrapper;
    wrapper.Items = array;
    return engine::Json::ToJson(wrapper, prettyPrint);
  }
};

}  // namespace ZenobySDK
