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

namespace {

// Builds the tree from nlohmann's parse events, as its own DOM builder does, but keeps
// no container deeper than the limit: such a value becomes null and everything inside
// it is skipped without being stored. Its parser walks the text iteratively, so no
// depth of text can overflow the stack here.
class ShallowBuilder {
 public:
  using string_t = Value::string_t;
  using binary_t = Value::binary_t;

  ShallowBuilder(Value& root, int maxDepth) : root_(root), maxDepth_(maxDepth) {}

  int Dropped() const { return dropped_; }

  bool null() { return Put(nullptr); }
  bool boolean(bool v) { return Put(v); }
  bool number_integer(Value::number_integer_t v) { return Put(v); }
  bool number_unsigned(Value::number_unsigned_t v) { return Put(v); }
  bool number_float(Value::number_float_t v, const string_t&) { return Put(v); }
  bool string(string_t& v) { return Put(std::move(v)); }
  bool binary(binary_t& v) { return Put(Value::binary(std::move(v))); }
  bool start_object(std::size_t) { return Open(Value::object()); }
  bool start_array(std::size_t) { return Open(Value::array()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(string_t& k) {
    if (skipping_ == 0) slot_ = &(*open_.back())[k];
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const Value::exception&) { return false; }

 private:
  template <class V>
  Value* Store(V&& v) {
    if (open_.empty()) {
      root_ = Value(std::forward<V>(v));
      return &root_;
    }
    Value& top = *open_.back();
    if (top.is_array()) {
      top.push_back(Value(std::forward<V>(v)));
      return &top.back();
    }
    *slot_ = Value(std::forward<V>(v));
    return slot_;
  }
  template <class V>
  bool Put(V&& v) {
    if (skipping_ == 0) Store(std::forward<V>(v));
    return true;
  }
  bool Open(Value empty) {
    if (skipping_ > 0) {
      ++skipping_;
    } else if (static_cast<int>(open_.size()) >= maxDepth_) {
      Store(nullptr);
      ++dropped_;
      skipping_ = 1;
    } else {
      open_.push_back(Store(std::move(empty)));
    }
    return true;
  }
  bool Close() {
    if (skipping_ > 0)
      --skipping_;
    else
      open_.pop_back();
    return true;
  }

  Value& root_;
  int maxDepth_;
  std::vector<Value*> open_;  // the containers being filled, outermost first
  Value* slot_ = nullptr;     // where the value after the last key goes
  int skipping_ = 0;          // nesting inside a dropped container
  int dropped_ = 0;
};

}  // namespace

std::optional<Value> ParseShallow(std::string_view text, int maxDepth, int& dropped) {
  dropped = 0;
  Value parsed;
  ShallowBuilder builder(parsed, maxDepth);
  try {
    if (!Value::sax_parse(text.begin(), text.end(), &builder)) return std::nullopt;
  } catch (const Value::exception&) {
    return std::nullopt;
  }
  dropped = builder.Dropped();
  return parsed;
}

std::optional<Value> Parse(std::string_view text) {
  int dropped = 0;
  std::optional<Value> parsed = ParseShallow(text, kMaxDepth, dropped);
  if (dropped > 0) return std::nullopt;
  return parsed;
}

}  // namespace engine::Json
