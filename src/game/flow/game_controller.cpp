/*
 * Runs the cycle of a level: waiting for a touch, playing, won or dead, and back to waiting, and
 * owns the number of the current level. Zero and up are normal levels, negative numbers are bonus
 * levels. Deaths, gems and ad results arrive as queued events and are applied together in
 * ApplyEvents, while touches and restarts call in directly. After a win or death RestartGameplay
 * either hands over to an interstitial or resets at once, and ResetAfterLevelEnd is the step that
 * returns to waiting. OnGameSceneLoaded has to succeed before play, since the play methods use
 * LevelRef without checking it.
 */
#include "game/flow/game_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ab/kovel_ab.h"
#include "ads/video_ads_max.h"
#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/log/log.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/tween/tweens.h"
#include "game/colors/color_controller.h"
#include "game/flow/game_screens.h"
#include "game/flow/game_settings.h"
#include "game/levels/level_creator.h"
#include "game/runtime/level.h"
#include "game/wallet/player_manager.h"
#include "play/ball/protect_ball.h"
#include "play/ball/skin_data.h"
#include "play/feedback/audio_manager.h"
#include "play/feedback/camera_shake.h"
#include "play/feedback/taptic.h"
#include "play/fever/fever.h"
#include "play/hole/black_hole.h"
#include "sdk/firebase/crash_log.h"
#include "services/analytics.h"
#include "services/consent_data_controller.h"
#include "services/fps_counter.h"
#include "services/game_context.h"
#include "services/kovel_cross_promo.h"
#include "util/debug/debug_tools.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(GameController);

void GameController::VisitFields(FieldVisitor& v) {
  Visit(v, "BonusLevelInterval", BonusLevelInterval);
  Visit(v, "ContinueBonusLevelAfterKill", ContinueBonusLevelAfterKill);
  Visit(v, "LevelCreator", LevelCreatorRef);
  Visit(v, "ColorController", ColorControllerRef);
  Visit(v, "Settings", Settings);
  Visit(v, "PlayerManager", PlayerManagerRef);
  Visit(v, "Level", LevelRef);
  Visit(v, "Ads", Ads);
}

void GameController::Awake() {
  // One controller holds the slot and the event handler; a second one finds the slot taken and
  // destroys its own node.
  if (EngineSlot<GameController>::Claim(this)) {
    EngineSlot<IPlayHost>::Take(this);
    _events = &GameEvents::Of(Engine::Get());
    _events->SetHandler([this](std::vector<GameEvent>& events) { ApplyEvents(events); });
  } else {
    Engine::Get().Destroy(&GetNode());
  }
  // The interval is a divisor in CalculateNextLevelOnLevelWon, so zero must not get through.
  if (BonusLevelInterval < 1) {
    Log::Error("GameController", "BonusLevelInterval must be 1 or more; using 1");
    BonusLevelInterval = 1;
  }
  Time::SetTargetFrameRate(60);
  _modifiedScreenWidth = static_cast<float>(Screen::Width());
  _fpsCounter = GetNode().GetComponent<FpsCounter>();
  // Stored gems feed sums: keep them far from overflow.
  Prefs::DeclareIntRange(PlayerManager::SavedGemPrefKey, 0, PlayerManager::MaxSavedGems);
  _currentLevel = LevelToPlay();
  // These callbacks look up the instance on each call instead of capturing this, so they do
  // nothing harmful when the controller has gone.
  GameContext::SetCurrentLevelSource([] { return Instance() ? Instance()->_currentLevel : 0; });
  GameContext::SetDevicePerformanceHandler([](bool isHigh) {
    if (Instance()) Instance()->SetDevicePerformance(isHigh);
  });
}

// Also called by the boot loader before Awake has run, so it relies on no state set there and
// limits the interval itself.
int GameController::LevelToPlay() const {
  // Stored levels feed level + 1 and -level * interval: keep them far from overflow.
  Prefs::DeclareIntRange(LevelPrefKey, -LevelCreator::MaxLevelNumber, LevelCreator::MaxLevelNumber);
  const int stored = Prefs::GetInt(LevelPrefKey, 0);
  if (stored >= 0 || !ContinueBonusLevelAfterKill) return stored;
  // With interval 5, winning level 14 stores bonus level -3. Restarting the game with the flag set
  // gives 3 * 5 = 15, the level that would follow the bonus; with the flag off, -3 is played.
  return -stored * std::max(1, BonusLevelInterval);
}

void GameController::OnEnable() {
  // While the controller is enabled, log messages of every level are passed on to the crash report
  // log.
  _logListener =
      Log::AddListener([](LogLevel, std::string_view message) { sdk::CrashReportLog::Log(message); });
}

void GameController::OnDisable() {
  Log::RemoveListener(_logListener);
  _logListener = 0;
}

void GameController::OnDestroy() {
  // A duplicate does not hold the slot, so its destruction stops here and leaves the live
  // controller's handler and context in place.
  if (!EngineSlot<GameController>::Release(this)) return;
  EngineSlot<IPlayHost>::Release(this);
  if (_events) _events->SetHandler(nullptr);
  GameContext::Reset();
}

void GameController::OnGameSceneLoaded() {
  Engine& engine = Engine::Get();
  Ab = engine.FindObjectOfType<KovelAB>();
  CrossPromo = engine.FindObjectOfType<KovelCrossPromo>();
  ConsentDataControllerRef = engine.FindObjectOfType<ConsentDataController>();

  if (Camera* main = Camera::Main()) _cameraShake = main->GetNode().GetComponent<CameraShake>();
  // Searches the loaded scenes in order and stops at the first one that has the node.
  for (size_t i = 0; i < engine.SceneCount() && !_secondLight; ++i)
    _secondLight = engine.SceneAt(i)->Find("SecondLight");

  if (Settings) Settings->Init();
  // Without a controller or settings the answer is on.
  TapticHandler::IsVibrationOn() = [] {
    return !Instance() || !Instance()->Settings || Instance()->Settings->VibrationOn();
  };
  DebugTools::Init();
  if (ISkinCatalogue* skins = ISkinCatalogue::Current(); skins && LevelRef && LevelRef->BlackHoleRef)
    skins->SetHoleAnimation(LevelRef->BlackHoleRef->HoleAnimation.Get());

  if (!LevelCreatorRef || !LevelRef) {
    // A scene whose references did not resolve (logged with the field when it was read): without a
    // level there is no game to run, so the controller stands down rather than dereference nothing.
    const Scene* scene = GetNode().GetScene();
    // Names one field: LevelCreator if that is missing, even when Level is missing too, otherwise
    // Level.
    Log::Error("GameController", std::string("scene '") + (scene ? scene->Name() : std::string("?")) +
                                     "': GameController." + (LevelCreatorRef ? "Level" : "LevelCreator") +
                                     " is not set; the game does not start");
    SetEnabled(false);
    return;
  }
  _sceneLoaded = true;
  if (ColorControllerRef) ColorControllerRef->Init();
  LevelCreatorRef->Init();
  LevelRef->Init();
  // Passing the level's meta builds that level; a replay after a death passes nothing instead.
  LevelRef->ResetLevelToReplay(LevelCreatorRef->GetLevelMeta(_currentLevel));
  LevelCreatorRef->RemoveFinishedLevelFiles(_currentLevel, BonusLevelInterval);

  if (IGameScreens* ui = Ui()) {
    ui->UpdateLevel(_currentLevel);
    ui->Init();
  }
  // Bonus levels are played without the protected ball, so its node is hidden for negative
  // numbers.
  SetCharacterVisibility(_currentLevel < 0);
}

void GameController::ApplyEvents(std::vector<GameEvent>& events) {
  // The gauge first: within the fixed steps every swallow came before a death could be applied,
  // so a fever it starts still saves the ball.
  Fever* fever = LevelRef && LevelRef->BlackHoleRef ? LevelRef->BlackHoleRef->FeverRef.Get() : nullptr;
  // A separate pass, because a Swallowed event may stand behind a Died event in the list and Died
  // checks for fever at the moment it is called.
  for (const GameEvent& e : events)
    if (e.kind == GameEventKind::Swallowed && fever) fever->OnObjectDestroyed(e.scale);
  // Ad notifications are only noted in the loop and handled after it, so deaths and gems of the
  // same batch count first and repeats of one kind collapse into one.
  bool interstitial = false, failedToShow = false, rewarded = false;
  for (const GameEvent& e : events) {
    switch (e.kind) {
      case GameEventKind::Died:
        Died(e.position);
        break;
      case GameEventKind::GemSwallowed:
        if (PlayerManagerRef) PlayerManagerRef->CollectGem(e.amount);
        break;
      case GameEventKind::InterstitialFinished:
        interstitial = true;
        break;
      case GameEventKind::InterstitialFailedToShow:
        failedToShow = true;
        break;
      case GameEventKind::RewardedFinished:
        rewarded = true;
        break;
      case GameEventKind::RewardedShowAnswered:
        if (IGameScreens* ui = Ui()) ui->SetLoadingVisible(false);
        break;
      case GameEventKind::Swallowed:        // applied above
      case GameEventKind::ConsentAnswered:  // the consent question's waiting action takes its own
        break;
    }
  }
  // Whatever is pushed back after this line stays queued for a later call.
  events.clear();
  // A stood-down or disabled controller handles no ad notification; they wait, one of each kind.
  if (!IsActiveAndEnabled()) {
    if (interstitial) events.push_back({GameEventKind::InterstitialFinished});
    if (failedToShow) events.push_back({GameEventKind::InterstitialFailedToShow});
    if (rewarded) events.push_back({GameEventKind::RewardedFinished});
    return;
  }
  // A reward waits while this frame handles an interstitial; two rewards before it pay once.
  if (rewarded) events.push_back({GameEventKind::RewardedFinished});
  // The interstitial a result screen handed over to never came up: reset as it would have.
  if (failedToShow && _waitingInterstitial && !interstitial) {
    // Only a level that has ended is reset. The flag is cleared either way, so a repeated failure
    // changes nothing.
    _waitingInterstitial = false;
    if (_gameState == State::Won || _gameState == State::Dead) ResetAfterLevelEnd();
    return;
  }
  if (interstitial) {
    _waitingInterstitial = false;
    // A notification that arrives during play must not reset the running level.
    if (_gameState != State::Playing) ResetAfterLevelEnd();
    return;
  }
  if (rewarded) {
    // Takes out the reward queued again above, which would otherwise be paid a second time.
    events.clear();
    Log::Info("OnRewardedFinished");
    HandleRewardedCallback();
  }
}

void GameController::OnTouchDown() {
  // The consent question (back after a withdrawal) lies on the boot scene's canvas, which the hole's
  // UI check does not see: a finger on its button must not start the level underneath.
  if (ConsentDataController* consent = ConsentDataControllerRef.Get(); consent && consent->IsConsentWaiting)
    return;
  // The first touch starts a fresh level. A touch after a rewarded continue finds the state
  // already Playing and goes on to the second part, which leaves the gem count alone so that gems
  // collected before the death are kept.
  if (_gameState == State::WaitingToStart) {
    _gameState = State::Playing;
    AudioManager::PlayEffect(SFX::LevelStart);
    LevelRef->StartLevel(false);
    if (Ads) Ads->LevelStarted();
    if (PlayerManagerRef) PlayerManagerRef->ResetCollectedGems();
    if (IGameScreens* ui = Ui()) ui->UpdateUi(State::Playing);
    Analytics::OnLevelStarted(_currentLevel);
    if (_currentLevel < 0) Analytics::OnBonusLevelStart(_currentLevel, LevelRef->TotalGemCount);
    if (_fpsCounter) _fpsCounter->CollectAverageFps();
    return;
  }
  if (!_waitingRewardedResetState) return;
  // Cleared first, so one touch resumes the ball and later ones during play do nothing here.
  _waitingRewardedResetState = false;
  if (IGameScreens* ui = Ui()) ui->ShowTutorialAfterRewardedReset(false);
  LevelRef->StartLevel(true);
  if (_fpsCounter) _fpsCounter->CollectAverageFps();
}

void GameController::Died(Vec3 killerItemPos) {
  // Several deaths can arrive in one batch; the first changes the state and the rest stop here.
  if (_gameState != State::Playing) return;
  BlackHole* hole = LevelRef->BlackHoleRef.Get();
  if (hole && hole->FeverRef && hole->FeverRef->IsInFever()) return;

  _gameState = State::Dead;
  if (IGameScreens* ui = Ui()) ui->UpdateUi(State::Dead);
  if (_cameraShake) _cameraShake->ShakeIt();
  LevelRef->Died(killerItemPos);
  TapticHandler::Died();
  if (Ads) Ads->GameEnded(false);
  int index = -1;
  LevelPiece* piece = LevelRef->FindPieceOnZ(LevelRef->BallZ, index);
  std::string pieceName = piece ? piece->GetNode().Name() : "N-A";
  // The speed is sent before CalculateAdaptiveSpeeds changes it, so the report holds the speed the
  // level was played at.
  Analytics::OnLevelFailed(_currentLevel, pieceName, GetCurrentAdaptiveSpeed());
  CalculateAdaptiveSpeeds(false);
  StartSlowMotion();
}

void GameController::StartSlowMotion() {
  // The normal steps are read before they are shortened, and the end of the tween puts these
  // values back. Time runs at a quarter through the delay, then climbs to full speed.
  const float fixedStep = Time::FixedDeltaTime();
  const float maxStep = Time::MaximumDeltaTime();
  Time::SetTimeScale(0.25f);
  Time::SetMaximumDeltaTime(maxStep * 0.25f);
  Time::SetFixedDeltaTime(fixedStep * 0.5f);
  Tweens::Value(0.25f, 1.0f, 1.0f, [](float v) { Time::SetTimeScale(v); })
      .SetDelay(1.0f)
      .SetUpdate(true)
      .OnComplete([fixedStep, maxStep] {
        Time::SetFixedDeltaTime(fixedStep);
        Time::SetMaximumDeltaTime(maxStep);
      });
}

void GameController::Won() {
  if (_gameState != State::Playing) return;
  _gameState = State::Won;
  if (IGameScreens* ui = Ui()) ui->UpdateUi(State::Won);
  if (_fpsCounter) _fpsCounter->SendFpsCounts();
  // Order matters: the report and the speed change both refer to the level just won, so they come
  // before the number advances.
  Analytics::OnLevelPassed(_currentLevel, GetCurrentAdaptiveSpeed());
  CalculateAdaptiveSpeeds(true);
  _currentLevel = CalculateNextLevelOnLevelWon(_currentLevel, BonusLevelInterval);
  // Saved at once, not when the result screen closes, so quitting there does not lose the win.
  Prefs::SetInt(LevelPrefKey, _currentLevel);
  if (Ads) Ads->GameEnded(true);
  // Compares the new number, not the level just won. With interval 5, level 10 is reached by
  // winning bonus level -2; with interval 4, by winning level 9.
  if (_currentLevel == 10 || _currentLevel == 3) ShowRatePopup(false);
}

// With interval 5: winning 3 gives 4, winning 4 gives bonus -1 because 5 % 5 is 0, and winning -1
// gives 5. Likewise 9 leads to -2 and -2 to 10, so a bonus stands in front of each multiple of the
// interval. The interval must be 1 or more.
int GameController::CalculateNextLevelOnLevelWon(int level, int interval) {
  if (level < 0) return -level * interval;
  int next = level + 1;
  return next % interval == 0 ? -(next / interval) : next;
}

void GameController::RestartGameplay() {
  // Only an ended level can be restarted, which also makes a second call after the reset harmless.
  if (_gameState == State::WaitingToStart || _gameState == State::Playing) return;
  if (Settings && Settings->VibrationOn()) TapticManager::Selection();
  SetCharacterVisibility(_currentLevel < 0);
  // These are the numbers at which Won asks for a rating, so no interstitial follows that
  // question.
  if (_gameState == State::Won && (_currentLevel == 3 || _currentLevel == 10)) {
    ResetAfterLevelEnd();
    return;
  }
  if (!Ads || !Ads->ShowInterstitial()) {
    ResetAfterLevelEnd();
    return;
  }
  // The reset now waits for the ad: ApplyEvents does it when the interstitial finishes or fails to
  // show.
  _waitingInterstitial = true;
}

// A death replays the same level, so no meta is passed. After a win the number has already
// advanced, so the meta and the colours are those of the next level. The state is set to waiting
// last because the branches read it.
void GameController::ResetAfterLevelEnd() {
  if (_gameState == State::Dead) {
    LevelRef->ResetLevelToReplay(std::nullopt);
  } else if (_gameState == State::Won) {
    LevelRef->ResetLevelToReplay(LevelCreatorRef->GetLevelMeta(_currentLevel));
    LevelCreatorRef->RemoveFinishedLevelFiles(_currentLevel, BonusLevelInterval);
    if (ColorControllerRef) ColorControllerRef->OnLevelPassed();
  }
  _gameState = State::WaitingToStart;
  if (IGameScreens* ui = Ui()) {
    ui->UpdateUi(State::WaitingToStart);
    ui->UpdateLevel(_currentLevel);
  }
}

// Acts on the type stored by RequestRewardedAd, since the event itself does not carry one.
void GameController::HandleRewardedCallback() {
  Log::Info(std::string("HandleRewardedCallback Type:") + RewardTypeName(RewardTypeValue));
  if (ISkinCatalogue* skins = ISkinCatalogue::Current()) skins->OnRewardedVideoWatched();
  switch (RewardTypeValue) {
    case RewardType::Continue:
      // Play counts as resumed right away, but StartLevel is held back until the next touch, with
      // the tutorial shown meanwhile.
      _gameState = State::Playing;
      LevelRef->ResetOnRewardedWatched();
      if (IGameScreens* ui = Ui()) {
        ui->UpdateUi(State::Playing);
        ui->ShowTutorialAfterRewardedReset(true);
      }
      Analytics::OnRewardedShown(RewardType::Continue, std::nullopt, false);
      _waitingRewardedResetState = true;
      break;
    case RewardType::Skin:
      if (ISkinCatalogue::OnSkinRewardedAdWatchedSuccesfuly())
        ISkinCatalogue::OnSkinRewardedAdWatchedSuccesfuly()();
      break;
    case RewardType::GemMultiplier:
      // The gem count is read for the report before SaveCollectedGems is called.
      Analytics::OnBonusLevelEnd(_currentLevel, PlayerManagerRef ? PlayerManagerRef->CollectedGem() : 0,
                                 true);
      if (PlayerManagerRef) PlayerManagerRef->SaveCollectedGems(3);
      Analytics::OnRewardedShown(RewardType::GemMultiplier, std::nullopt, false);
      RequestGemCollectAnimation();
      // May go on to an interstitial, like any other restart, and does nothing unless the level
      // has ended.
      RestartGameplay();
      break;
  }
}

void GameController::RequestRewardedAd(RewardType type) {
  RewardTypeValue = type;
  if (!Ads) return;
  // From the tap until the video is up the game waits on the ad service: the busy overlay says so,
  // and keeps a second tap from asking again.
  IGameScreens* ui = Ui();
  if (ui) ui->SetLoadingVisible(true);
  // If the ad service refuses, the overlay goes at once. Otherwise it stays until the
  // RewardedShowAnswered event hides it.
  if (!Ads->ShowRewarded(type) && ui) ui->SetLoadingVisible(false);
}

// Only queues the event, so the reset happens in ApplyEvents in a fixed order with deaths and
// rewards, not inside the ad callback.
void GameController::OnInterstitialFinished() { GameEvents::Raise({GameEventKind::InterstitialFinished}); }

void GameController::OnRewardedFinished() { GameEvents::Raise({GameEventKind::RewardedFinished}); }

float GameController::GetCurrentAdaptiveSpeed() const {
  const float stored = Prefs::GetFloat(AdaptiveSpeedKey, DefaultAdaptiveSpeed);
  // The store and the console take any float: a negative, zero or huge speed would leave the ball
  // rolling backwards, standing or off to infinity, with no way out of the level.
  const float speed =
      std::isfinite(stored) ? std::clamp(stored, MinAdaptiveSpeed, MaxAdaptiveSpeed) : DefaultAdaptiveSpeed;
  // The speed is read several times per level, so an out-of-range number is logged once and again
  // only when a different one turns up.
  if (speed != stored && !(stored == _reportedSpeed)) {
    _reportedSpeed = stored;
    char line[160];
    std::snprintf(line, sizeof line, "stored %s %g is outside %g to %g; playing at %g", AdaptiveSpeedKey,
                  double(stored), double(MinAdaptiveSpeed), double(MaxAdaptiveSpeed), double(speed));
    Log::Warning("GameController", line);
  }
  return speed;
}

void GameController::CalculateAdaptiveSpeeds(bool isWin) {
  if (_currentLevel < 5) return;
  float old = GetCurrentAdaptiveSpeed();
  float change = _currentLevel < 40 ? (isWin ? 0.01f : -0.02f) : (isWin ? 0.02f : -0.01f);
  float speed = std::clamp(old + change, MinAdaptiveSpeed, MaxAdaptiveSpeed);
  Prefs::SetFloat(AdaptiveSpeedKey, speed);
  char line[128];
  std::snprintf(line, sizeof line, "Changing speed from %g to %g, because user %s.", old, speed,
                isWin ? "won" : "lost");
  Log::Info(line);
}

void GameController::SetCharacterVisibility(bool isBonusLevel) {
  if (LevelRef && LevelRef->ProtectBallRef) LevelRef->ProtectBallRef->GetNode().SetActive(!isBonusLevel);
}

void GameController::SetTouchEnabled(bool enable) {
  if (LevelRef) LevelRef->SetTouchEnabled(enable);
}

float GameController::BallZ() const { return LevelRef ? LevelRef->BallZ : 0; }

void GameController::MoveBitToKilledAnimationRoot(Node* bit) {
  if (LevelRef) LevelRef->MoveBitToKilledAnimationRoot(bit);
}

void GameController::SetLevelProgress(float progress) {
  if (IGameScreens* ui = Ui()) ui->UpdateLevelProgress(progress);
}

void GameController::RequestGemCollectAnimation() {
  if (IGameScreens* ui = Ui()) ui->RequestSpawnGems();
}

void GameController::ShowRatePopup(bool voluntary) {
  // The default -1 means nothing is stored yet; any other value stops the question.
  if (Prefs::GetInt(RatedOnceKey, -1) != -1) return;
  SetTouchEnabled(false);
  IGameScreens* screens = Ui();
  // Touch is off while the popup is open and its closing action turns it on again. When no popup
  // comes up that action cannot be counted on, so touch is restored here.
  if (!screens || !screens->ShowRatePopup(voluntary, [this] { SetTouchEnabled(true); }))
    SetTouchEnabled(true);
}

void GameController::OnRatedOnce() {
  // The stored 1 both stops ShowRatePopup and makes ShouldShowRateButton answer no.
  Prefs::SetInt(RatedOnceKey, 1);
  if (IGameScreens* ui = Ui()) ui->HideRateButton();
}

bool GameController::ShouldShowRateButton() const { return Prefs::GetInt(RatedOnceKey, -1) != 1; }

void GameController::SetDevicePerformance(bool isHigh) {
  Node* light = _secondLight.Get();
  if (!light) return;
  // Applies to level 1 and to levels one below a multiple of 5, such as 4, 9 and 14; bonus levels
  // -1 and -6 match too. On others the light keeps its state.
  if (_currentLevel == 1 || (_currentLevel + 1) % 5 == 0) light->SetActive(isHigh);
}

void GameController::SetQualityLevel(int quality) {
  // Unlike SetDevicePerformance this applies on every level: quality 2 and up turns the light on,
  // 1 and below turns it off.
  if (Node* light = _secondLight.Get()) light->SetActive(quality > 1);
}

void GameController::ShowInfoText(const std::string& msg) {
  if (IGameScreens* ui = Ui()) ui->ShowInfoText(msg);
}

}  // namespace zarn
