// Everything a run of the game needs around the engine: the data folder, the prefs store and its
// auto-save, the HTTP client, the remote-configuration source, the consent region, and the boot
// scene, whose loader starts the services and hands over to the game. Harness runs boot before
// their first frame with a test consent answer. Also the JSON report of a headless run.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/session_options.h"
#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"

namespace zarn {

struct RenderStats;
class VideoAdsMax;

/// Starts the ad service and, once it is up, loads the ads (interstitial, rewarded, banner).
void StartAds(VideoAdsMax* ads);

/// Watches every session of the process (the gameplay recorder and the replay install one): after
/// the store opens and before the scene loads (the options may be changed there), once the game is
/// up, and when the session ends with its scene still alive.
class SessionHook {
 public:
  static inline SessionHook* Current = nullptr;
  virtual ~SessionHook() = default;
  virtual void BeforeScene(SessionOptions& options) {}
  virtual void AfterStart(Engine& engine, const SessionOptions& options) {}
  virtual void Ending(Engine& engine) {}
};

class GameSession {
 public:
  explicit GameSession(Engine& engine) : _engine(engine) {}
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  /// Opens the store, loads the boot scene (and, for harness runs, runs it to the hand-over); false
  /// (logged) when a scene cannot be loaded or the boot never hands over.
  bool Start(const SessionOptions& options);

 private:
  void AnswerConsent(bool yes);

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

/// The report of a headless run: game state, level, ball position, frame statistics, the data
/// folder and whether the prefs store reached it (`saved`).
std::string HeadlessReportJson(const SessionOptions& options, double seconds, const FrameTimes& times,
                               const RenderStats& render, bool saved);

}  // namespace zarn
