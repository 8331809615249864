// The autopilot's level runs: each level of a list played once from a fresh start (its own engine,
// the saved progress pointing at it, the game scene loaded anew), to a win, a loss (no continue) or a
// time-out, with the per-level results printed and written as a JSON report. Frame cost counts the
// engine's frame without its render phase.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/game_session.h"

namespace zarn {

class RenderSystem;

/// Called around every frame of a level run (benchmarks time and count allocations with it).
class FrameProbe {
 public:
  virtual ~FrameProbe() = default;
  virtual void BeforeFrame() = 0;
  /// `playing`: the frame began in play (those are the frames the report's statistics count).
  virtual void AfterFrame(bool playing) = 0;
};

struct AutopilotRunOptions {
  std::vector<int> levels;
  SessionOptions session;  ///< scene, data folder, seed; the level comes from `levels`
  std::string report;      ///< JSON report path; empty: none
  double timeout = 120;    ///< game seconds a level may run after its start
  int width = 540, height = 960;
  std::string screenshot;  ///< a PNG of the first level at `screenshotAt` game seconds (or its end)
  double screenshotAt = -1;
  std::function<void(RenderSystem&)> setUpRender;  ///< screen pass and overlay, from the runner
  bool takeContinue = false;  ///< the bot watches the continue video when the lost screen offers it
  bool multiplyGems = false;  ///< the bot triples a bonus level's gems for a video instead of claiming
  FrameProbe* probe = nullptr;
  /// Run the render phase on the null device when nothing is drawn (benchmarks count its cost).
  bool renderWithoutPixels = false;
};

struct LevelRun {
  int level = 0;
  std::string result;  ///< "won", "lost", "timeout", or "error" when the level could not be loaded
  double seconds = 0;  ///< game time from the first touch to the result
  int swallowed = 0;
  int fevers = 0;      ///< fevers started while the level was played
  float peakFill = 0;  ///< the fever gauge's highest fill (1 once a fever started)
  int gems = 0;
  int gemsInLevel = 0;
  int gemsBanked = 0;  ///< added to the saved balance by the level's end
  int deaths = 0;
  float speed = 0;
  float ballZ = 0, finishZ = 0;
  std::vector<std::string> pieces;               ///< the level's pieces in track order
  std::string deathPiece;                        ///< the piece under the ball at a loss
  std::string killer;                            ///< the kind of the object nearest the ball at a loss
  float killerX = 0, killerY = 0, killerDz = 0;  ///< its X, height and Z less the ball's
  int frames = 0;
  double frameMsMean = 0, frameMsP50 = 0, frameMsP99 = 0, frameMsWorst = 0;
};

class HeadlessPlatform;

/// Plays one level from a fresh start in its own engine on `platform`.
LevelRun PlayAutopilotLevel(int level, const AutopilotRunOptions& options, HeadlessPlatform& platform);

/// Plays every level of `options`; 0 when it ran (whatever the results), 1 when the report or the
/// screenshot could not be written.
int RunAutopilotLevels(const AutopilotRunOptions& options);

std::string AutopilotReportJson(const std::vector<LevelRun>& runs);

}  // namespace zarn
