// What the studio library reads from the game (the current level, the saved gems, the gem multiplier
// of the bonus reward) and tells it (the device's measured performance). The game sits above this
// layer, so the game controller installs its sources and handler when it exists; until then the
// stored values stand in ("LevelKey", "SavedGemKey"), which is what the controller starts from.
#pragma once

#include <functional>

namespace zarn {

class GameContext {
 public:
  using IntSource = std::function<int()>;
  using BoolSink = std::function<void(bool)>;

  /// GameController.Instance.CurrentLevel.
  static int CurrentLevel();
  /// The saved gem balance.
  static int SavedGems();
  /// The multiplier a gem-multiplier reward grants.
  static int GemMultiplier();

  static void SetCurrentLevelSource(IntSource source);
  static void SetSavedGemsSource(IntSource source);
  static void SetGemMultiplierSource(IntSource source);
  /// The frame-rate monitor's verdict: the device keeps up (true) or not.
  static void ReportDevicePerformance(bool isHigh);
  static void SetDevicePerformanceHandler(BoolSink handler);
  /// Back to the stored values (tests).
  static void Reset();
};

}  // namespace zarn
