#include "play/ball/protect_ball.h"

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/core/time.h"
#include "engine/prefs/prefs.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(ProtectBall);

int ProtectBall::GameplayType() { return Prefs::GetInt(GameplayTypeKey, 0); }
void ProtectBall::SetGameplayType(int type) { Prefs::SetInt(GameplayTypeKey, type); }

void ProtectBall::VisitFields(FieldVisitor& v) {
  Visit(v, "Visual", Visual);
  Visit(v, "Time", TurnSeconds);
}

void ProtectBall::Init() { _initialPos = GetNode().Position(); }

void ProtectBall::Update() {
  if (!_rolling || TurnSeconds <= 0) return;
  if (Node* visual = Visual.Get()) visual->RotateWorld({360.0f / TurnSeconds * Time::DeltaTime(), 0, 0});
}

void ProtectBall::PlayWaitingAnim() { _rolling = false; }
void ProtectBall::PlayBallAnim() { _rolling = true; }
void ProtectBall::StopBallAnim() { _rolling = false; }

void ProtectBall::ResetBall() {
  GetNode().SetPosition(_initialPos);
  if (Node* visual = Visual.Get()) visual->SetLocalRotation(Quat::Identity());
}

void ProtectBall::PlayWinSound() {}
void ProtectBall::PlayLoseSound() {}
void ProtectBall::ResetOnRewardedWatched() { _rolling = false; }
void ProtectBall::Brake() { _rolling = false; }
void ProtectBall::PlayWonAnim() {}

}  // namespace zarn
