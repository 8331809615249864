// Everything a run of the game needs around the engine: the data folder, the prefs store and its
// auto-save, the studio's services, the scene, and the hand-over to the game controller once the
// scene is active (what the boot loader will do). Also the JSON report of a headless run.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"

namespace zarn {

struct RenderStats;
class VideoAdsMax;

/// Starts the ad service and, once it is up, loads the ads (interstitial, rewarded, banner).
void StartAds(VideoAdsMax* ads);

struct SessionOptions {
  std::string scene = "Game";
  std::string dataDir;  ///< empty: the user's data folder
  /// Start at this level (stored before the scene loads); a negative one starts that bonus level,
  /// which the game would skip if it were only saved.
  std::optional<int> level;
  std::optional<uint32_t> seed;  ///< seeds the shared random generator
};

class GameSession {
 public:
  explicit GameSession(Engine& engine) : _engine(engine) {}
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  /// Opens the store, starts the services, loads the scene and wires the game; false (logged) when
  /// the scene cannot be loaded.
  bool Start(const SessionOptions& options);

 private:
  Engine& _engine;
  PrefsAutoSave _autoSave;
  bool _started = false;
};

/// Wall-clock cost of the frames of a run, for the report.
struct FrameTimes {
  int frames = 0;
  double totalMs = 0;
  double worstMs = 0;
  void Add(double ms);
};

/// The report of a headless run: game state, level, ball position, frame statistics.
std::string HeadlessReportJson(const SessionOptions& options, double seconds, const FrameTimes& times,
                               const RenderStats& render);

}  // namespace zarn
