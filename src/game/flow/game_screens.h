// What the game controller asks of the screens. The screens sit above the game, so their controller
// implements this and registers itself; with none registered the game plays on without screens.
#pragma once

#include <functional>
#include <string>

#include "util/engine_slot.h"
#include "util/game_types.h"

namespace zarn {

class IGameScreens {
 public:
  virtual ~IGameScreens() = default;
  /// Shows the screen of the current state.
  virtual void Init() = 0;
  virtual void UpdateUi(State gameState) = 0;
  virtual void UpdateLevel(int level) = 0;
  virtual void UpdateLevelProgress(float progress) = 0;
  virtual void ShowTutorialAfterRewardedReset(bool show) = 0;
  virtual void HideRateButton() = 0;
  /// A short floating message.
  virtual void ShowInfoText(const std::string& msg) = 0;
  virtual void RequestSpawnGems() = 0;
  /// The busy overlay while the game waits on something the player asked for; it takes touch from
  /// the hole and gives it back, and hides itself after a time-out.
  virtual void SetLoadingVisible(bool visible) = 0;
  /// Opens the rate popup; `onExit` runs once when the player leaves it. False when it cannot open.
  virtual bool ShowRatePopup(bool voluntary, std::function<void()> onExit) = 0;

  /// The current engine's screens, or nullptr.
  static IGameScreens* Current() { return EngineSlot<IGameScreens>::Get(); }
};

}  // namespace zarn
