// What the studio library reads from the game: the current level, the saved gems and the gem
// multiplier of the bonus reward. The game controller installs its sources when it exists; until
// then the stored values stand in ("LevelKey", "SavedGemKey"), which is what the controller itself
// starts from.
#pragma once

#include <functional>

namespace zarn {

class GameContext {
 public:
  using IntSource = std::function<int()>;

  /// GameController.Instance.CurrentLevel.
  static int CurrentLevel();
  /// The saved gem balance.
  static int SavedGems();
  /// The multiplier a gem-multiplier reward grants.
  static int GemMultiplier();

  static void SetCurrentLevelSource(IntSource source);
  static void SetSavedGemsSource(IntSource source);
  static void SetGemMultiplierSource(IntSource source);
  /// Back to the stored values (tests).
  static void Reset();
};

}  // namespace zarn
