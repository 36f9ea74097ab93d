#include <gtest/gtest.h>

#include <string>

#include "engine/data/Json.h"

namespace engine {
namespace {

std::string Arrays(int depth, const std::string& inner = "") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

struct Small {
  int a = 0;
  KA_JSON_MEMBERS(a)
};

TEST(JsonNestingTest, ParseRefusesTextNestedPastTheLimit) {
  EXPECT_TRUE(Json::Parse(Arrays(Json::kMaxDepth, "1")).has_value());
  EXPECT_FALSE(Json::Parse(Arrays(Json::kMaxDepth + 1)).has_value());
  EXPECT_FALSE(Json::Parse(Arrays(50000)).has_value()) << "without overflowing the stack";
  // Records read through the same parser: a deep member they do not know still fails.
  Small s;
  EXPECT_FALSE(Json::FromJson(R"({"a": 1, "junk": )" + Arrays(1000) + "}", s));
  EXPECT_EQ(s.a, 0);
  EXPECT_TRUE(Json::FromJson(R"({"a": 1, "junk": )" + Arrays(10) + "}", s));
  EXPECT_EQ(s.a, 1);
}

TEST(JsonNestingTest, ParseShallowDropsOnlyTheDeepValues) {
  int dropped = -1;
  std::string text = R"({"a": 1, "deep": )" + Arrays(300) + R"(, "wide": [{"x": )" + Arrays(300) + R"(}, 2], "b": "two"})";
  auto v = Json::ParseShallow(text, Json::kMaxDepth, dropped);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(dropped, 2);
  EXPECT_EQ((*v)["a"], 1);
  EXPECT_EQ((*v)["b"], "two");
  EXPECT_EQ((*v)["wide"][1], 2);
  // The object is level 1, so 255 arrays are kept inside "deep" and the next is null.
  const Json::Value* at = &(*v)["deep"];
  int levels = 1;
  while (at->is_array() && !at->empty()) {
    at = &(*at)[0];
    ++levels;
  }
  EXPECT_TRUE(at->is_null());
  EXPECT_EQ(levels, Json::kMaxDepth);
  EXPECT_FALSE(Json::ParseShallow("[1,", Json::kMaxDepth, dropped).has_value());
}

}  // namespace
}  // namespace engine
