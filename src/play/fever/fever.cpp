/*
 * Fills a gauge from swallowed objects, drains it every frame and runs the fever that a full gauge
 * starts. StartFever schedules two delayed calls, the warning and the stop; StopFever cancels both
 * and schedules the end of the cooldown. The hole and the ball are told at start and stop, after
 * the state flags have changed. Reset brings a new run to an empty gauge with the level's
 * threshold.
 */
#include "play/fever/fever.h"

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/field_visitor.h"
#include "engine/core/node.h"
#include "engine/core/time.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "engine/tween/tweens.h"
#include "play/ball/protect_ball.h"
#include "play/fever/fever_gauge.h"
#include "play/hole/black_hole.h"
#include "play/play_host.h"
#include "util/kovel_coroutine.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(Fever);

void Fever::VisitFields(FieldVisitor& v) {
  Visit(v, "BlackHole", BlackHoleRef);
  Visit(v, "FeverCircle", FeverCircle);
  Visit(v, "MainParticle", MainParticle);
  Visit(v, "FeverSeconds", FeverSeconds);
  Visit(v, "FeverStopWarningSeconds", FeverStopWarningSeconds);
  Visit(v, "FeverDecrementAmount", FeverDecrementAmount);
}

void Fever::Awake() { _animations = GetNode().GetComponentsInChildren<ParticleSystem>(true); }

// Works on the product of the axes, and each bound belongs to the higher bucket: a scale of 2 on
// all axes gives 8, so 2 points, while a product of exactly 10 gives 3.
int Fever::GetScaleBucket(Vec3 scale) {
  const float product = scale.x * scale.y * scale.z;
  if (product < 3) return 1;
  if (product < 10) return 2;
  if (product < 25) return 3;
  return 4;
}

float Fever::CalculateEnterCount(int level) {
  // Catches level 1, the negative bonus levels and the 0 that Reset passes when there is no host:
  // the threshold is then out of practical reach.
  if (level < 2) return NeverEnterCount;
  if (level <= 6) return 150;
  if (level <= 8) return 200;
  if (level <= 11) return 250;
  if (level <= 14) return 300;
  if (level <= 20) return 400;
  return 500;
}

// A newly attached gauge shows the current fill at once. The pointer is not owned, so a view must
// detach with null before it goes away.
void Fever::SetGauge(IFeverGauge* gauge) {
  _gauge = gauge;
  if (_gauge) _gauge->SetFill(_fill);
}

void Fever::SetFill(float fill) {
  _fill = fill;
  if (_gauge) _gauge->SetFill(fill);
}

ProtectBall* Fever::Ball() {
  if (!_ball) _ball = Engine::Get().FindObjectOfType<ProtectBall>();
  return _ball;
}

void Fever::SetCircleAlpha(float alpha) {
  if (SpriteRenderer* circle = FeverCircle.Get()) {
    Color c = circle->GetColor();
    c.a = alpha;
    circle->SetColor(c);
  }
}

void Fever::Reset() {
  IPlayHost* host = IPlayHost::Current();
  _feverEnterCount = CalculateEnterCount(host ? host->CurrentLevel() : 0);
  if (SpriteRenderer* circle = FeverCircle.Get()) {
    const float alpha = circle->GetColor().a;
    Color c = host ? host->FeverColor() : IPlayHost::DefaultFeverColor();
    c.a = alpha;  // the circle's own fades own its alpha
    circle->SetColor(c);
  }
  _currentCount = 0;
  SetFill(0);
  StopRoutine(_stopCoroutine);
  StopRoutine(_feverWillStopCoroutine);
  _stopCoroutine = _feverWillStopCoroutine = {};
  // Returns at once unless a fever is running, so a cooldown already under way keeps its timer
  // through a Reset.
  StopFever();
}

void Fever::OnObjectDestroyed(Vec3 scale) {
  ++_swallowed;
  // Objects swallowed during a fever or its cooldown are counted but earn no points.
  if (_isInFever || _isInFeverOffCooldown) return;
  _currentCount += static_cast<float>(GetScaleBucket(scale));
  if (_currentCount >= _feverEnterCount) {
    _currentCount = 0;  // points beyond the threshold are lost
    StartFever();
  } else {
    // At level 5 the threshold is 150, so a 3-point object adds 0.02 to the fill.
    SetFill(_currentCount / _feverEnterCount);
  }
}

void Fever::StartFever() {
  if (_isInFever) return;
  _isInFever = true;
  // Raised at the start, not the end, and cleared only by the delayed call in StopFever, so
  // IsInCooldown is true during the fever too.
  _isInFeverOffCooldown = true;
  ++_feverCount;
  // Left running, the old cooldown would switch off the main particle and clear the flag in the
  // middle of the new fever.
  StopRoutine(_cooldownCoroutine);  // a forced start inside a cooldown keeps its own
  _cooldownCoroutine = {};
  if (ParticleSystem* main = MainParticle.Get()) {
    main->looping = true;
    main->duration = 5;
  }
  for (ParticleSystem* p : _animations) {
    p->GetNode().SetActive(true);
    p->Play(false);
  }
  if (SpriteRenderer* circle = FeverCircle.Get()) {
    Tweens::Kill(circle);
    circle->GetNode().SetActive(true);
    SetCircleAlpha(0);
    Tweens::Fade([circle] { return circle->GetColor(); }, [circle](Color c) { circle->SetColor(c); }, 1,
                 CircleFadeSeconds)
        .SetTarget(circle);
  }
  SetFill(0);
  _stopCoroutine = KovelCoroutine::RunDelayed(this, FeverSeconds, [this] { StopFever(); });
  // With the defaults the warning comes at 6 - 1.6 = 4.4 s and the stop at 6 s.
  _feverWillStopCoroutine =
      KovelCoroutine::RunDelayed(this, FeverSeconds - FeverStopWarningSeconds, [this] { StartWarning(); });
  if (BlackHole* hole = BlackHoleRef.Get()) hole->OnFeverStarted();
  if (ProtectBall* ball = Ball()) ball->OnFeverStarted();
}

void Fever::StartWarning() {
  _feverWillStopCoroutine = {};
  if (ProtectBall* ball = Ball()) ball->StartFeverWillStopWarnings(FeverStopWarningSeconds);
  SpriteRenderer* circle = FeverCircle.Get();
  if (!circle) return;
  const Color c = circle->GetColor();
  const Color c0{c.r, c.g, c.b, 0};
  // An eighth of the warning time: 1.6 s gives 0.2 s shown and 0.2 s hidden, so four blinks. The
  // sequence loops without end until StopFever kills the tweens on the circle.
  const float pause = FeverStopWarningSeconds * 0.125f;
  Tweens::Kill(circle);
  Tweens::Sequence()
      .AppendCallback([circle, c] { circle->SetColor(c); })
      .AppendInterval(pause)
      .AppendCallback([circle, c0] { circle->SetColor(c0); })
      .AppendInterval(pause)
      .SetLoops(-1)
      .SetTarget(circle)
      .Play();
}

void Fever::StopFever() {
  if (!_isInFever) return;
  _isInFever = false;
  StopRoutine(_stopCoroutine);
  StopRoutine(_feverWillStopCoroutine);
  _stopCoroutine = _feverWillStopCoroutine = {};
  if (SpriteRenderer* circle = FeverCircle.Get()) {
    Tweens::Kill(circle);
    Node* circleNode = &circle->GetNode();
    Tweens::Fade([circle] { return circle->GetColor(); }, [circle](Color c) { circle->SetColor(c); }, 0,
                 CircleFadeSeconds)
        .SetTarget(circle)
        .OnComplete([circleNode] { circleNode->SetActive(false); });
  }
  ParticleSystem* main = MainParticle.Get();
  for (ParticleSystem* p : _animations) {
    // The main particle only stops emitting, so its live particles can fade out; its node is
    // switched off when the cooldown ends.
    if (p == main) continue;
    p->GetNode().SetActive(false);
    p->Stop(false, ParticleStopBehavior::StopEmittingAndClear);
  }
  if (main) main->Stop(true, ParticleStopBehavior::StopEmitting);
  _cooldownCoroutine = KovelCoroutine::RunDelayed(this, CooldownSeconds, [this] {
    if (ParticleSystem* m = MainParticle.Get()) m->GetNode().SetActive(false);
    _isInFeverOffCooldown = false;
    _cooldownCoroutine = {};
  });
  if (BlackHole* hole = BlackHoleRef.Get()) hole->OnFeverStopped();
  if (ProtectBall* ball = Ball()) ball->OnFeverStopped();
}

void Fever::Update() {
  // The last step may pass zero, as 0.05 - 4 * 0.02 = -0.03, and draining then rests until points
  // bring the count above zero again.
  if (_isInFever || _currentCount <= 0) return;
  _currentCount -= FeverDecrementAmount * Time::DeltaTime();
  SetFill(_currentCount / _feverEnterCount);
}

}  // namespace zarn
