#include "engine/data/Json.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "engine/core/Log.h"

namespace engine::Json {

namespace detail {

double ShortestDouble(float value) {
  if (!std::isfinite(value)) return static_cast<double>(value);
  // The shortest digits that read back as this float, read as a double: that double
  // prints as the same short digits, and narrows back to exactly this float (double
  // has more than twice float's precision, so the double rounding is harmless).
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  if (ec != std::errc()) return static_cast<double>(value);
  double wide = 0;
  auto [ptr, ec2] = std::from_chars(buf, end, wide);
  if (ec2 != std::errc() || ptr != end) return static_cast<double>(value);
  return wide;
}

std::string Dump(const Value& value, bool pretty) {
  try {
    return value.dump(pretty ? 4 : -1, ' ', false, Value::error_handler_t::replace);
  } catch (const Value::exception& e) {
    Log::Error(std::string("Json: cannot write: ") + e.what());
    return {};
  }
}

}  // namespace detail

std::optional<Value> Parse(std::string_view text) {
  // Without exceptions a syntax error comes back as a "discarded" value.
  Value parsed = Value::parse(text.begin(), text.end(), nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

}  // namespace engine::Json
