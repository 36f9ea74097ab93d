/*
 * Answers typed lookups of service settings from two stores behind one mutex: a JSON object that
 * each Load replaces whole, and a map of text overrides that String, Number and Bool consult
 * first. Overrides are text while file values keep their JSON type, so the typed lookups convert
 * the two separately. Load has to run before the file's values count, but overrides may be set
 * before or after it. The address parser at the end shares no state with the rest and takes no
 * lock.
 */
#include "engine/platform/ServiceSettings.h"

#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Log.h"

namespace engine::ServiceSettings {
namespace {

// Background threads (uploaders, remote configuration) read while the main thread may
// be reloading, so every access goes through the one lock.
std::mutex g_mutex;
nlohmann::json g_file = nlohmann::json::object();
// The transparent comparison lets find() take a string_view without building a std::string for
// every lookup.
std::map<std::string, std::string, std::less<>> g_overrides;

// A JSON scalar as the text a string setting would hold: strings bare, the rest dumped.
std::string ScalarText(const nlohmann::json& v) {
  if (v.is_string()) return v.get<std::string>();
  return v.dump();
}

}  // namespace

void Load(const std::filesystem::path& dataDir) {
  nlohmann::json parsed = nlohmann::json::object();
  const auto path = dataDir / "settings.json";
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, malformed text yields a discarded value whose is_object() is false, so
    // broken JSON, an empty file and a top-level array all end in the same warning.
    nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
    if (doc.is_object()) {
      parsed = std::move(doc);
    } else {
      Log::Warning("settings.json is not a JSON object; using defaults");
    }
  }
  // The lock is taken only after reading and parsing, so readers wait for no more than the move. A
  // missing file still replaces the previous contents with an empty object.
  std::lock_guard lock(g_mutex);
  g_file = std::move(parsed);
}

void Override(std::string_view key, std::string value) {
  std::lock_guard lock(g_mutex);
  g_overrides.insert_or_assign(std::string(key), std::move(value));
}

std::string String(std::string_view key, std::string_view fallback) {
  std::lock_guard lock(g_mutex);
  if (auto it = g_overrides.find(key); it != g_overrides.end()) return it->second;
  auto it = g_file.find(key);
  // Null, arrays and objects count as absent. A number or bool is returned as text, so true gives
  // "true".
  if (it == g_file.end() || it->is_null() || it->is_structured()) return std::string(fallback);
  return ScalarText(*it);
}

double Number(std::string_view key, double fallback) {
  std::lock_guard lock(g_mutex);
  // An override that is no number gives the fallback and does not fall through to the file's
  // value.
  if (auto it = g_overrides.find(key); it != g_overrides.end()) {
    const std::string& s = it->second;
    try {
      size_t used = 0;
      double v = std::stod(s, &used);
      // std::stod stops at the first character it cannot use, so the whole text must have been
      // consumed: "12px" stops after 2 of 4 characters and is refused.
      if (used == s.size()) return v;
    } catch (const std::exception&) {
    }
    return fallback;
  }
  auto it = g_file.find(key);
  if (it == g_file.end()) return fallback;
  if (it->is_number()) return it->get<double>();
  if (it->is_string()) {
    const std::string s = it->get<std::string>();
    try {
      size_t used = 0;
      double v = std::stod(s, &used);
      if (used == s.size()) return v;
    } catch (const std::exception&) {
    }
  }
  return fallback;
}

bool Bool(std::string_view key, bool fallback) {
  // The match is exact and lower case, so "TRUE" gives the fallback.
  auto fromText = [fallback](std::string_view s) {
    if (s == "true" || s == "1" || s == "yes" || s == "on") return true;
    if (s == "false" || s == "0" || s == "no" || s == "off") return false;
    return fallback;
  };
  std::lock_guard lock(g_mutex);
  if (auto it = g_overrides.find(key); it != g_overrides.end()) return fromText(it->second);
  auto it = g_file.find(key);
  if (it == g_file.end()) return fallback;
  if (it->is_boolean()) return it->get<bool>();
  if (it->is_number()) return it->get<double>() != 0.0;
  if (it->is_string()) return fromText(it->get<std::string>());
  return fallback;
}

std::optional<HttpAddress> ParseHttpAddress(std::string_view url, std::string* why) {
  auto refuse = [&](std::string reason) -> std::optional<HttpAddress> {
    if (why != nullptr) *why = std::move(reason);
    return std::nullopt;
  };
  constexpr std::string_view kScheme = "http://";
  if (url.substr(0, 8) == "https://") return refuse("https:// is not supported");
  if (url.substr(0, kScheme.size()) != kScheme) return refuse("not an http:// address");
  std::string_view rest = url.substr(kScheme.size());
  const size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  HttpAddress address;
  if (slash != std::string_view::npos) address.path = std::string(rest.substr(slash));
  const size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos) {
    const std::string_view digits = authority.substr(colon + 1);
    int port = 0;
    // Five digits at most keep the sum within 99999, so it cannot overflow before the range check
    // below.
    if (digits.empty() || digits.size() > 5) return refuse("bad port");
    for (char c : digits) {
      if (c < '0' || c > '9') return refuse("bad port");
      port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535) return refuse("bad port");
    address.port = port;
    authority = authority.substr(0, colon);
  }
  if (authority.empty()) return refuse("no host");
  for (char c : authority) {
    // This also refuses user names with '@', bracketed IPv6 addresses and a '?' that follows the
    // host directly.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    if (!ok) return refuse("bad host");
  }
  for (char c : address.path)
    if (static_cast<unsigned char>(c) <= ' ') return refuse("bad path");
  address.host = std::string(authority);
  return address;
}

void Reset() {
  std::lock_guard lock(g_mutex);
  g_file = nlohmann::json::object();
  g_overrides.clear();
}

}  // namespace engine::ServiceSettings
