// NewAttractor: an attractor of another shape — a radial force of one size over a whole sphere plus
// a downward zone below the attractor. It acts only where a scene attaches it; nothing switches its
// fever set at run time. Every value comes from scene data (0 by default).
#pragma once

#include <array>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace zarn {

class Collider;

class NewAttractor : public Component {
  ZARN_COMPONENT(NewAttractor)
 public:
  static constexpr int BufferSize = 32;

  float OuterRange = 0;
  float OuterRangeForce = 0;
  float DownForce = 0;
  float DownForceRange = 0;
  float DownForceOffsetY = 0;
  float FeverOuterRange = 0;
  float FeverOuterRangeForce = 0;
  float FeverDownForceRange = 0;
  float FeverDownForce = 0;
  float FeverDownForceOffsetY = 0;

  void VisitFields(FieldVisitor& v) override;
  void Start() override;
  void FixedUpdate() override;

  void StartFever();
  void StopFever();

  float WorkingOuterRange() const { return _outerRange; }
  float OuterRangeSqr() const { return _outerRangeSqr; }

 private:
  void SetWorking(float outerRange, float outerRangeForce, float downForceRange, float downForce,
                  float offsetY);

  float _outerRange = 0;
  float _outerRangeForce = 0;
  float _downForce = 0;
  Vec3 _downForceOffset;
  float _outerRangeSqr = 0;
  float _downForceRangeSqr = 0;
  std::array<Collider*, BufferSize> _colliders{};  // raw: query scratch, filled and read in one step
  int _mask = 0;
};

}  // namespace zarn
