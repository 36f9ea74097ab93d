#pragma once
// The command line of the executable. A number out of its range is refused, never
// wrapped or clamped: `--matches 2147483648` is no match count and `--seed -1` no seed.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct Options {
  // More than a day of matches on the headless clock; a bigger count is a typo.
  static constexpr int kMaxMatches = 100000;

  bool headless = false;
  std::optional<long> frames;
  std::optional<int> matches;
  std::optional<uint64_t> seed;
  std::filesystem::path dataDir;
  std::filesystem::path screenshot;
  std::filesystem::path record;  // --record FILE: the last match's recording goes there
  std::filesystem::path replay;  // --replay FILE: play that recorded match again
  std::string scene;        // start in this scene instead of the splash (for screenshots)
  std::vector<std::string> taps;  // buttons to tap in turn once shown (for screenshots)
  bool fixedClock = false;  // a window on the fixed 60 Hz clock (scripted screenshots)
  int windowWidth = 0, windowHeight = 0;  // --window WxH, for screenshots at other sizes
  // Service addresses for this run; they win over settings.json (empty: the file's).
  std::string remoteConfigUrl;
  std::string analyticsUrl;
  std::string crashReportUrl;
  bool version = false;
  bool help = false;
};

struct ParsedOptions {
  Options options;
  // Empty when the line was understood; otherwise why it was not (no run then).
  std::string error;
  bool ok() const { return error.empty(); }
};

// Reads argv[1..argc-1]. `--help` (or `-h`) ends the reading where it stands: what
// came before it must be right, what follows is not looked at.
ParsedOptions ParseOptions(int argc, const char* const* argv);

// Every flag with its argument and effect, one per line after the first.
std::string UsageText();
