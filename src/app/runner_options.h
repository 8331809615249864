// The runner's command line: one table of options gives both the parsing and the help, so neither
// can drift from the other. Numbers are read strictly (the whole word, within the option's range);
// a bad value is refused with a message naming the option. Plain functions, no engine.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/recorder_run.h"
#include "app/session_options.h"

namespace zarn {

/// The levels `--level` and `--levels` accept: the catalogue's bonus levels (-1 the first) and the
/// normal ones from 0 to `lastLevel`.
struct LevelRange {
  int bonusLevels = 0;
  int lastLevel = 99999;
};

struct RunnerOptions {
  bool headless = false;
  SessionOptions session;
  int frames = -1;      ///< -1: the mode's default
  double seconds = -1;  ///< -1: the mode's default
  std::vector<double> tapAt;
  std::string screenshot;
  double screenshotAt = -1;
  double feverAt = -1;  ///< game time at which a headless run starts the hole's fever (harness)
  std::string report;
  int width = 540, height = 960;
  std::string safeArea;  ///< --safe-area as given ("notch" or "x,y,w,h"); checked by the runner
  bool stats = false;
  bool autopilot = false;
  bool takeContinue = false;  ///< --take-continue: the bot watches the continue video when offered
  bool multiplyGems = false;  ///< --multiply-gems: the bot triples bonus gems for a video
  std::vector<int> levels;
  bool haveLevels = false;
  double timeout = 120;
  RecorderArgs recorder;  ///< --record, --replay, --replay-repeat
  bool help = false;
  /// An option of the test harness was given (level, autopilot, frames, taps, report...): such a
  /// run keeps away from the player's own data folder unless --data-dir names one.
  bool harness = false;
};

/// The options of `args` (argv without the program name), or nothing with the reason in `error`.
std::optional<RunnerOptions> ParseRunnerOptions(std::span<const std::string_view> args,
                                                const LevelRange& range, std::string* error);

/// `zarnball --help`: one line per option.
std::string RunnerUsage();

/// A whole decimal number, all of `text`: no sign but '-', no spaces, no trailing junk.
std::optional<int64_t> ParseWholeNumber(std::string_view text);
/// A finite decimal number ("2", "0.5", "1e3"), all of `text`.
std::optional<double> ParseDecimal(std::string_view text);

}  // namespace zarn
