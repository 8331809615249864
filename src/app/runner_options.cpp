/*
 * Turns the runner's command line into a RunnerOptions, and prints the help, both from kOptions.
 * ParseRunnerOptions walks the words left to right: Find picks the row, the next word is taken
 * when the row names a value, and the row's function checks and stores it. Those functions answer
 * with text, where empty means stored and anything else is the reason for refusing, which the loop
 * prefixes with the option's name. Rules between two options wait until all words are read, so
 * they hold in either order.
 */
#include "app/runner_options.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "app/level_list.h"

namespace zarn {

namespace {

// Longest run a harness option may ask for: far past any test or soak, short of overflow.
constexpr double kMaxSeconds = 1e6;
// Fits a 32-bit int, so Whole can narrow an accepted count into RunnerOptions::frames without
// loss.
constexpr int64_t kMaxFrames = 100'000'000;
constexpr int64_t kMaxPixels = 16384;

// Built by appending: GCC 12 flags `"literal" + std::string` with a false -Wrestrict in release.
std::string Text(std::initializer_list<std::string_view> parts) {
  // The views may point into temporaries such as std::to_string results. Those live until the
  // caller's full expression ends, and by then their bytes are copied into `out`.
  std::string out;
  for (std::string_view p : parts) out.append(p);
  return out;
}

std::string Quoted(std::string_view value) { return Text({"'", value, "'"}); }

// An empty string when `value` is a whole number in [lo, hi], stored in `out`; else why not.
template <class T>
std::string Whole(std::string_view value, int64_t lo, int64_t hi, T& out) {
  std::optional<int64_t> n = ParseWholeNumber(value);
  if (!n) return Text({Quoted(value), " is not a whole number"});
  if (*n < lo || *n > hi)
    return Text(
        {std::to_string(*n), " is out of range (", std::to_string(lo), " to ", std::to_string(hi), ")"});
  out = static_cast<T>(*n);
  return {};
}

// Seconds: a number at least `lo` (or above it when `open`), at most kMaxSeconds.
std::string Seconds(std::string_view value, double lo, bool open, double& out) {
  // ParseDecimal refuses NaN, which would otherwise slip through, as each range comparison below
  // is false for it.
  std::optional<double> s = ParseDecimal(value);
  if (!s) return Text({Quoted(value), " is not a number of seconds"});
  // `open` shuts out the bound itself: with lo 0, `--seconds 0` is refused while `--tap-at 0`
  // passes. Negative times are refused either way, which leaves the -1 defaults in RunnerOptions
  // free to mean that the option was not given.
  if (open ? *s <= lo : *s < lo)
    return Text(
        {Quoted(value), open ? " must be more than " : " must be at least ", std::to_string(int(lo))});
  if (*s > kMaxSeconds) return Text({Quoted(value), " is more than ", std::to_string(int64_t(kMaxSeconds))});
  out = *s;
  return {};
}

std::string LevelOutOfRange(int64_t level, const LevelRange& range) {
  std::string bonus = range.bonusLevels > 0
                          ? Text({"bonus levels -1 to -", std::to_string(range.bonusLevels)})
                          : std::string("no bonus levels in the catalogue");
  return Text({"level ", std::to_string(level), " is out of range: levels are 0 to ",
               std::to_string(range.lastLevel), ", ", bonus});
}

std::string Level(std::string_view value, const LevelRange& range, std::optional<int>& out) {
  std::optional<int64_t> n = ParseWholeNumber(value);
  if (!n) return Text({Quoted(value), " is not a whole number"});
  // Bonus levels lie below zero, so their count negated is the lowest level: with 5 of them -5
  // passes and -6 does not, and with none every negative level is refused.
  if (*n < -range.bonusLevels || *n > range.lastLevel) return LevelOutOfRange(*n, range);
  out = static_cast<int>(*n);
  return {};
}

std::string Levels(std::string_view value, const LevelRange& range, RunnerOptions& o) {
  std::string error;
  std::optional<std::vector<int>> levels = ParseLevelList(value, &error);
  // An empty text would count as success to the caller, so ParseLevelList has to fill `error`
  // whenever it returns nothing.
  if (!levels) return error;
  for (int l : *levels)
    if (l < -range.bonusLevels || l > range.lastLevel) return LevelOutOfRange(l, range);
  // Reached only when each level is in range, so a refused list leaves the options alone. A second
  // --levels replaces the first list.
  o.levels = std::move(*levels);
  o.haveLevels = true;
  return {};
}

// The officially assigned ISO 3166-1 alpha-2 codes: "--region XX" names no country.
constexpr std::string_view kCountryCodes =
    "AD AE AF AG AI AL AM AO AQ AR AS AT AU AW AX AZ BA BB BD BE BF BG BH BI BJ BL BM BN BO BQ BR BS BT BV "
    "BW BY BZ CA CC CD CF CG CH CI CK CL CM CN CO CR CU CV CW CX CY CZ DE DJ DK DM DO DZ EC EE EG EH ER ES "
    "ET FI FJ FK FM FO FR GA GB GD GE GF GG GH GI GL GM GN GP GQ GR GS GT GU GW GY HK HM HN HR HT HU ID IE "
    "IL IM IN IO IQ IR IS IT JE JM JO JP KE KG KH KI KM KN KP KR KW KY KZ LA LB LC LI LK LR LS LT LU LV LY "
    "MA MC MD ME MF MG MH MK ML MM MN MO MP MQ MR MS MT MU MV MW MX MY MZ NA NC NE NF NG NI NL NO NP NR NU "
    "NZ OM PA PE PF PG PH PK PL PM PN PR PS PT PW PY QA RE RO RS RU RW SA SB SC SD SE SG SH SI SJ SK SL SM "
    "SN SO SR SS ST SV SX SY SZ TC TD TF TG TH TJ TK TL TM TN TO TR TT TV TW TZ UA UG UM US UY UZ VA VC VE "
    "VG VI VN VU WF WS YE YT ZA ZM ZW";

// The upper-case country code of `value`, or what is wrong with it.
std::string Region(std::string_view value, std::string& out) {
  std::string code;
  // toupper is undefined for most negative arguments, and a byte outside ASCII can be negative as
  // a plain char, hence the unsigned cast.
  for (char c : value) code += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  bool known = false;
  // A code starts at every third character, so stepping by 3 never matches across two codes. This
  // needs the string to keep its layout: one space between codes, with each line but the last
  // ending in one. A value that is not two characters long skips the search.
  for (size_t i = 0; code.size() == 2 && i + 2 <= kCountryCodes.size() && !known; i += 3)
    known = kCountryCodes.substr(i, 2) == code;
  if (!known) return Text({Quoted(value), " is not a two-letter country code (such as DE, GB or US)"});
  out = std::move(code);
  return {};
}

// One row of the command line. An empty `value` makes the option a flag, and the parser then
// leaves the next word alone. `apply` is a plain function pointer, so the table's lambdas cannot
// capture; what they need comes in as arguments.
struct Option {
  std::string_view name;
  std::string_view value;  ///< the value's name in the help; empty for a flag
  std::string_view help;
  bool harness;  ///< a test-harness option: the run gets a scratch data folder
  /// Stores the value; an empty string, or what is wrong with it.
  std::string (*apply)(RunnerOptions&, std::string_view value, const LevelRange&);
};

using R = const LevelRange&;
using O = RunnerOptions&;
using V = std::string_view;

// clang-format off
constexpr Option kOptions[] = {
  {"--headless", "", "no window, no sound card; the runner steps time 1/60 s a frame", true,
   [](O o, V, R) { o.headless = true; return std::string(); }},
  {"--scene", "NAME", "play Scenes/NAME.json (default Game)", true,
   [](O o, V v, R) { o.session.scene = v; return std::string(); }},
  {"--frames", "N", "stop after N frames (headless default 60; a window runs until closed)", true,
   [](O o, V v, R) { return Whole(v, 1, kMaxFrames, o.frames); }},
  {"--seconds", "S", "stop after S seconds (used when --frames is not given)", true,
   [](O o, V v, R) { return Seconds(v, 0, true, o.seconds); }},
  {"--level", "N", "start at level N; a negative N is a bonus level of the catalogue, -1 the first", true,
   [](O o, V v, R r) { return Level(v, r, o.session.level); }},
  {"--data-dir", "DIR", "keep prefs, level files and logs in DIR (harness runs: a fresh scratch folder)",
   false, [](O o, V v, R) { o.session.dataDir = v; return std::string(); }},
  {"--tap-at", "S", "a synthetic touch at S seconds (repeatable)", true,
   [](O o, V v, R) {
     // A time is appended only once it has passed the check. Repeated options add up in the order
     // given, not sorted by time.
     double t = 0;
     std::string e = Seconds(v, 0, false, t);
     if (e.empty()) o.tapAt.push_back(t);
     return e;
   }},
  {"--screenshot", "FILE", "write a frame as a PNG: the last one, or the one at --screenshot-at", true,
   [](O o, V v, R) { o.screenshot = v; return std::string(); }},
  {"--screenshot-at", "S", "the game time of the --screenshot frame", true,
   [](O o, V v, R) { return Seconds(v, 0, false, o.screenshotAt); }},
  {"--fever-at", "S", "headless: start the hole's fever at S seconds of game time (screenshots of fever)", true,
   [](O o, V v, R) { return Seconds(v, 0, false, o.feverAt); }},
  {"--report", "FILE", "write a JSON report of the run (state, level, frame costs, whether it saved)", true,
   [](O o, V v, R) { o.report = v; return std::string(); }},
  {"--seed", "N", "seed the shared random generator (0 to 4294967295)", true,
   [](O o, V v, R) {
     // Whole checks the range in 64 bits before narrowing, so 4294967296 is refused instead of
     // wrapping to seed 0.
     uint32_t seed = 0;
     std::string e = Whole(v, 0, UINT32_MAX, seed);
     if (e.empty()) o.session.seed = seed;
     return e;
   }},
  {"--width", "W", "frame width in pixels (default 540)", false,
   [](O o, V v, R) { return Whole(v, 1, kMaxPixels, o.width); }},
  {"--height", "H", "frame height in pixels (default 960)", false,
   [](O o, V v, R) { return Whole(v, 1, kMaxPixels, o.height); }},
  {"--stats", "", "start with the stats overlay shown (F3 toggles it)", false,
   [](O o, V, R) { o.stats = true; return std::string(); }},
  {"--autopilot", "", "the bot plays through touches: in a window for you to watch, or headless", true,
   [](O o, V, R) { o.autopilot = true; return std::string(); }},
  {"--levels", "LIST", "with --autopilot: play each level of LIST (\"0-19,-1,-2\") afresh, headless", true,
   [](O o, V v, R r) { return Levels(v, r, o); }},
  {"--take-continue", "", "with --autopilot: take the continue video on the lost screen (default: decline)",
   true, [](O o, V, R) { o.takeContinue = true; return std::string(); }},
  {"--multiply-gems", "", "with --autopilot: triple a bonus level's gems for a video (default: Claim)", true,
   [](O o, V, R) { o.multiplyGems = true; return std::string(); }},
  {"--timeout", "S", "with --levels: game seconds a level may run (default 120)", true,
   [](O o, V v, R) { return Seconds(v, 0, true, o.timeout); }},
  {"--record", "FILE", "record every run of this invocation (its touches and step hashes) into FILE", true,
   [](O o, V v, R) { o.recorder.record = v; return std::string(); }},
  {"--replay", "FILE", "replay the runs of a recording, checking each physics step's state hash", true,
   [](O o, V v, R) { o.recorder.replay = v; return std::string(); }},
  {"--replay-repeat", "N", "with --replay: replay each run N times and compare the replays too", true,
   [](O o, V v, R) { return Whole(v, 1, 1000, o.recorder.repeat); }},
  {"--safe-area", "RECT", "the safe area a phone leaves: 'notch' or x,y,w,h as fractions (y from the bottom)",
   false, [](O o, V v, R) { o.safeArea = std::string(v); return std::string(); }},
  {"--region", "CC", "the player's country: consent is asked in the EEA, UK and CH", false,
   [](O o, V v, R) { return Region(v, o.session.region); }},
  {"--consent", "ANSWER",
   "harness: 'yes' (default) or 'no' answers consent at once; 'wait' boots in the frames", false,
   [](O o, V v, R) {
     if (v != "yes" && v != "no" && v != "wait") return Text({Quoted(v), " is not 'yes', 'no' or 'wait'"});
     // Only the three accepted words get this far, so the last branch can stand for 'wait' without
     // a test.
     o.session.consentAnswer = v == "yes" ? ConsentAnswer::Yes : v == "no" ? ConsentAnswer::No : ConsentAnswer::Wait;
     return std::string();
   }},
  {"--help", "", "this help (also -h)", false,
   [](O o, V, R) { o.help = true; return std::string(); }},
};
// clang-format on

const Option* Find(std::string_view name) {
  // Renamed before the search, so both spellings share one row. Names are compared whole: an
  // abbreviation such as --head, or --frames=5 as one word, finds nothing.
  if (name == "-h") name = "--help";
  for (const Option& o : kOptions)
    if (o.name == name) return &o;
  return nullptr;
}

}  // namespace

std::optional<int64_t> ParseWholeNumber(std::string_view text) {
  if (text.empty() || text.front() == '+') return std::nullopt;
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so "12x" leaves `end` short of the
  // text's end. A number beyond 64 bits sets `ec`, and the callers then report it as not a whole
  // number.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> ParseDecimal(std::string_view text) {
  if (text.empty() || text.front() == '+') return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also reads "inf" and "nan", which pass the first two tests, so finiteness is
  // checked apart.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Stops at the first fault and returns no options at all, even when earlier words were good.
// --help only sets a flag, so the words after it are still checked. `error` may be null, and is
// left untouched on success.
std::optional<RunnerOptions> ParseRunnerOptions(std::span<const std::string_view> args,
                                                const LevelRange& range, std::string* error) {
  RunnerOptions o;
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const Option* option = Find(args[i]);
    if (!option) return fail(Text({"unknown option ", args[i], " (see --help)"}));
    std::string_view value;
    // Only a double dash marks the next word as another option, so `--level -1` still reads -1 as
    // its value.
    if (!option->value.empty()) {
      // "--level --frames 5" lacks the level rather than reading "--frames" as one.
      if (i + 1 >= args.size() || args[i + 1].starts_with("--"))
        return fail(Text({option->name, " needs a value (", option->value, ")"}));
      // Moves onto the value, and the loop's own step then passes it: in `--level 3 --stats`, i
      // goes from 0 to 1 here and to 2 for --stats.
      value = args[++i];
    }
    if (std::string why = option->apply(o, value, range); !why.empty())
      return fail(Text({option->name, ": ", why}));
    // One harness option marks the whole run: `--width 300` alone leaves this false, `--width 300
    // --seed 7` makes it true.
    o.harness = o.harness || option->harness;
  }
  // Checked inside the loop, `--levels 0-3 --autopilot` would fail because --autopilot had not
  // been read yet.
  if (o.haveLevels && !o.autopilot) return fail("--levels needs --autopilot");
  // Only the headless loop steps the game to a given time; a window run would drop it silently.
  if (o.feverAt >= 0 && !o.headless) return fail("--fever-at needs --headless");
  // When both are given, the message names --take-continue alone.
  if ((o.takeContinue || o.multiplyGems) && !o.autopilot)
    return fail(Text({o.takeContinue ? "--take-continue" : "--multiply-gems", " needs --autopilot"}));
  return o;
}

std::string RunnerUsage() {
  std::string out = "usage: zarnball [OPTION]...\n";
  for (const Option& o : kOptions) {
    std::string left = Text({"  ", o.name, o.value.empty() ? "" : " ", o.value});
    // Pads the left column to 22 characters but keeps at least one space before the help: the 10
    // characters of "  --seed N" grow to 22, and a left side of 25 would grow to 26.
    left.resize(std::max<size_t>(left.size() + 1, 22), ' ');
    out.append(left).append(o.help).append("\n");
  }
  out.append(
      "Without a display, and without --headless, a short autopilot demo runs and writes a screenshot\n"
      "and a report into the data folder.\n");
  return out;
}

}  // namespace zarn
