// GravityWell: the hole's pull. Every physics step it pulls the bodies of loose objects near the
// hole's centre toward it and down through the opening. The hole switches it between a normal and a
// fever set of ranges; the hole's own rigid body scales the pull and is never pulled itself.
#pragma once

#include <array>

#include "engine/core/component.h"

namespace zarn {

class Collider;
class Rigidbody;

class GravityWell : public Component {
  ZARN_COMPONENT(GravityWell)
 public:
  static constexpr int BufferSize = 50;
  /// Denominator inside the full-strength radius: the pull there is 10 x hole mass x direction.
  static constexpr float FullStrengthDenominator = 0.1f;
  static constexpr float MaxFactor = 10000;

  float MaxRange = 0.3f;
  float MinRange = 0.1f;
  float MaxForceRange = 0.22f;
  float DownForce = -0.5f;
  float FeverMaxRange = 0.45f;
  float FeverMinRange = 0.2f;
  float FeverMaxForceRange = 0.3f;
  float FeverDownForce = -0.5f;

  void VisitFields(FieldVisitor& v) override;
  void Start() override;
  void FixedUpdate() override;

  void StartFever();
  void StopFever();

  float WorkingMaxRange() const { return _maxRange; }
  float WorkingMinRange() const { return _minRange; }
  float WorkingMaxForceRange() const { return _maxForceRange; }
  float WorkingDownForce() const { return _downForce; }
  float MaxForceRangeSqr() const { return _maxForceRangeSqr; }
  float MinRangeSqr() const { return _minRangeSqr; }

 private:
  void SetWorking(float maxRange, float minRange, float maxForceRange, float downForce);

  float _maxRange = 0.3f;
  float _minRange = 0.1f;
  float _maxForceRange = 0.22f;
  float _downForce = -0.5f;
  float _maxForceRangeSqr = 0.22f * 0.22f;
  float _minRangeSqr = 0.1f * 0.1f;
  Rigidbody* _ownRb = nullptr;                     // raw: a sibling; they go with the hole's node
  std::array<Collider*, BufferSize> _colliders{};  // raw: query scratch, filled and read in one step
  int _mask = 0;
};

}  // namespace zarn
