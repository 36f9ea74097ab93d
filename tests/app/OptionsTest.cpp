// The executable's command line: what it accepts, and numbers out of range refused
// rather than wrapped or clamped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Options.h"

namespace {

// Turns a case's arguments into a command line. The vector is taken by value, so the program name
// goes into a copy and the case stays as it was for the trace: {"--seed", "7"} is parsed with a
// count of 3.
ParsedOptions Parse(std::vector<const char*> args) {
  // Fills the place of argv[0], so the flags under test start at index 1.
  args.insert(args.begin(), "knockabout");
  return ParseOptions(static_cast<int>(args.size()), args.data());
}

// Runs a table in which each line of arguments has its own check. The numeric cases sit on the
// limits: 1 and 100000 matches, seeds 0 and 2^64-1, frames 0 and 2^63-1. A narrower type or a
// bound off by one would fail here.
TEST(OptionsTest, GoodLinesAreReadAsTheySay) {
  struct Case {
    std::vector<const char*> args;
    // A plain function pointer, so the checks must be lambdas that capture nothing.
    void (*check)(const Options&);
  };
  // The empty line comes first and pins the defaults.
  const std::vector<Case> cases = {
      {{}, [](const Options& o) {
         EXPECT_FALSE(o.headless);
         // The numbers must test false when not given. Further down, 0 is accepted as a given
         // value for frames and seed, while for matches it is refused.
         EXPECT_FALSE(o.matches);
         EXPECT_FALSE(o.frames);
         EXPECT_FALSE(o.seed);
         EXPECT_FALSE(o.help);
       }},
      {{"--headless", "--matches", "8", "--seed", "7"}, [](const Options& o) {
         EXPECT_TRUE(o.headless);
         EXPECT_EQ(o.matches, 8);
         EXPECT_EQ(o.seed, 7u);
       }},
      {{"--matches", "1"}, [](const Options& o) { EXPECT_EQ(o.matches, 1); }},
      {{"--matches", "100000"}, [](const Options& o) { EXPECT_EQ(o.matches, Options::kMaxMatches); }},
      {{"--seed", "0"}, [](const Options& o) { EXPECT_EQ(o.seed, 0u); }},
      {{"--seed", "18446744073709551615"}, [](const Options& o) { EXPECT_EQ(o.seed, UINT64_MAX); }},
      {{"--frames", "0"}, [](const Options& o) { EXPECT_EQ(o.frames, 0L); }},
      {{"--frames", "9223372036854775807"}, [](const Options& o) { EXPECT_EQ(o.frames, 9223372036854775807L); }},
      {{"--data-dir", "/tmp/x", "--scene", "Shop"}, [](const Options& o) {
         // Each flag takes just the one argument after it: "/tmp/x" is used up by --data-dir, so
         // --scene is still read as a flag.
         EXPECT_EQ(o.dataDir, "/tmp/x");
         EXPECT_EQ(o.scene, "Shop");
       }},
      {{"--window", "540x960", "--fixed-clock"}, [](const Options& o) {
         // The value is split at the x, width first.
         EXPECT_EQ(o.windowWidth, 540);
         EXPECT_EQ(o.windowHeight, 960);
         EXPECT_TRUE(o.fixedClock);
       }},
      {{"--screenshot", "a.png", "--frames", "3"}, [](const Options& o) { EXPECT_EQ(o.screenshot, "a.png"); }},
      {{"--headless", "--matches", "3", "--record", "r.rec"}, [](const Options& o) { EXPECT_EQ(o.record, "r.rec"); }},
      {{"--headless", "--replay", "r.rec", "--data-dir", "/tmp/x"}, [](const Options& o) {
         EXPECT_EQ(o.replay, "r.rec");
         EXPECT_EQ(o.dataDir, "/tmp/x");
       }},
      // A windowed replay may end on a picture of its last frame.
      {{"--replay", "r.rec", "--screenshot", "a.png"}, [](const Options& o) { EXPECT_EQ(o.screenshot, "a.png"); }},
      {{"--remote-config", "http://127.0.0.1:8080/config", "--analytics-url", "http://a/e", "--crash-report-url",
        "http://c/r"},
       [](const Options& o) {
         // The three addresses differ, so a value stored in the wrong option would show.
         EXPECT_EQ(o.remoteConfigUrl, "http://127.0.0.1:8080/config");
         EXPECT_EQ(o.analyticsUrl, "http://a/e");
         EXPECT_EQ(o.crashReportUrl, "http://c/r");
       }},
      // The parser takes any text: whether it is a usable address is the service's call.
      {{"--analytics-url", "https://later.example"}, [](const Options& o) {
         EXPECT_EQ(o.analyticsUrl, "https://later.example");
         // Setting one address must leave the other two empty.
         EXPECT_TRUE(o.remoteConfigUrl.empty());
         EXPECT_TRUE(o.crashReportUrl.empty());
       }},
      {{"--version"}, [](const Options& o) { EXPECT_TRUE(o.version); }},
      {{"--help"}, [](const Options& o) { EXPECT_TRUE(o.help); }},
      {{"-h"}, [](const Options& o) { EXPECT_TRUE(o.help); }},
      // Help ends the reading: what follows it is not looked at.
      {{"--headless", "--help", "--matches", "0", "--bogus"}, [](const Options& o) { EXPECT_TRUE(o.help); }},
  };
  for (const Case& c : cases) {
    std::string line;
    // Joins the arguments for the failure trace, which tells the table's cases apart.
    for (const char* a : c.args) line += std::string(a) + " ";
    SCOPED_TRACE(line);
    const ParsedOptions p = Parse(c.args);
    // A refused line ends the whole test here, so no check runs on options that were not fully
    // read.
    ASSERT_TRUE(p.ok()) << p.error;
    c.check(p.options);
  }
}

// Each case gives a part of the message that must appear. Some sit just past a limit: 100001
// matches, or seed 18446744073709551616, which would wrap to 0 in 64 bits. Others carry a sign, a
// space, a hex prefix or trailing text, which a lenient number reader would let through. Reading
// goes left to right: "--matches 0 --help" fails on the 0 before help is reached, whereas help
// placed first hides a later bad value.
TEST(OptionsTest, BadLinesAreRefusedWithTheReason) {
  struct Case {
    std::vector<const char*> args;
    const char* reason;  // a part of the error
  };
  // 2147483648 is one more than a 32-bit int holds, so it must be refused by its value and not
  // turn negative first.
  const std::vector<Case> cases = {
      {{"--matches", "2147483648"}, "--matches needs a number of matches from 1 to 100000"},
      {{"--matches", "100001"}, "--matches"},
      {{"--matches", "0"}, "--matches"},
      {{"--matches", "-3"}, "--matches"},
      {{"--matches", "8x"}, "not \"8x\""},
      {{"--matches", ""}, "--matches"},
      {{"--matches"}, "--matches"},
      {{"--seed", "99999999999999999999"}, "--seed needs a number from 0 to 18446744073709551615"},
      {{"--seed", "18446744073709551616"}, "--seed"},
      {{"--seed", "-1"}, "not \"-1\""},
      {{"--seed", "+1"}, "--seed"},
      {{"--seed", " 5"}, "--seed"},
      {{"--seed", "0x10"}, "--seed"},
      {{"--frames", "99999999999999999999"}, "--frames needs a number of frames from 0 to 9223372036854775807"},
      {{"--frames", "-1"}, "--frames"},
      {{"--frames", "1.5"}, "--frames"},
      {{"--frames"}, "--frames"},
      {{"--window", "540"}, "--window"},
      {{"--window", "0x960"}, "--window"},
      {{"--window", "540x99999999999"}, "--window"},
      {{"--window", "540x960x2"}, "--window"},
      {{"--data-dir"}, "--data-dir needs a folder"},
      {{"--scene", ""}, "--scene needs a scene name"},
      {{"--bogus"}, "unknown flag \"--bogus\""},
      {{"--remote-config"}, "--remote-config needs an address"},
      {{"--remote-config", ""}, "--remote-config needs an address"},
      {{"--analytics-url"}, "--analytics-url needs an address"},
      {{"--analytics-url", ""}, "--analytics-url needs an address"},
      {{"--crash-report-url"}, "--crash-report-url needs an address"},
      {{"--crash-report-url", ""}, "--crash-report-url needs an address"},
      {{"--matches", "0", "--help"}, "--matches"},
      {{"--screenshot", "a.png"}, "--screenshot needs a window and --frames N or --matches N"},
      {{"--screenshot", "a.png", "--headless", "--frames", "3"}, "--screenshot needs a window"},
      {{"--record"}, "--record needs a file"},
      {{"--replay", ""}, "--replay needs a file"},
      {{"--replay", "r.rec", "--matches", "2"}, "--replay plays one recorded match"},
      {{"--replay", "r.rec", "--record", "s.rec"}, "--replay plays one recorded match"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const char* a : c.args) line += std::string(a) + " ";
    SCOPED_TRACE(line);
    const ParsedOptions p = Parse(c.args);
    // Expectations and not assertions, so the remaining lines are still tried after one fails.
    EXPECT_FALSE(p.ok());
    // Searches for a part of the message, so a case can pin the whole wording, the quoted input or
    // just the flag's name.
    EXPECT_NE(p.error.find(c.reason), std::string::npos) << p.error;
  }
}

// Compares the usage text with the parser in both directions. The second loop uses only flags that
// stand alone; one that needs a value, such as --frames, is refused without it.
TEST(OptionsTest, UsageNamesEveryFlag) {
  const std::string usage = UsageText();
  for (const char* flag : {"--headless", "--matches N", "--frames N", "--seed S", "--data-dir DIR", "--screenshot FILE",
                           "--scene NAME", "--fixed-clock", "--record FILE", "--replay FILE", "--window WxH", "--remote-config URL",
                           "--analytics-url URL", "--crash-report-url URL", "--version", "-h, --help"})
    EXPECT_NE(usage.find(flag), std::string::npos) << flag;
  // Every flag the usage lists is one the parser takes.
  for (const char* flag : {"--headless", "--fixed-clock", "--version", "--help", "-h"})
    EXPECT_TRUE(Parse({flag}).ok()) << flag;
}

}  // namespace
