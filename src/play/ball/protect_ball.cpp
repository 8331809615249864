/*
 * Keeps one variant under the protected object and passes requests on to it. Init picks the
 * variant from the stored type and must run before ResetBall, because it records the position
 * ResetBall returns to. ChangeSkin swaps the variant later and rewrites the stored type. The
 * forwarding methods go through Gameplay(), so they do nothing while there is no variant. The
 * fever methods switch materials, play sounds and run the blinking routine.
 */
#include "play/ball/protect_ball.h"

#include "engine/assets/template.h"
#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/core/routine_scheduler.h"
#include "engine/log/log.h"
#include "engine/prefs/prefs.h"
#include "play/ball/ball_gameplay_type.h"
#include "play/ball/cocuk_adam_gameplay_type.h"
#include "play/ball/gameplay_type.h"
#include "play/ball/skin_data.h"
#include "play/feedback/audio_manager.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(ProtectBall);

// IGameplayType is not a Component, so each component is cross-cast to it. Children are not
// searched, and the first match wins.
IGameplayType* FindGameplayType(Node& root) {
  for (size_t i = 0; i < root.ComponentCount(); ++i)
    if (auto* g = dynamic_cast<IGameplayType*>(root.ComponentAt(i))) return g;
  return nullptr;
}

int ProtectBall::GameplayType() { return Prefs::GetInt(GameplayTypeKey, 0); }
void ProtectBall::SetGameplayType(int type) { Prefs::SetInt(GameplayTypeKey, type); }

void ProtectBall::VisitFields(FieldVisitor& v) {
  Visit(v, "BallTemplate", BallTemplate);
  Visit(v, "CocukAdamTemplate", CocukAdamTemplate);
  Visit(v, "LogTemplate", LogTemplate);
}

IGameplayType* ProtectBall::Gameplay() const { return _gameplayObject ? _gameplay : nullptr; }

// The old variant is given up before the new one is tried, so a null template or a copy without a
// gameplay type leaves the object with no variant at all. Callers must check the result.
IGameplayType* ProtectBall::Build(const Template* t) {
  if (Node* old = _gameplayObject.Get()) {
    // Hidden now so the swap shows at once; the object itself goes at the end of the frame.
    old->SetActive(false);
    Engine::Get().Destroy(old);
  }
  _gameplay = nullptr;
  _gameplayObject = nullptr;
  if (!t) return nullptr;
  Node* copy = Instantiate(*t, &GetNode(), false);
  IGameplayType* g = copy ? FindGameplayType(*copy) : nullptr;
  if (!g) {
    Log::Error("ProtectBall", "template '" + t->Name() + "' has no gameplay type on its root");
    if (copy) Engine::Get().Destroy(copy);
    return nullptr;
  }
  _gameplay = g;
  _gameplayObject = copy;
  return g;
}

void ProtectBall::Init() {
  _gameplayType = GameplayType();
  if (_gameplayType != BallType && _gameplayType != CocukAdamType && _gameplayType != LogType) {
    // An unknown stored type would leave no variant: an invisible ball nothing can hit.
    Log::Warning("ProtectBall",
                 "unknown gameplay type " + std::to_string(_gameplayType) + "; using the ball");
    _gameplayType = BallType;
  }
  ISkinCatalogue* skins = ISkinCatalogue::Current();
  switch (_gameplayType) {
    case BallType:
      // Built before the skin is looked up, so the plain ball still stands when there is no
      // catalogue or no saved skin.
      if (!Build(BallTemplate.get())) Log::Error("ProtectBall", "no ball template");
      if (skins) {
        if (auto skin = skins->SavedBallSkin()) skins->Activate(skin);
      }
      break;
    case CocukAdamType: {
      auto skin = skins ? skins->SavedPlayerSkin() : nullptr;
      if (!skin || !skin->characterTemplate) {
        Log::Warning("ProtectBall", "no character skin in use; showing the scene's character");
        Build(CocukAdamTemplate.get());
        break;
      }
      Build(skin->characterTemplate.get());
      skins->Activate(skin);
      break;
    }
    case LogType:
      if (!Build(LogTemplate.get())) Log::Error("ProtectBall", "no log template");
      break;
  }
  _initialPos = GetNode().Position();
  // Gameplay() is asked again here because activating a skin can come back through ChangeSkin and
  // replace the variant built above.
  if (IGameplayType* g = Gameplay()) g->Init();
}

// The stored type is written only after a successful build, so a failed change leaves the
// preference as it was. _gameplayType is not touched: InitGameplayType() keeps reporting what Init
// chose. Hole skins fall to the default case and change nothing here.
void ProtectBall::ChangeSkin(const SkinData& skinData) {
  switch (skinData.Type) {
    case SkinType::Ball: {
      auto* skin = dynamic_cast<const BallSkinData*>(&skinData);
      if (!skin) return;  // a ball skin that is no ball record: the catalogue never makes one
      if (!Build(BallTemplate.get())) return;
      if (auto* ball = dynamic_cast<BallGameplayType*>(_gameplay)) ball->ChangeMaterialTexture(skin->texture);
      _gameplay->Init();
      _gameplay->PlayWaitingAnim();
      SetGameplayType(BallType);
      break;
    }
    case SkinType::Player: {
      auto* skin = dynamic_cast<const PlayerSkinData*>(&skinData);
      if (!skin || !Build(skin->characterTemplate.get())) return;
      if (auto* character = dynamic_cast<CocukAdamGameplayType*>(_gameplay))
        character->ChangeMaterialColor(skin->color);
      _gameplay->Reset();
      SetGameplayType(CocukAdamType);
      break;
    }
    default:
      break;
  }
}

void ProtectBall::PlayWaitingAnim() {
  if (IGameplayType* g = Gameplay()) g->PlayWaitingAnim();
}

void ProtectBall::PlayBallAnim() {
  if (IGameplayType* g = Gameplay()) g->PlayGameplayAnim();
}

void ProtectBall::StopBallAnim() {
  if (IGameplayType* g = Gameplay()) g->StopGameplayAnim();
}

void ProtectBall::ResetBall() {
  GetNode().SetPosition(_initialPos);
  if (IGameplayType* g = Gameplay()) {
    g->SetDefaultMaterial();
    g->Reset();
  }
}

void ProtectBall::PlayWinSound() {
  // The stored type is read, not _gameplayType, so the sound follows a later skin change. The log
  // shares the character's sounds.
  AudioManager::PlayEffect(GameplayType() == BallType ? SFX::BallWin : SFX::CocukWin);
}
void ProtectBall::PlayLoseSound() {
  AudioManager::PlayEffect(GameplayType() == BallType ? SFX::BallLose : SFX::CocukLose);
}

void ProtectBall::ResetOnRewardedWatched() {
  if (IGameplayType* g = Gameplay()) g->ResetOnRewardedWatched();
}

void ProtectBall::Brake() {
  if (IGameplayType* g = Gameplay()) g->PlayLostAnim();
}

void ProtectBall::PlayWonAnim() {
  if (IGameplayType* g = Gameplay()) g->PlayWinAnim();
}

void ProtectBall::StartFeverWillStopWarnings(float totalTime) {
  // Without this stop, a second call would leave two routines blinking the same material against
  // each other.
  StopRoutine(_feverWillStopWarnings);
  _feverWillStopWarnings = StartRoutine(FeverWillStopWarnings(totalTime), Segment::Frame);
}

bool ProtectBall::FeverWarningRunning() const { return IsRoutineRunning(_feverWillStopWarnings); }

Routine ProtectBall::FeverWillStopWarnings(float totalTime) {
  // Four cycles of two looks make eight equal waits. For a totalTime of 2 each look lasts 0.25 s:
  // the normal one starts at 0, 0.5, 1 and 1.5, the fever one at 0.25, 0.75, 1.25 and 1.75.
  const float t = totalTime * 0.125f;
  for (int cycle = 0; cycle < 4; ++cycle) {
    if (IGameplayType* g = Gameplay()) g->SetDefaultMaterial();
    co_await WaitForSeconds(t);
    // The variant is fetched anew after each wait, since it may have been swapped or destroyed in
    // the meantime.
    if (IGameplayType* g = Gameplay()) g->SetFeverStoppingSharedMaterial();
    co_await WaitForSeconds(t);
  }
  // Keeps the routine, and so FeverWarningRunning(), alive for one more frame after the last wait.
  co_await NextFrame();
}

void ProtectBall::OnFeverStarted() {
  if (IGameplayType* g = Gameplay()) g->SetFeverStoppingSharedMaterial();
  AudioManager::PlayEffect(SFX::EnterFever);
}

void ProtectBall::OnFeverStopped() {
  // Stopped before the normal look is restored; a blink still pending would otherwise put the
  // fever look back afterwards.
  StopRoutine(_feverWillStopWarnings);
  _feverWillStopWarnings = {};
  if (IGameplayType* g = Gameplay()) g->SetDefaultMaterial();
  AudioManager::PlayEffect(SFX::ExitFever);
}

}  // namespace zarn
