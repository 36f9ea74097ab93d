/*
 * Turns argv into an Options value or a single reason for refusing it, and builds the flag list
 * shown to the user. ParseOptions walks the arguments once, left to right; numbers go through
 * ParseInRange and sizes through ParseSize before they count. The first mistake ends the walk with
 * its reason in error. Rules that tie flags to each other wait until the whole line is read, so
 * the order of the flags does not matter to them. Paths, scene names and addresses are only
 * checked for being non-empty.
 */
#include "app/Options.h"

#include <charconv>
#include <climits>
#include <limits>
#include <string_view>
#include <system_error>

namespace {

// The whole text as a decimal number within [low, high]; no sign for unsigned types,
// no spaces, no "+", nothing after the digits.
template <class T>
bool ParseInRange(std::string_view text, T low, T high, T& out) {
  // T is deduced from low, high and out together, so all three must have the same type; hence the
  // 0L and uint64_t{0} at the calls.
  T value{};
  const char* first = text.data();
  const char* last = text.data() + text.size();
  auto [end, ec] = std::from_chars(first, last, value, 10);
  // A number too big for T shows up in ec, and end stops at the first character that was not used:
  // "12x" converts to 12 but is refused because end is not last. On every refusal out keeps its
  // old value.
  if (ec != std::errc{} || end != last || text.empty()) return false;
  if (value < low || value > high) return false;
  out = value;
  return true;
}

// "540x960" -> 540, 960.
bool ParseSize(std::string_view text, int& width, int& height) {
  // Splits at the first x: "1x2x3" leaves "2x3" as the height and is refused there, and "540x"
  // leaves an empty height, refused too. The width is already stored when the height fails, so a
  // caller must not use either after false.
  const size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return false;
  return ParseInRange(text.substr(0, x), 1, 16384, width) && ParseInRange(text.substr(x + 1), 1, 16384, height);
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

// The limits for matches, frames and seed come from the constants ParseOptions checks against, so
// they cannot drift apart. The window's 16384 is written by hand here, in ParseSize and in the
// --window error; change all three together.
std::string UsageText() {
  return "usage: knockabout [flags]\n"
         "  --headless              no window and no sound, on a fixed 60 Hz frame clock\n"
         "  --matches N             the autopilot plays N matches (1 to " +
         std::to_string(Options::kMaxMatches) +
         ") through the screens, then quits\n"
         "  --frames N              quit in order after N frames (0 to " +
         std::to_string(std::numeric_limits<long>::max()) +
         ")\n"
         "  --seed S                seed of the random generator (0 to " +
         std::to_string(std::numeric_limits<uint64_t>::max()) +
         "; default: from the clock)\n"
         "  --data-dir DIR          where saves live (default: $XDG_DATA_HOME/knockabout, else ~/.local/share/knockabout)\n"
         "  --screenshot FILE       windowed: write a PNG of the last frame (with --frames N, --matches N or --replay), then quit\n"
         "  --record FILE           write the last match's recording to FILE when it ends\n"
         "  --replay FILE           play the recorded match again (headless: its match line; exit 1 when\n"
         "                          it plays out otherwise than recorded, 2 when FILE is no recording)\n"
         "  --scene NAME            start in this scene instead of the splash\n"
         "  --tap PATH              tap the button at PATH (\"Home/MissionButton\") once it is\n"
         "                          on screen; repeatable, in order (scripted screenshots)\n"
         "  --fixed-clock           a window on the fixed 60 Hz frame clock\n"
         "  --window WxH            the window's size in pixels (1 to 16384 each)\n"
         "  --remote-config URL     fetch remote configuration from this http:// address (wins over settings.json)\n"
         "  --analytics-url URL     post analytics events to this http:// address (wins over settings.json)\n"
         "  --crash-report-url URL  post crash reports to this http:// address (wins over settings.json)\n"
         "  --version               print the version and exit\n"
         "  -h, --help              print this and exit\n";
}

ParsedOptions ParseOptions(int argc, const char* const* argv) {
  ParsedOptions result;
  Options& opt = result.options;
  // Hands back a copy of result with the options read so far still in it, so a caller must test
  // ok() before using them.
  auto fail = [&](std::string why) {
    result.error = std::move(why);
    return result;
  };
  for (int i = 1; i < argc; ++i) {
    // A null entry reads as empty text, which matches no flag and ends up refused as unknown.
    const std::string_view a = argv[i] != nullptr ? argv[i] : "";
    // The flag's value: the next argument, null when there is none.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--help" || a == "-h") {
      opt.help = true;
      // Leaves before the checks after the loop too, so --replay and --matches together earlier on
      // the line do not keep the help from showing.
      return result;
    } else if (a == "--headless") {
      opt.headless = true;
    } else if (a == "--version") {
      // Reading goes on, unlike for --help: a bad flag after --version is still refused.
      opt.version = true;
    } else if (a == "--fixed-clock") {
      opt.fixedClock = true;
    } else if (a == "--frames") {
      const char* v = value();
      long n = 0;
      // The null test must come first, since a string_view cannot be built from a null pointer.
      // Zero is a valid count, and the optional keeps it apart from no --frames at all.
      if (v == nullptr || !ParseInRange(std::string_view(v), 0L, std::numeric_limits<long>::max(), n))
        return fail("--frames needs a number of frames from 0 to " + std::to_string(std::numeric_limits<long>::max()) +
                    (v != nullptr ? ", not " + Quoted(v) : std::string()));
      opt.frames = n;
    } else if (a == "--matches") {
      const char* v = value();
      int n = 0;
      if (v == nullptr || !ParseInRange(std::string_view(v), 1, Options::kMaxMatches, n))
        return fail("--matches needs a number of matches from 1 to " + std::to_string(Options::kMaxMatches) +
                    (v != nullptr ? ", not " + Quoted(v) : std::string()));
      opt.matches = n;
    } else if (a == "--seed") {
      const char* v = value();
      uint64_t n = 0;
      // The range spans the whole type, so refusals come from the conversion itself: "-1" has a
      // sign, and 18446744073709551616 is one past the maximum.
      if (v == nullptr || !ParseInRange(std::string_view(v), uint64_t{0}, std::numeric_limits<uint64_t>::max(), n))
        return fail("--seed needs a number from 0 to " + std::to_string(std::numeric_limits<uint64_t>::max()) +
                    (v != nullptr ? ", not " + Quoted(v) : std::string()));
      opt.seed = n;
    } else if (a == "--data-dir") {
      const char* v = value();
      if (v == nullptr || *v == '\0') return fail("--data-dir needs a folder");
      opt.dataDir = v;
    } else if (a == "--screenshot") {
      const char* v = value();
      if (v == nullptr || *v == '\0') return fail("--screenshot needs a file");
      opt.screenshot = v;
    } else if (a == "--record" || a == "--replay") {
      const char* v = value();
      if (v == nullptr || *v == '\0') return fail(std::string(a) + " needs a file");
      (a == "--record" ? opt.record : opt.replay) = v;
    } else if (a == "--window") {
      const char* v = value();
      // Sizes start at 1, so a width of 0 in Options can only mean that no --window was given.
      if (v == nullptr || !ParseSize(v, opt.windowWidth, opt.windowHeight))
        return fail("--window needs a size WxH, each from 1 to 16384" + (v != nullptr ? ", not " + Quoted(v) : std::string()));
    } else if (a == "--scene") {
      const char* v = value();
      if (v == nullptr || *v == '\0') return fail("--scene needs a scene name");
      opt.scene = v;
    } else if (a == "--tap") {
      const char* v = value();
      if (v == nullptr || *v == '\0') return fail("--tap needs an object path");
      // Appends, where a repeated flag with a single value overwrites the earlier one.
      opt.taps.emplace_back(v);
    } else if (a == "--remote-config" || a == "--analytics-url" || a == "--crash-report-url") {
      const char* v = value();
      if (v == nullptr || *v == '\0') return fail(std::string(a) + " needs an address");
      std::string& field = a == "--remote-config" ? opt.remoteConfigUrl
                           : a == "--analytics-url" ? opt.analyticsUrl
                                                    : opt.crashReportUrl;
      field = v;
    } else {
      return fail("unknown flag " + Quoted(a));
    }
  }
  // matches is tested for presence, the others for being non-empty, which works because their
  // branches refuse empty values.
  if (!opt.replay.empty() && (opt.matches || !opt.record.empty() || !opt.scene.empty() || !opt.taps.empty()))
    return fail("--replay plays one recorded match: no --matches, --record, --scene or --tap with it");
  // A picture needs a drawn window and a run that ends by itself: a frame count, a match count or
  // a replay. --frames 0 passes, as only its presence is tested.
  if (!opt.screenshot.empty() && (opt.headless || (!opt.frames && !opt.matches && opt.replay.empty())))
    return fail("--screenshot needs a window and --frames N or --matches N");
  return result;
}
