// GameController: owns the run of play — the game state, the current level number and the next one,
// the adaptive speed, rewarded and interstitial videos, the rate popup and the device-quality
// switches. It starts nothing by itself: the loader, the hole's steering, the ball's trigger, the
// level runtime, the result screens and the ad layer call in. The ball's trigger, swallowed gems and
// the ad layer raise game events (util/game_events.h) that the controller applies once a frame,
// after the fixed steps: triggers' events as raised, of the ad layer's at most one per frame, the
// interstitial first.
#pragma once

#include <climits>
#include <limits>
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "game/flow/game_screens.h"
#include "play/play_host.h"
#include "util/engine_slot.h"
#include "util/game_events.h"
#include "util/game_types.h"

namespace zarn {

class Level;
class LevelCreator;
class ColorController;
class GameSettings;
class PlayerManager;
class VideoAdsMax;
class KovelAB;
class KovelCrossPromo;
class ConsentDataController;
class CameraShake;
class FpsCounter;

class GameController : public Component, public IPlayHost {
  ZARN_COMPONENT(GameController)
 public:
  static constexpr const char* LevelPrefKey = "LevelKey";
  static constexpr const char* AdaptiveSpeedKey = "adaptive_speed";
  static constexpr const char* RatedOnceKey = "RatedOnce";
  static constexpr float DefaultAdaptiveSpeed = 0.6f;
  /// The adaptive speed moves within these; a stored value outside is clamped when a level uses it.
  static constexpr float MinAdaptiveSpeed = 0.6f, MaxAdaptiveSpeed = 0.9f;

  /// The current engine's controller, or null.
  static GameController* Instance() { return EngineSlot<GameController>::Get(); }

  // Scene data.
  int BonusLevelInterval = 5;
  bool ContinueBonusLevelAfterKill = false;
  Ref<LevelCreator> LevelCreatorRef;
  Ref<ColorController> ColorControllerRef;
  Ref<GameSettings> Settings;
  Ref<PlayerManager> PlayerManagerRef;
  Ref<Level> LevelRef;
  Ref<VideoAdsMax> Ads;

  // Looked up when the game scene has loaded.
  Ref<KovelAB> Ab;
  Ref<KovelCrossPromo> CrossPromo;
  Ref<ConsentDataController> ConsentDataControllerRef;
  RewardType RewardTypeValue = RewardType::Continue;

  State GameState() const override { return _gameState; }
  int CurrentLevel() const override { return _currentLevel; }
  /// The level a start plays: the stored one, or after a saved bonus level with
  /// ContinueBonusLevelAfterKill the normal level it leads to. It reads only the store and scene
  /// data, so it can be asked before the controller wakes.
  int LevelToPlay() const;

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  void OnGameSceneLoaded();
  void OnTouchDown() override;
  void Died(Vec3 killerItemPos);
  void Won();
  void RestartGameplay();
  void RequestRewardedAd(RewardType type);
  /// The ad layer's notifications, as game events for the current engine's next apply point.
  static void OnInterstitialFinished();
  static void OnRewardedFinished();
  float GetCurrentAdaptiveSpeed() const;
  void SetCharacterVisibility(bool isBonusLevel);
  void SetTouchEnabled(bool enable);
  void MoveBitToKilledAnimationRoot(Node* bit) override;
  float BallZ() const override;
  void SetLevelProgress(float progress);
  void RequestGemCollectAnimation();
  void ShowRatePopup(bool voluntary);
  void OnRatedOnce();
  bool ShouldShowRateButton() const;
  void SetDevicePerformance(bool isHigh);
  void SetQualityLevel(int quality);
  float GetModifiedScreenWidth() const { return _modifiedScreenWidth; }
  void ShowInfoText(const std::string& msg);

  /// The level that follows `level` once it is won, by the bonus-interval rule.
  static int CalculateNextLevelOnLevelWon(int level, int bonusLevelInterval);

 private:
  /// The frame's game events; leaves in `events` what waits for the next frame.
  void ApplyEvents(std::vector<GameEvent>& events);
  void ResetAfterLevelEnd();
  void HandleRewardedCallback();
  void CalculateAdaptiveSpeeds(bool isWin);
  void StartSlowMotion();
  /// The screens, once the game scene has loaded.
  IGameScreens* Ui() const { return _sceneLoaded ? IGameScreens::Current() : nullptr; }

  State _gameState = State::WaitingToStart;
  int _currentLevel = INT_MIN;
  mutable float _reportedSpeed = std::numeric_limits<float>::quiet_NaN();  // the bad stored speed last logged
  Ref<CameraShake> _cameraShake;
  Ref<FpsCounter> _fpsCounter;
  Ref<Node> _secondLight;
  GameEvents* _events = nullptr;  // this engine's queue, which outlives the scenes
  bool _waitingRewardedResetState = false;
  bool _waitingInterstitial = false;  // a result screen was left for an interstitial not yet shown
  bool _sceneLoaded = false;
  float _modifiedScreenWidth = 0;
  int _logListener = 0;
};

}  // namespace zarn
