/*
 * Turns records into JSON text and back, and checks the exact text, the values read and the
 * refusals. A record lists its members with KA_JSON_MEMBERS, which fixes their order in the
 * output; a type without such a list gets a codec, as Rgb does here. Reading either fills a given
 * record and returns a bool, or returns an optional that starts from the type's defaults. Members
 * absent from the text keep their values, while one bad member fails the read and must leave the
 * record untouched.
 */
#include "engine/data/Json.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>

namespace engine {
namespace {

// Several defaults are not zero or false, so a test can tell a member that kept its default from
// one that was cleared.
struct UserData {
  bool vip = false;
  bool firstOpen = true;
  bool rateShowed = false;
  int coins = 0;
  int gem = 0;
  int level = 1;
  int keyAmount = 0;
  std::string playerName = "Player";
  KA_JSON_MEMBERS(vip, firstOpen, rateShowed, coins, gem, level, keyAmount, playerName)
  bool operator==(const UserData&) const = default;
};

// Written and read as its number, not its name. The values have gaps, so a position in the list
// could not pass for the value, and the byte type sets the upper limit of 255.
enum class Slot : uint8_t { Head = 0, Hand = 3, Foot = 7 };

struct Item {
  std::string id;
  int count = 1;
  Slot slot = Slot::Hand;
  KA_JSON_MEMBERS(id, count, slot)
  bool operator==(const Item&) const = default;
};

// One member of every supported kind.
struct Everything {
  // These defaults are the expected result wherever a text leaves a member out, so changing one
  // also changes what those tests compare.
  bool flag = true;
  int8_t i8 = -8;
  uint8_t u8 = 200;
  int16_t i16 = -1600;
  uint16_t u16 = 60000;
  int64_t i64 = -1;
  uint64_t u64 = 1;
  char letter = 'a';
  float ratio = 0.5f;
  double precise = 0.1;
  std::string text = "hello";
  Slot slot = Slot::Foot;
  std::vector<int> numbers = {1, 2, 3};
  // Elements of this vector are proxies and not real bool references, so it is a kind of its own
  // to read into.
  std::vector<bool> bits = {true, false};
  std::vector<Item> items = {{"sword", 1, Slot::Hand}};
  std::map<std::string, Item> byName = {{"hat", {"hat", 2, Slot::Head}}};
  std::map<std::string, std::vector<float>> series = {{"a", {0.25f}}};
  Item favourite = {"shield", 1, Slot::Hand};
  // The vector, quaternion and colour types are written as objects with named parts; an array such
  // as [1,2] is refused for them.
  Vector2 v2 = {1, 2};
  Vector3 v3 = {1, 2, 3};
  Quaternion q = {0, 0, 0, 1};
  Color tint = {1, 0.5f, 0.25f, 1};
  KA_JSON_MEMBERS(flag, i8, u8, i16, u16, i64, u64, letter, ratio, precise, text, slot, numbers, bits, items,
                  byName, series, favourite, v2, v3, q, tint)
  bool operator==(const Everything&) const = default;
};

// A type from elsewhere, given a codec of its own: written as "#rrggbb".
struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// Holds a member with its own codec beside a plain one, to show that the two work together in one
// list.
struct Painted {
  Rgb colour;
  int layer = 0;
  KA_JSON_MEMBERS(colour, layer)
};

}  // namespace

// Stands outside the unnamed namespace because a specialization of a member template must be
// declared in a namespace that encloses its class. It also has to come before the first use that
// reads or writes an Rgb.
template <>
struct Json::JsonCodec<Rgb> {
  static void Write(Value& out, const Rgb& c) {
    // Exactly enough for the hash, six digits and the closing zero.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
    out = buf;
  }
  static bool Read(const Value& in, Rgb& c) {
    // The kind is checked first because the string access below needs a string value.
    if (!in.is_string()) return false;
    unsigned r, g, b;
    // Each %2x takes at most two hex digits, so "#0a0b0c" gives 10, 11 and 12. Text such as "red"
    // fails at the hash and converts nothing. The targets are unsigned int, as the format
    // requires, and c is not touched until three numbers have been read.
    if (std::sscanf(in.get_ref<const std::string&>().c_str(), "#%2x%2x%2x", &r, &g, &b) != 3) return false;
    c = {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
    return true;
  }
};

namespace {

TEST(JsonTest, CompactOutputListsMembersInDeclarationOrder) {
  UserData d;
  d.coins = 120;
  // Has a letter outside ASCII, which is written as it is, and quotes, which must be escaped.
  d.playerName = "Zoë \"Z\"";
  EXPECT_EQ(Json::ToJson(d),
            R"({"vip":false,"firstOpen":true,"rateShowed":false,"coins":120,"gem":0,"level":1,)"
            R"("keyAmount":0,"playerName":"Zoë \"Z\""})");
}

TEST(JsonTest, PrettyOutputIndentsByFourSpaces) {
  Item item{"axe", 2, Slot::Foot};
  // The slot comes out as 7, the number behind Foot.
  EXPECT_EQ(Json::ToJson(item, true), "{\n    \"id\": \"axe\",\n    \"count\": 2,\n    \"slot\": 7\n}");
  // Two digits per part, with leading zeros kept: 255, 16 and 1 become ff, 10 and 01.
  Painted p{{255, 16, 1}, 3};
  EXPECT_EQ(Json::ToJson(p, true), "{\n    \"colour\": \"#ff1001\",\n    \"layer\": 3\n}");
}

TEST(JsonTest, EveryKindOfMemberRoundTrips) {
  Everything e;
  e.flag = false;
  // The integers go to the ends of their ranges, where a conversion through a narrower or
  // differently signed type would lose the value.
  e.i8 = INT8_MIN;
  e.u8 = UINT8_MAX;
  e.i16 = INT16_MIN;
  e.u16 = UINT16_MAX;
  e.i64 = INT64_MIN;
  e.u64 = UINT64_MAX;
  e.letter = 'Z';
  // A third has no exact binary form, so it comes back equal only if enough digits are written.
  e.ratio = 1.0f / 3.0f;
  e.precise = 1.0 / 3.0;
  // Mixes a line break, which JSON text must escape, with a three-byte UTF-8 character.
  e.text = "line\nbreak \xE2\x82\xAC";
  e.slot = Slot::Head;
  e.numbers = {-1, 0, INT32_MAX};
  e.bits = {false, true, true};
  e.items = {{"a", 1, Slot::Foot}, {"b", -2, Slot::Head}};
  // An empty string is a valid key and must survive beside the others.
  e.byName = {{"x", {"x", 5, Slot::Foot}}, {"", {}}};
  // Equality treats -0.0f and 0.0f as the same, so the sign is not proved here; the float test
  // below compares bits.
  e.series = {{"s", {1.5f, -0.0f}}, {"t", {}}};
  e.favourite = {"bow", 9, Slot::Head};
  e.v2 = {-1.5f, 2.25f};
  e.v3 = {0.1f, 0.2f, 0.3f};
  e.q = Quaternion::Euler(10, 20, 30);
  e.tint = {0.1f, 0.2f, 0.3f, 0.4f};

  // The indentation must not affect what is read back.
  for (bool pretty : {false, true}) {
    std::string text = Json::ToJson(e, pretty);
    std::optional<Everything> back = Json::FromJson<Everything>(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(*back, e) << text;
  }
  // Whole floats keep a ".0" in the output.
  EXPECT_EQ(Json::ToJson(Vector3{1, 2, 3}), R"({"x":1.0,"y":2.0,"z":3.0})");
  EXPECT_EQ(Json::ToJson(Color{1, 0.5f, 0, 1}), R"({"r":1.0,"g":0.5,"b":0.0,"a":1.0})");
}

TEST(JsonTest, MembersMissingFromTheTextKeepTheirValues) {
  struct Case {
    const char* text;
    // Applied to a default record to build the expected one, so a case states just what its text
    // should change.
    std::function<void(Everything&)> expect;  // changes from the defaults
  };
  const std::vector<Case> cases = {
      {"{}", [](Everything&) {}},
      {R"({"text":"new","unknown":[1,{"deep":true}]})", [](Everything& e) { e.text = "new"; }},
      {R"({"favourite":{"count":4}})", [](Everything& e) { e.favourite.count = 4; }},
      {R"({"v3":{"y":9}})", [](Everything& e) { e.v3.y = 9; }},
      {R"({"tint":{"a":0}})", [](Everything& e) { e.tint.a = 0; }},
      // Containers are replaced whole; their new elements start from the element's defaults.
      {R"({"items":[{"id":"x"}]})", [](Everything& e) { e.items = {{"x", 1, Slot::Hand}}; }},
      {R"({"byName":{"k":{}}})", [](Everything& e) { e.byName = {{"k", {}}}; }},
      {R"({"numbers":[]})", [](Everything& e) { e.numbers.clear(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Everything expected;
    c.expect(expected);
    Everything got;
    // Nested records are merged: {"favourite":{"count":4}} changes the count and leaves the id
    // "shield". The comparison covers the whole record, so a stray change elsewhere also fails.
    ASSERT_TRUE(Json::FromJson(c.text, got));
    EXPECT_EQ(got, expected);
  }

  // An older save without the newer members.
  std::optional<UserData> old = Json::FromJson<UserData>(R"({"coins":5,"playerName":"Kim"})");
  ASSERT_TRUE(old.has_value());
  EXPECT_EQ(old->coins, 5);
  // The level is absent from the text, so it is the 1 of a new record and not 0.
  EXPECT_EQ(old->level, 1);
  EXPECT_TRUE(old->firstOpen);
  EXPECT_EQ(old->playerName, "Kim");
}

TEST(JsonTest, AnyBadMemberFailsTheWholeReadAndLeavesTheRecordAlone) {
  // The range cases step just past the limits: 128 and -129 for i8, 256 for u8 and the slot,
  // 2147483648 for an int inside a list. A null is accepted for a float, so the series case fails
  // on its "x".
  const std::vector<const char*> texts = {
      // not JSON at all, or not an object
      "", "not json", R"({"coins":1)", R"({"coins":1,})", "[1,2]", "42", "null", R"("text")",
      // a member of the wrong type; the good members before it must not land either
      R"({"text":"changed","flag":1})", R"({"favourite":{"id":"changed","count":"2"}})", R"({"i8":"1"})",
      R"({"ratio":"0.5"})",
      R"({"ratio":true})", R"({"numbers":{"0":1}})", R"({"numbers":[1,"2"]})", R"({"items":[{"id":1}]})",
      R"({"byName":{"k":{"slot":"Head"}}})", R"({"series":{"s":[null,"x"]}})", R"({"favourite":[]})",
      R"({"v3":{"x":"1"}})", R"({"v2":[1,2]})", R"({"text":null})",
      // numbers that do not fit
      R"({"i8":1.5})", R"({"i8":128})", R"({"i8":-129})", R"({"u8":256})", R"({"u8":-1})", R"({"u64":-1})",
      R"({"u64":18446744073709551616})", R"({"i64":9223372036854775808})", R"({"u16":1e10})", R"({"slot":256})",
      R"({"letter":300})", R"({"ratio":1e39})", R"({"ratio":-3.4028235677973366e38})",
      R"({"items":[{"count":2147483648}]})",
  };
  // Differs from the defaults, so a failed read that reset the record would be noticed as well as
  // one that filled part of it.
  Everything custom;
  custom.text = "mine";
  custom.numbers = {42};
  custom.favourite.count = 77;
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    // A new copy for each text, so that one failure cannot hide or cause another.
    Everything record = custom;
    // In the favourite case the id is good and the count is bad. Neither may show in the record,
    // so values must not reach it before the whole text is accepted.
    EXPECT_FALSE(Json::FromJson(text, record));
    EXPECT_EQ(record, custom);
    // The form that returns a record reports the same failure as an empty optional.
    EXPECT_FALSE(Json::FromJson<Everything>(text).has_value());
  }
}

TEST(JsonTest, NumbersAreReadByValueNotBySpelling) {
  struct Case {
    const char* text;
    std::function<bool(const Everything&)> check;
  };
  // An integer member accepts a number written with a point or exponent if its value is whole: 2.0
  // is 2 and 6e4 is 60000, while the test above refuses 1.5.
  const std::vector<Case> cases = {
      {R"({"ratio":3})", [](const Everything& e) { return e.ratio == 3.0f; }},
      {R"({"precise":-7})", [](const Everything& e) { return e.precise == -7.0; }},
      {R"({"i8":-128,"u8":255})", [](const Everything& e) { return e.i8 == -128 && e.u8 == 255; }},
      {R"({"i16":2.0})", [](const Everything& e) { return e.i16 == 2; }},
      {R"({"u16":6e4})", [](const Everything& e) { return e.u16 == 60000; }},
      {R"({"i64":-9223372036854775808})", [](const Everything& e) { return e.i64 == INT64_MIN; }},
      {R"({"u64":18446744073709551615})", [](const Everything& e) { return e.u64 == UINT64_MAX; }},
      {R"({"slot":3})", [](const Everything& e) { return e.slot == Slot::Hand; }},
      {R"({"letter":90})", [](const Everything& e) { return e.letter == 'Z'; }},
      // Just short of rounding to infinity.
      {R"({"ratio":3.4028235677973362e38})", [](const Everything& e) { return e.ratio == FLT_MAX; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Everything e;
    ASSERT_TRUE(Json::FromJson(c.text, e));
    // The checks compare with exact values, so rounding on the way in would fail them.
    EXPECT_TRUE(c.check(e));
  }
}

// A single float, so the text around the number is fixed and the digits can be compared exactly.
struct One {
  float f = 0;
  KA_JSON_MEMBERS(f)
};

TEST(JsonTest, FloatsRoundTripExactlyInTheirShortestForm) {
  struct Case {
    float value;
    const char* text;  // nullptr: only the round trip is checked
  };
  const std::vector<Case> cases = {
      {0.1f, "0.1"},
      {0.3f, "0.3"},
      {1.0f, "1.0"},
      {-2.5f, "-2.5"},
      {1e-7f, "1e-07"},
      {16777216.0f, "16777216.0"},
      {-0.0f, "-0.0"},
      {1.0f / 3.0f, "0.33333334"},
      {FLT_MAX, "3.4028235e+38"},
      {FLT_MIN, nullptr},
      {FLT_TRUE_MIN, nullptr},
      {std::nextafter(1.0f, 2.0f), nullptr},
      {123456.789f, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    std::string text = Json::ToJson(One{c.value});
    if (c.text != nullptr) {
      // The number is wrapped in the record's text: 0.1f must give {"f":0.1}, without the extra
      // digits it would show as a double.
      EXPECT_EQ(text, std::string(R"({"f":)") + c.text + "}");
    }
    std::optional<One> back = Json::FromJson<One>(text);
    ASSERT_TRUE(back.has_value()) << text;
    // Compared as bits because == would accept 0.0 for -0.0.
    EXPECT_EQ(std::bit_cast<uint32_t>(back->f), std::bit_cast<uint32_t>(c.value)) << text;
  }

  // NaN and infinities have no JSON form: written as null, read back as NaN.
  One nan{std::numeric_limits<float>::infinity()};
  // The variable named nan holds infinity. It becomes null, and null reads back as NaN, so an
  // infinity is not restored by a round trip.
  EXPECT_EQ(Json::ToJson(nan), R"({"f":null})");
  std::optional<One> back = Json::FromJson<One>(R"({"f":null})");
  ASSERT_TRUE(back.has_value());
  // NaN is not equal to itself, so it needs isnan and not a comparison.
  EXPECT_TRUE(std::isnan(back->f));
}

// The member list has no fixed limit; a long one keeps its order.
struct Wide {
  // Each default equals the number in the member's name, which lets one counter check both name
  // and value.
  int m01 = 1, m02 = 2, m03 = 3, m04 = 4, m05 = 5, m06 = 6, m07 = 7, m08 = 8, m09 = 9, m10 = 10;
  int m11 = 11, m12 = 12, m13 = 13, m14 = 14, m15 = 15, m16 = 16, m17 = 17, m18 = 18, m19 = 19, m20 = 20;
  int m21 = 21, m22 = 22, m23 = 23, m24 = 24, m25 = 25, m26 = 26, m27 = 27, m28 = 28, m29 = 29, m30 = 30;
  int m31 = 31, m32 = 32, m33 = 33, m34 = 34, m35 = 35, m36 = 36, m37 = 37, m38 = 38, m39 = 39, m40 = 40;
  int m41 = 41, m42 = 42, m43 = 43, m44 = 44, m45 = 45;
  KA_JSON_MEMBERS(m01, m02, m03, m04, m05, m06, m07, m08, m09, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19,
                  m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35, m36, m37, m38,
                  m39, m40, m41, m42, m43, m44, m45)
};

TEST(JsonTest, ALongMemberListKeepsItsOrder) {
  // Parsed into a generic value so that the members can be walked in the order in which they were
  // written.
  std::optional<Json::Value> v = Json::Parse(Json::ToJson(Wide{}));
  ASSERT_TRUE(v.has_value());
  ASSERT_EQ(v->size(), 45u);
  int expected = 1;
  for (const auto& [name, value] : v->items()) {
    char want[8];
    // Pads to two digits, so 3 gives "m03" to match the member names.
    std::snprintf(want, sizeof want, "m%02d", expected);
    EXPECT_EQ(name, want);
    EXPECT_EQ(value, expected);
    ++expected;
  }
  Wide w;
  // The last member comes first in the text and the rest are missing: members are matched by name,
  // not by place, and m44 keeps its 44.
  ASSERT_TRUE(Json::FromJson(R"({"m45":-45,"m01":-1})", w));
  EXPECT_EQ(w.m01, -1);
  EXPECT_EQ(w.m44, 44);
  EXPECT_EQ(w.m45, -45);
}

TEST(JsonTest, OtherModulesCanAddTypes) {
  std::optional<Painted> p = Json::FromJson<Painted>(R"({"colour":"#0a0b0c","layer":2})");
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->colour, (Rgb{10, 11, 12}));
  Painted keep{{1, 2, 3}, 4};
  // The layer is valid and comes first in the text, but the codec refuses "red", so the layer must
  // stay 4 and not become 9.
  EXPECT_FALSE(Json::FromJson(R"({"layer":9,"colour":"red"})", keep));
  EXPECT_EQ(keep.layer, 4);
}

TEST(JsonTest, ParseReturnsNothingForTextThatIsNotJson) {
  // The parser is strict: single quotes, trailing commas, comments and text after the value are
  // refused, as is empty input.
  for (const char* bad : {"", "{", "{'a':1}", "[1,]", "tru", "{\"a\":1} trailing", "// comment\n{}"}) {
    EXPECT_FALSE(Json::Parse(bad).has_value()) << bad;
  }
  std::optional<Json::Value> ok = Json::Parse(R"( {"b":1,"a":[true,null]} )");
  ASSERT_TRUE(ok.has_value());
  // Spaces around the value are allowed, and b stays before a, so the parsed object keeps the
  // order of the text and does not sort its keys.
  EXPECT_EQ(ok->dump(), R"({"b":1,"a":[true,null]})");
}

// A name typed on a phone keyboard reaches us as bytes; bad UTF-8 must not throw.
TEST(JsonTest, TextThatIsNotUtf8IsWrittenWithReplacementCharacters) {
  UserData d;
  // The byte FF does not occur in valid UTF-8.
  d.playerName = "ab\xFF";
  std::string text = Json::ToJson(d);
  std::optional<UserData> back = Json::FromJson<UserData>(text);
  ASSERT_TRUE(back.has_value()) << text;
  // The bad byte comes back as the three bytes of the replacement character U+FFFD. The letters
  // before it survive, but the original byte is lost.
  EXPECT_EQ(back->playerName, "ab\xEF\xBF\xBD");
}

}  // namespace
}  // namespace engine
