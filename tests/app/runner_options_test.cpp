/*
 * Feeds short command lines to ParseRunnerOptions and checks what comes back: filled options, or
 * an empty result with a message that names the option. The two number readers are checked first
 * on their own, because the messages depend on whether a word fails as a number or fails its
 * range. The last test reads the text of RunnerUsage and holds it against the parser, so help and
 * parser cannot drift apart unnoticed.
 */
#include "app/runner_options.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zarn {
namespace {

// The first number counts the bonus levels, which run downwards from -1, and the second is the
// highest ordinary level. So -4 and 99999 are accepted, while -5 and 100000 are refused.
const LevelRange kRange{4, 99999};

// The span borrows the list's array, so a braced list written in the call lives until the parse
// has returned.
std::optional<RunnerOptions> Parse(std::initializer_list<std::string_view> words, std::string* error) {
  return ParseRunnerOptions(std::span<const std::string_view>(words.begin(), words.size()), kRange, error);
}

TEST(RunnerOptions, NumbersAreReadWholeOrNotAtAll) {
  struct Case {
    std::string_view text;
    // Empty means refused, which keeps a refusal distinct from a valid 0.
    std::optional<int64_t> whole;
    std::optional<double> decimal;
  };
  // The two readers part on some words: "0.5" and "1e3" are decimals but not whole numbers, and
  // the twenty nines overflow int64_t yet still round to 1e20 as a double. A sign "+", a space at
  // either end or trailing letters make both refuse.
  const Case cases[] = {
      {"0", 0, 0.0},
      {"42", 42, 42.0},
      {"-1", -1, -1.0},
      {"0.5", {}, 0.5},
      {"1e3", {}, 1000.0},
      {"abc", {}, {}},
      {"5x", {}, {}},
      {"", {}, {}},
      {"+3", {}, {}},
      {" 3", {}, {}},
      {"3 ", {}, {}},
      {"-", {}, {}},
      {"inf", {}, {}},
      {"nan", {}, {}},
      {"0x10", {}, {}},
      {"1.", {}, 1.0},
      {"99999999999999999999", {}, 1e20},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseWholeNumber(c.text), c.whole) << "'" << c.text << "'";
    EXPECT_EQ(ParseDecimal(c.text), c.decimal) << "'" << c.text << "'";
  }
}

TEST(RunnerOptions, BadValuesAreRefusedNamingTheOption) {
  struct Case {
    // An initializer_list does not own its words. Bracing them straight into the local array keeps
    // them alive as long as that array; a Case copied out of this scope would dangle.
    std::initializer_list<std::string_view> words;
    std::string_view message;
  };
  // A word can fail at different stages: 100000 is a whole number outside the range, while the
  // twenty nines are no whole number at all. A word starting with "--" is not taken as a value,
  // but "-5" is, so it gets as far as the range check.
  const Case cases[] = {
      {{"--level", "abc"}, "--level: 'abc' is not a whole number"},
      {{"--level", "5x"}, "--level: '5x' is not a whole number"},
      {{"--level", "-5"}, "--level: level -5 is out of range: levels are 0 to 99999, bonus levels -1 to -4"},
      {{"--level", "100000"}, "--level: level 100000 is out of range"},
      {{"--level", "99999999999999999999"}, "--level: '99999999999999999999' is not a whole number"},
      {{"--seconds", "abc"}, "--seconds: 'abc' is not a number of seconds"},
      {{"--seconds", "0"}, "--seconds: '0' must be more than 0"},
      {{"--seconds", "1e9"}, "--seconds: '1e9' is more than"},
      {{"--frames", "-5"}, "--frames: -5 is out of range (1 to "},
      {{"--frames", "0"}, "--frames: 0 is out of range"},
      {{"--frames", "2.5"}, "--frames: '2.5' is not a whole number"},
      {{"--tap-at", "-1"}, "--tap-at: '-1' must be at least 0"},
      {{"--timeout", "0"}, "--timeout: '0' must be more than 0"},
      {{"--timeout", "nan"}, "--timeout: 'nan' is not a number of seconds"},
      {{"--timeout", "inf"}, "--timeout: 'inf' is not a number of seconds"},
      {{"--timeout", "1e9"}, "--timeout: '1e9' is more than 1000000"},
      {{"--width", "0"}, "--width: 0 is out of range"},
      {{"--seed", "4294967296"}, "--seed: 4294967296 is out of range (0 to 4294967295)"},
      {{"--autopilot", "--levels", "0,-5"}, "--levels: level -5 is out of range"},
      {{"--autopilot", "--levels", "3-1"}, "--levels: '3-1' runs backwards"},
      {{"--levels", "1"}, "--levels needs --autopilot"},
      {{"--take-continue"}, "--take-continue needs --autopilot"},
      {{"--multiply-gems", "--headless"}, "--multiply-gems needs --autopilot"},
      {{"--level"}, "--level needs a value (N)"},
      {{"--level", "--frames", "3"}, "--level needs a value (N)"},
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"--region", "XX"}, "--region: 'XX' is not a two-letter country code"},
      {{"--region", "UK"}, "--region: 'UK' is not a two-letter country code"},  // the country is GB
      {{"--region", "DEU"}, "--region: 'DEU' is not a two-letter country code"},
      {{"--region", "D1"}, "--region: 'D1' is not a two-letter country code"},
      {{"--fever-at", "1"}, "--fever-at needs --headless"},
      {{"--consent", "maybe"}, "--consent: 'maybe' is not 'yes', 'no' or 'wait'"},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so a message left by the case before cannot pass for this one.
    std::string error;
    EXPECT_FALSE(Parse(c.words, &error)) << c.message;
    // Only the start is compared, so an entry may stop before a limit it does not want to pin, as
    // "(1 to " does.
    EXPECT_TRUE(error.starts_with(c.message)) << "got: " << error << "\nwant: " << c.message;
  }
}

TEST(RunnerOptions, GoodValuesLandInTheirFieldsAndMarkHarnessRuns) {
  std::string error;
  // Uses edge values: -4 is the last bonus level and 4294967295 the largest 32-bit seed. A
  // repeated --tap-at adds a time instead of replacing the first.
  auto o = Parse({"--headless", "--level", "-4", "--frames", "30", "--tap-at", "0.5", "--tap-at", "2",
                  "--seed", "4294967295", "--width", "320", "--report", "r.json", "--fever-at", "1.5"},
                 &error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->session.level, -4);
  EXPECT_EQ(o->frames, 30);
  EXPECT_EQ(o->tapAt, (std::vector<double>{0.5, 2}));
  EXPECT_EQ(o->session.seed, 4294967295u);
  EXPECT_EQ(o->width, 320);
  // No --height was given, so this is the default, and --width alone leaves it unchanged.
  EXPECT_EQ(o->height, 960);
  EXPECT_EQ(o->report, "r.json");
  EXPECT_DOUBLE_EQ(o->feverAt, 1.5);
  EXPECT_TRUE(o->harness);

  o = Parse({"--region", "gb"}, &error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->session.region, "GB");

  o = Parse({"--autopilot", "--levels", "0-2,-1", "--timeout", "30.5"}, &error);
  ASSERT_TRUE(o) << error;
  // A range includes both ends and the order given is kept; the dash in "-1" is a sign, not a
  // range.
  EXPECT_EQ(o->levels, (std::vector<int>{0, 1, 2, -1}));
  EXPECT_DOUBLE_EQ(o->timeout, 30.5);
  EXPECT_TRUE(o->harness);
  EXPECT_FALSE(o->takeContinue || o->multiplyGems) << "by default the bot declines and claims";
  for (auto [flag, field] : {std::pair{"--take-continue", &RunnerOptions::takeContinue},
                             std::pair{"--multiply-gems", &RunnerOptions::multiplyGems}}) {
    o = Parse({"--autopilot", flag, "--levels", "-1"}, &error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE((*o).*field) << flag;
    EXPECT_NE(o->takeContinue, o->multiplyGems) << flag << " sets only its own choice";
  }

  for (auto [word, answer] : {std::pair{"yes", ConsentAnswer::Yes}, std::pair{"no", ConsentAnswer::No},
                              std::pair{"wait", ConsentAnswer::Wait}}) {
    o = Parse({"--consent", word}, &error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->session.consentAnswer, answer) << word;
  }

  // A plain window run, even sized, with the overlay or a phone's safe area, is the player's own.
  for (auto words :
       {std::initializer_list<std::string_view>{},
        {"--width", "400", "--height", "800", "--stats", "--data-dir", "d", "--safe-area", "notch"}}) {
    o = Parse(words, &error);
    ASSERT_TRUE(o) << error;
    EXPECT_FALSE(o->harness);
  }
  // Levels at the catalogue's edges are accepted; with no bonus levels, none below 0.
  EXPECT_TRUE(Parse({"--level", "99999"}, &error));
  std::string_view words[] = {"--level", "-1"};
  // Called directly because Parse always passes kRange, and this case needs a catalogue without
  // bonus levels.
  EXPECT_FALSE(ParseRunnerOptions(words, LevelRange{0, 10}, &error));
  EXPECT_EQ(error, "--level: level -1 is out of range: levels are 0 to 10, no bonus levels in the catalogue");
}

TEST(RunnerOptions, HelpGivesEachOptionOneLineThatTheParserKnows) {
  std::istringstream usage(RunnerUsage());
  std::string line, names;
  while (std::getline(usage, line)) {
    EXPECT_LE(line.size(), 110u) << line;
    if (!line.starts_with("  --")) continue;
    // The name starts at column 2 and ends before the next space: in "  --seed N" that space is at
    // 8, so 8 - 2 = 6 characters are taken.
    std::string name = line.substr(2, line.find(' ', 2) - 2);
    EXPECT_EQ(names.find(" " + name + " "), std::string::npos) << name << " has two lines";
    // The spaces on both sides make a search match whole names, so --level is not found inside
    // --levels.
    names += " " + name + " ";
    std::string error;
    Parse({name}, &error);  // a value option without its value: refused, but as a known option
    EXPECT_FALSE(error.starts_with("unknown option")) << name << " is in the help but not accepted";
  }
  // The loop above cannot notice an option that has lost its help line, so the expected names are
  // listed here by hand.
  for (const char* name :
       {"--headless", "--scene",      "--frames",        "--seconds",       "--level",    "--data-dir",
        "--tap-at",   "--screenshot", "--screenshot-at", "--report",        "--seed",     "--width",
        "--height",   "--stats",      "--autopilot",     "--levels",        "--timeout",  "--region",
        "--consent",  "--help",       "--take-continue", "--multiply-gems", "--fever-at", "--safe-area"})
    EXPECT_NE(names.find(std::string(" ") + name + " "), std::string::npos) << name << " has no help line";
}

}  // namespace
}  // namespace zarn
