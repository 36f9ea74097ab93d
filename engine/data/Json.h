#pragma once
// Plain records to and from JSON. A record lists its members once:
//
//   struct UserData {
//     bool vip = false; int coins = 0; std::string playerName = "Player";
//     KA_JSON_MEMBERS(vip, coins, playerName)
//   };
//
// Members are written in the order listed. Reading is all or nothing: a member missing
// from the text keeps the value the record already has, unknown members are ignored,
// and any member of the wrong type fails the whole read and leaves the record as it was.
//
// Supported member types: bool, integers (out of range fails), float and double, enums
// (as their integer), std::string, std::vector<X>, std::map<std::string, X>, nested
// records, Vector2/Vector3/Quaternion/Color. Other modules add types by specialising
// JsonCodec (see below). Nothing here throws.
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Math.h"

// --- The member list -------------------------------------------------------------------
// KA_JSON_FOR_EACH(m, a, b, c) expands to m(a) m(b) m(c); the nested rescans allow up to
// 256 arguments.
#define KA_JSON_PARENS ()
#define KA_JSON_EXPAND(...) KA_JSON_EXPAND4(KA_JSON_EXPAND4(KA_JSON_EXPAND4(KA_JSON_EXPAND4(__VA_ARGS__))))
#define KA_JSON_EXPAND4(...) KA_JSON_EXPAND3(KA_JSON_EXPAND3(KA_JSON_EXPAND3(KA_JSON_EXPAND3(__VA_ARGS__))))
#define KA_JSON_EXPAND3(...) KA_JSON_EXPAND2(KA_JSON_EXPAND2(KA_JSON_EXPAND2(KA_JSON_EXPAND2(__VA_ARGS__))))
#define KA_JSON_EXPAND2(...) KA_JSON_EXPAND1(KA_JSON_EXPAND1(KA_JSON_EXPAND1(KA_JSON_EXPAND1(__VA_ARGS__))))
#define KA_JSON_EXPAND1(...) __VA_ARGS__
#define KA_JSON_FOR_EACH(macro, ...) __VA_OPT__(KA_JSON_EXPAND(KA_JSON_FOR_EACH_HELPER(macro, __VA_ARGS__)))
#define KA_JSON_FOR_EACH_HELPER(macro, first, ...) \
  macro(first) __VA_OPT__(KA_JSON_FOR_EACH_AGAIN KA_JSON_PARENS(macro, __VA_ARGS__))
#define KA_JSON_FOR_EACH_AGAIN() KA_JSON_FOR_EACH_HELPER

#define KA_JSON_VISIT_MEMBER(member) kaJsonVisitor_(#member, member);

// Inside a struct: declares JsonMembers(visitor), which calls visitor("name", member)
// for each listed member, in order. The visitor's name is unusual on purpose, so that it
// cannot hide a member. These are member templates, so the struct cannot be local to a
// function.
#define KA_JSON_MEMBERS(...)                                      \
  template <class KaJsonV>                                        \
  void JsonMembers(KaJsonV&& kaJsonVisitor_) {                    \
    KA_JSON_FOR_EACH(KA_JSON_VISIT_MEMBER, __VA_ARGS__)           \
  }                                                               \
  template <class KaJsonV>                                        \
  void JsonMembers(KaJsonV&& kaJsonVisitor_) const {              \
    KA_JSON_FOR_EACH(KA_JSON_VISIT_MEMBER, __VA_ARGS__)           \
  }

namespace engine::Json {

using Value = nlohmann::ordered_json;

// The customisation point. A specialisation provides
//   static void Write(Value& out, const T& value);
//   static bool Read(const Value& in, T& value);   // false: wrong type or range
// Read may leave `value` half written when it fails: callers always read into a copy.
// Read starts from the value already there, so a codec for an object-like type can keep
// whatever the text does not mention.
template <class T>
struct JsonCodec;

// Whether T can go through ToJson / FromJson.
template <class T>
concept Encodable = requires(Value& out, const Value& in, const T& c, T& m) {
  JsonCodec<T>::Write(out, c);
  { JsonCodec<T>::Read(in, m) } -> std::convertible_to<bool>;
};

namespace detail {
struct AnyMemberVisitor {
  template <class M>
  void operator()(const char*, M&&) const {}
};

// The float written for `value` as the double with the shortest decimal form that reads
// back as the same float, so 0.1f is written "0.1" and not "0.10000000149011612".
double ShortestDouble(float value);
}  // namespace detail

template <class T>
concept Record = requires(T& m, const T& c) {
  m.JsonMembers(detail::AnyMemberVisitor{});
  c.JsonMembers(detail::AnyMemberVisitor{});
};

// --- The codecs for the types every module uses ----------------------------------------

template <>
struct JsonCodec<bool> {
  static void Write(Value& out, bool value) { out = value; }
  static bool Read(const Value& in, bool& value) {
    if (!in.is_boolean()) return false;
    value = in.get<bool>();
    return true;
  }
};

// Every integer type. Reads accept an integral number in range, including one written
// with a fraction or exponent ("2.0", "1e3"); 1.5 or 300 for a uint8_t fail.
template <class T>
  requires(std::integral<T> && !std::same_as<T, bool>)
struct JsonCodec<T> {
  static void Write(Value& out, T value) {
    if constexpr (std::is_signed_v<T>) {
      out = static_cast<std::int64_t>(value);
    } else {
      out = static_cast<std::uint64_t>(value);
    }
  }
  static bool Read(const Value& in, T& value) {
    if (in.is_number_unsigned()) return Fit(in.get<std::uint64_t>(), value);
    if (in.is_number_integer()) return Fit(in.get<std::int64_t>(), value);
    if (!in.is_number_float()) return false;
    double d = in.get<double>();
    // 2^63 and 2^64 are exact in double; nothing at or past them fits an integer here.
    constexpr double kTwo63 = 9223372036854775808.0;
    if (d >= -kTwo63 && d < kTwo63) {
      auto i = static_cast<std::int64_t>(d);
      return static_cast<double>(i) == d && Fit(i, value);
    }
    if (d >= 0 && d < 2 * kTwo63) {
      auto u = static_cast<std::uint64_t>(d);
      return static_cast<double>(u) == d && Fit(u, value);
    }
    return false;
  }

 private:
  // std::in_range refuses character types, which are integers here too.
  static bool Fit(std::int64_t wide, T& value) {
    if (wide < 0) {
      if constexpr (std::is_unsigned_v<T>) {
        return false;
      } else {
        if (wide < static_cast<std::int64_t>(std::numeric_limits<T>::min())) return false;
      }
    } else if (static_cast<std::uint64_t>(wide) > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
      return false;
    }
    value = static_cast<T>(wide);
    return true;
  }
  static bool Fit(std::uint64_t wide, T& value) {
    if (wide > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return false;
    value = static_cast<T>(wide);
    return true;
  }
};

// Floats and doubles. Not-a-number and infinities have no JSON form: nlohmann writes
// them as null, and null reads back as NaN so that such a record can still be read.
template <std::floating_point T>
struct JsonCodec<T> {
  static void Write(Value& out, T value) {
    if constexpr (std::is_same_v<T, float>) {
      out = detail::ShortestDouble(value);
    } else {
      out = static_cast<double>(value);
    }
  }
  static bool Read(const Value& in, T& value) {
    if (in.is_null()) {
      value = std::numeric_limits<T>::quiet_NaN();
      return true;
    }
    if (!in.is_number()) return false;
    double d = in.get<double>();
    if constexpr (std::is_same_v<T, float>) {
      // Past FLT_MAX by half an ulp or more the number would round to infinity: it does
      // not fit. Short of that it rounds to FLT_MAX, which is how "3.4028235e+38" reads.
      constexpr double kMax = std::numeric_limits<float>::max();
      constexpr double kHalfUlp = 0x1p103;
      if (std::fabs(d) >= kMax + kHalfUlp) return false;
      if (std::fabs(d) > kMax) d = d > 0 ? kMax : -kMax;
    }
    value = static_cast<T>(d);
    return true;
  }
};

template <class T>
  requires std::is_enum_v<T>
struct JsonCodec<T> {
  using Underlying = std::underlying_type_t<T>;
  static void Write(Value& out, T value) { JsonCodec<Underlying>::Write(out, static_cast<Underlying>(value)); }
  static bool Read(const Value& in, T& value) {
    Underlying u{};
    if (!JsonCodec<Underlying>::Read(in, u)) return false;
    value = static_cast<T>(u);
    return true;
  }
};

template <>
struct JsonCodec<std::string> {
  static void Write(Value& out, const std::string& value) { out = value; }
  static bool Read(const Value& in, std::string& value) {
    if (!in.is_string()) return false;
    value = in.get_ref<const std::string&>();
    return true;
  }
};

// A vector in the text replaces the whole vector; its elements start from X{}.
template <class X, class A>
struct JsonCodec<std::vector<X, A>> {
  static void Write(Value& out, const std::vector<X, A>& value) {
    out = Value::array();
    for (const auto& element : value) {
      Value v;
      JsonCodec<X>::Write(v, element);
      out.push_back(std::move(v));
    }
  }
  static bool Read(const Value& in, std::vector<X, A>& value) {
    if (!in.is_array()) return false;
    std::vector<X, A> result;
    result.reserve(in.size());
    for (const auto& v : in) {
      X element{};
      if (!JsonCodec<X>::Read(v, element)) return false;
      result.push_back(std::move(element));
    }
    value = std::move(result);
    return true;
  }
};

// A map in the text replaces the whole map; its values start from X{}.
template <class X, class C, class A>
struct JsonCodec<std::map<std::string, X, C, A>> {
  using Map = std::map<std::string, X, C, A>;
  static void Write(Value& out, const Map& value) {
    out = Value::object();
    for (const auto& [key, element] : value) JsonCodec<X>::Write(out[key], element);
  }
  static bool Read(const Value& in, Map& value) {
    if (!in.is_object()) return false;
    Map result;
    for (const auto& [key, v] : in.items()) {
      X element{};
      if (!JsonCodec<X>::Read(v, element)) return false;
      result.emplace(key, std::move(element));
    }
    value = std::move(result);
    return true;
  }
};

namespace detail {
struct MemberWriter {
  Value& out;
  template <class M>
  void operator()(const char* name, const M& member) const {
    static_assert(Encodable<M>, "this member type has no JsonCodec");
    JsonCodec<M>::Write(out[name], member);
  }
};

struct MemberReader {
  const Value& in;
  bool ok = true;
  template <class M>
  void operator()(const char* name, M& member) {
    static_assert(Encodable<M>, "this member type has no JsonCodec");
    if (!ok) return;
    auto it = in.find(name);
    if (it != in.end()) ok = JsonCodec<M>::Read(*it, member);
  }
};
}  // namespace detail

// Writes and reads an object through a member list: `Members(visitor, value)` calls
// visitor("name", value.member) for each member, in order.
template <class T, class Derived>
struct MembersCodec {
  static void Write(Value& out, const T& value) {
    out = Value::object();
    detail::MemberWriter writer{out};
    Derived::Members(writer, value);
  }
  static bool Read(const Value& in, T& value) {
    if (!in.is_object()) return false;
    detail::MemberReader reader{in};
    Derived::Members(reader, value);
    return reader.ok;
  }
};

// A record is an object of its members; a member the text lacks keeps its value.
template <Record T>
struct JsonCodec<T> : MembersCodec<T, JsonCodec<T>> {
  template <class V, class R>
  static void Members(V& visitor, R& value) {
    value.JsonMembers(visitor);
  }
};

#define KA_JSON_VISIT_EXTERNAL_MEMBER(member) kaJsonVisitor_(#member, kaJsonValue_.member);

// For a type that cannot carry KA_JSON_MEMBERS (someone else's header): use inside
// namespace engine::Json, e.g. KA_JSON_EXTERNAL_MEMBERS(Vector2, x, y).
#define KA_JSON_EXTERNAL_MEMBERS(Type, ...)                                     \
  template <>                                                                   \
  struct JsonCodec<Type> : MembersCodec<Type, JsonCodec<Type>> {                \
    template <class V, class R>                                                 \
    static void Members(V& kaJsonVisitor_, R& kaJsonValue_) {                   \
      KA_JSON_FOR_EACH(KA_JSON_VISIT_EXTERNAL_MEMBER, __VA_ARGS__)              \
    }                                                                           \
  };

// The engine's small value types, as objects of their components; a component the
// text lacks keeps its value.
KA_JSON_EXTERNAL_MEMBERS(Vector2, x, y)
KA_JSON_EXTERNAL_MEMBERS(Vector3, x, y, z)
KA_JSON_EXTERNAL_MEMBERS(Quaternion, x, y, z, w)
KA_JSON_EXTERNAL_MEMBERS(Color, r, g, b, a)

// --- Entry points ----------------------------------------------------------------------

// How deeply arrays and objects may nest in a text we read. nlohmann copies, compares
// and writes values recursively, so a value nested without bound would overflow the
// stack long after parsing; our own files nest about twenty levels.
inline constexpr int kMaxDepth = 256;

// The parsed text, or nullopt when it is not JSON or nests deeper than kMaxDepth.
// Never throws.
std::optional<Value> Parse(std::string_view text);

// The parsed text with every array or object nested deeper than `maxDepth` replaced by
// null, so that a loader can report the deep part and keep the rest; `dropped` is how
// many values were replaced. Nullopt when the text is not JSON.
std::optional<Value> ParseShallow(std::string_view text, int maxDepth, int& dropped);

namespace detail {
// Dumps with nlohmann's options and catches its errors; strings that are not UTF-8 have
// their bad bytes replaced by U+FFFD rather than failing.
std::string Dump(const Value& value, bool pretty);
}  // namespace detail

template <Encodable T>
Value ToValue(const T& value) {
  Value out;
  JsonCodec<T>::Write(out, value);
  return out;
}

// All or nothing: on failure `out` is untouched.
template <Encodable T>
bool FromValue(const Value& in, T& out) {
  try {
    T copy = out;
    if (!JsonCodec<T>::Read(in, copy)) return false;
    out = std::move(copy);
    return true;
  } catch (const nlohmann::ordered_json::exception&) {
    return false;
  }
}

// Compact ("{"a":1,"b":true}") or indented by four spaces.
template <Encodable T>
std::string ToJson(const T& record, bool pretty = false) {
  return detail::Dump(ToValue(record), pretty);
}

// False, with `out` untouched, when the text is not JSON, is not an object (for a
// record), or has a member of the wrong type or out of range.
template <Encodable T>
bool FromJson(std::string_view text, T& out) {
  std::optional<Value> parsed = Parse(text);
  return parsed && FromValue(*parsed, out);
}

// A default-constructed T with the text read over it.
template <Encodable T>
std::optional<T> FromJson(std::string_view text) {
  T value{};
  if (!FromJson(text, value)) return std::nullopt;
  return value;
}

}  // namespace engine::Json
