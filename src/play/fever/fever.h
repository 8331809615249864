// Fever: every object the hole swallows while playing adds its weight to a gauge that drains over
// time; a full gauge starts a fever of fixed length in which the hole grows and pulls farther, the
// ball takes on its fever look and cannot die, particles play and a circle shows under the hole.
// The circle and the ball blink shortly before the end; a short cooldown follows every fever.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"

namespace zarn {

class BlackHole;
class ParticleSystem;
class ProtectBall;
class SpriteRenderer;
class IFeverGauge;

class Fever : public Component {
  ZARN_COMPONENT(Fever)
 public:
  static constexpr float NeverEnterCount = 1'000'000'000.0f;
  static constexpr float CooldownSeconds = 1;
  static constexpr float CircleFadeSeconds = 0.5f;

  Ref<BlackHole> BlackHoleRef;
  Ref<SpriteRenderer> FeverCircle;
  Ref<ParticleSystem> MainParticle;
  float FeverSeconds = 6;
  float FeverStopWarningSeconds = 1.6f;
  float FeverDecrementAmount = 4;

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;
  void Update() override;

  /// Gauge points a swallowed object of this reported scale adds (1 ... 4).
  static int GetScaleBucket(Vec3 scale);
  /// The threshold for a level (bonus levels are negative).
  static float CalculateEnterCount(int level);

  bool IsInFever() const { return _isInFever; }
  bool IsInCooldown() const { return _isInFeverOffCooldown; }
  float CurrentCount() const { return _currentCount; }
  float EnterCount() const { return _feverEnterCount; }
  float Fill() const { return _fill; }
  /// Test and console hooks: the threshold until the next Reset.
  void SetEnterCount(float count) { _feverEnterCount = count; }
  int SwallowedCount() const { return _swallowed; }
  int FeverCount() const { return _feverCount; }
  void SetGauge(IFeverGauge* gauge);

  void Reset();
  void OnObjectDestroyed(Vec3 scale);
  void StartFever();
  void StopFever();

 private:
  void StartWarning();
  void SetFill(float fill);
  void SetCircleAlpha(float alpha);
  ProtectBall* Ball();

  std::vector<ParticleSystem*> _animations;
  IFeverGauge* _gauge = nullptr;
  ProtectBall* _ball = nullptr;
  bool _isInFever = false;
  bool _isInFeverOffCooldown = false;
  float _feverEnterCount = NeverEnterCount;
  float _currentCount = 0;
  float _fill = 0;
  int _swallowed = 0;
  int _feverCount = 0;
  RoutineHandle _stopCoroutine;
  RoutineHandle _feverWillStopCoroutine;
  RoutineHandle _cooldownCoroutine;
};

}  // namespace zarn
