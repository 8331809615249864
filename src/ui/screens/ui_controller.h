// UiController: the one component that switches the screens with the game state and relays the game
// controller's HUD updates (level, progress, floating message, busy overlay). The game controller
// reaches it through IGameScreens; the screens themselves are their own components.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "game/flow/game_screens.h"
#include "util/engine_slot.h"

namespace zarn {

class Text;
class RectTransform;
class StartScreen;
class LevelProgressUI;
class LoadingUI;
class LostScreen;
class WonScreen;
class SettingsButton;
class KovelCrossPromoView;

class UiController : public Component, public IGameScreens {
  ZARN_COMPONENT(UiController)
 public:
  /// The current engine's UI controller, or null.
  static UiController* Instance() { return EngineSlot<UiController>::Get(); }
  static constexpr float LoadingTimeout = 10;       ///< game seconds before the busy overlay hides itself
  static constexpr float InfoBackingAlpha = 0.85f;  ///< the floating message's dark pill

  Ref<StartScreen> StartScreenRef;
  Ref<Node> PlayScreen;
  Ref<LostScreen> LostScreenRef;
  Ref<WonScreen> WonScreenRef;
  Ref<LevelProgressUI> LevelProgressUiPlay;
  Ref<LevelProgressUI> LevelProgressUiLost;
  Ref<Node> TutorialView;
  Ref<Node> RateButton;
  Ref<SettingsButton> SettingsButtonRef;
  Ref<LoadingUI> LoadingView;
  Ref<Text> InfoText;
  Ref<KovelCrossPromoView> CrossPromoView;  ///< the start screen's promotion of another game

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // IGameScreens
  void Init() override;
  void UpdateUi(State gameState) override;
  /// Any value, also one that is no State: the progress HUDs are shown whatever it is.
  void UpdateUiRaw(int gameState);
  void UpdateLevel(int level) override;
  void UpdateLevelProgress(float progress) override;
  void ShowTutorialAfterRewardedReset(bool show) override;
  void HideRateButton() override;
  void ShowInfoText(const std::string& msg) override;
  void RequestSpawnGems() override;
  bool ShowRatePopup(bool voluntary, std::function<void()> onExit) override;
  void SetLoadingVisible(bool visible) override;

  State ShownState() const { return _shownState; }

 private:
  State _shownState = State::WaitingToStart;
  RoutineHandle _loadingTimeoutCoroutine;
  Vec2 _origInfoTextPos;
  bool _started = false;
};

}  // namespace zarn
