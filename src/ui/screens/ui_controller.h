// UiController: switches the screens with the game state and relays the controller's HUD updates.
// This version drives a small HUD (level label, progress bar, start hint) and stands in for the result
// screens: a won level moves on after the won screen's timer, a lost one restarts at a tap once the
// slow motion is over. The full screens plug in behind the same operations.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "game/flow/game_screens.h"

namespace zarn {

class Text;
class Image;
class KovelCrossPromoView;

class UiController : public Component, public IGameScreens {
  ZARN_COMPONENT(UiController)
 public:
  static UiController* Instance;  // raw: OnDestroy clears it

  Ref<Text> LevelLabel;
  Ref<Image> ProgressFill;
  Ref<Node> StartHint;
  Ref<KovelCrossPromoView> CrossPromoView;

  void VisitFields(FieldVisitor& v) override;
  static constexpr float RestartTapDelay = 2.2f;  ///< real seconds after a death before a tap restarts

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  // IGameScreens
  void Init() override;
  void UpdateUi(State gameState) override;
  void UpdateLevel(int level) override;
  void UpdateLevelProgress(float progress) override;
  void ShowTutorialAfterRewardedReset(bool show) override { _tutorialShown = show; }
  void HideRateButton() override { _rateButtonHidden = true; }
  void ShowInfoText(const std::string& msg) override;
  void RequestSpawnGems() override { ++_gemAnimationsRequested; }
  bool ShowRatePopup(bool voluntary, std::function<void()> onExit) override;

  State ShownState() const { return _shownState; }
  int ShownLevel() const { return _shownLevel; }
  float Progress() const { return _progress; }
  bool TutorialShown() const { return _tutorialShown; }

 private:
  State _shownState = State::WaitingToStart;
  int _shownLevel = 0;
  float _progress = 0;
  bool _tutorialShown = false;
  bool _rateButtonHidden = false;
  int _gemAnimationsRequested = 0;
  double _deadSince = 0;
};

}  // namespace zarn
