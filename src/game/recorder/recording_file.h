// Gameplay recordings on disk: one file holds every run recorded by one invocation of the game.
// A text format, line by line, tokens separated by single spaces:
//
//   zarn-recording 1                    format version; any other is refused
//   game-version 1.0.0                  the game that recorded it; a replay by another is refused
//   run                                 a run, repeated for each recorded run:
//   level 3                               level number (negative: a bonus level)
//   level-digest 9f3c...                  FNV-1a of the level's piece names in track order
//   seed 12345                            the shared random generator's seed
//   screen 540 960                        screen pixels (the steering scales by the height)
//   fixed-step 0.0199999996               physics step, seconds
//   setting adaptive_speed f 1.25         stored settings the run depends on: key, type (i f s),
//   setting GAMEPLAY_TYPE i 0             value (a text value runs to the end of the line)
//   frames 600 0.016666666666666666       run-length frame times from the engine's start: count, dt
//   start-step 52                         physics step of the first sample
//   samples 2                             then one line per sample, one per physics step in Playing:
//   270 288 d 8a1f0c3e5b7d9a21            pointer x, y (pixels), flags (d down, h held, - neither),
//   275.5 290 h 1b2c3d4e5f607182          and the state hash after the step (16 hex digits)
//   check 0 5f1e... 9a0b1c2d 00ff12aa    every CheckInterval samples: the sample's index, the hash of
//                                         the hole, ball, speed and game state, and each body's hash
//                                         (low 32 bits) in the physics world's order, so a replay in
//                                         another process can name a body where the runs part
//   end
//
// Floats are written with enough digits to read back bit for bit. Unknown lines are errors: a
// file that does not read completely is refused whole, with the line number. Lines may end in
// CR LF (a file that went through an editor or a mail client).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/recorder/zarn_gameplay_recorder.h"

namespace zarn {

struct RecordedSetting {
  std::string key;
  char type = 'i';  ///< 'i', 'f' or 's'
  std::string value;
  bool operator==(const RecordedSetting&) const = default;
};

struct RecordedRun {
  int level = 0;
  uint64_t levelDigest = 0;
  uint32_t seed = 0;
  int width = 540, height = 960;
  float fixedStep = 0.02f;
  std::vector<RecordedSetting> settings;
  std::vector<std::pair<int, double>> frames;  ///< run-length: count, dt
  int64_t startStep = 0;
  ZarnEditorLevelInput input;
  std::vector<uint64_t> hashes;  ///< one per sample
  struct Check {
    int64_t index = 0;
    uint64_t worldHash = 0;
    std::vector<uint32_t> bodies;
    bool operator==(const Check&) const = default;
  };
  static constexpr int CheckInterval = 100;
  std::vector<Check> checks;  ///< in sample order
  bool operator==(const RecordedRun& o) const;

  void AddFrame(double dt);
  size_t FrameCount() const;
};

struct Recording {
  static constexpr int FormatVersion = 1;
  /// Bounds on what a file may ask for, far past any recorded play: a larger file is refused, a
  /// run may hold this many samples (physics steps: eleven hours at 50 a second), and its frames
  /// may run on past the last sample (the result screen) for this long at most.
  static constexpr size_t MaxFileBytes = size_t{64} << 20;
  static constexpr int64_t MaxSamples = 2'000'000;
  static constexpr double MaxSecondsAfterSamples = 600;
  std::string gameVersion;
  std::vector<RecordedRun> runs;
};

std::string WriteRecording(const Recording& r);
/// nullopt with `error` naming the line when the text is not a complete recording of this format.
std::optional<Recording> ParseRecording(std::string_view text, std::string* error = nullptr);
/// Why this build must not replay the recording ("" when it may).
std::string RecordingRefusal(const Recording& r, std::string_view gameVersion);

/// The settings a run depends on, read from the prefs store now; and written back.
std::vector<RecordedSetting> CaptureRunSettings();
void ApplyRunSettings(const std::vector<RecordedSetting>& settings);

}  // namespace zarn
