#pragma once
// Settings of the service layer: settings.json in the data folder (a JSON object;
// absent: every default), and values given on the command line for one run, which win
// over the file. Keys in use: "remote_config_url", "analytics_url",
// "crash_report_url", "analytics_enabled", "store_url", "application_id" and the
// ad network's "ads_*" keys (AdNetwork.h).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine::ServiceSettings {

// Reads the file once; a malformed file logs one warning and reads as absent.
void Load(const std::filesystem::path& dataDir);
// A value for this run only (command line); kept across Load().
void Override(std::string_view key, std::string value);
// A string member, or a number/bool member in its JSON text; `fallback` when absent.
std::string String(std::string_view key, std::string_view fallback = "");
double Number(std::string_view key, double fallback);
bool Bool(std::string_view key, bool fallback);
// Forget the file and the overrides (tests).
void Reset();

// A service address split for an HTTP client. Only plain http:// is taken: no
// certificate store is set up, and an unchecked TLS link would promise more than it
// gives.
struct HttpAddress {
  std::string host;
  int port = 80;
  std::string path = "/";  // starts with '/'
};
// Empty with `why` set (for the caller's log line) when the text is no usable address.
std::optional<HttpAddress> ParseHttpAddress(std::string_view url, std::string* why = nullptr);

}  // namespace engine::ServiceSettings
