/*
 * Applies a force to nearby bodies on each physics step, using a working set of ranges. Start
 * fetches the layer mask and the hole's own body, then loads the normal set through StopFever;
 * StartFever swaps in the other set. FixedUpdate reads only the working copies, so a changed
 * public field has no effect until the next switch.
 */
#include "play/attraction/gravity_well.h"

#include <algorithm>

#include "engine/core/component_registry.h"
#include "engine/core/field_visitor.h"
#include "engine/core/node.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "play/feedback/taptic.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(GravityWell);

void GravityWell::VisitFields(FieldVisitor& v) {
  Visit(v, "MaxRange", MaxRange);
  Visit(v, "MinRange", MinRange);
  Visit(v, "MaxForceRange", MaxForceRange);
  Visit(v, "DownForce", DownForce);
  Visit(v, "FeverMaxRange", FeverMaxRange);
  Visit(v, "FeverMinRange", FeverMinRange);
  Visit(v, "FeverMaxForceRange", FeverMaxForceRange);
  Visit(v, "FeverDownForce", FeverDownForce);
}

void GravityWell::Start() {
  _mask = LayerMask::GetMask("ObjectInHole", "ObjectOnSurface");
  _ownRb = GetNode().GetComponent<Rigidbody>();
  StopFever();
}

void GravityWell::SetWorking(float maxRange, float minRange, float maxForceRange, float downForce) {
  _maxRange = maxRange;
  _minRange = minRange;
  _maxForceRange = maxForceRange;
  _downForce = downForce;
  // Squares are kept beside the ranges so FixedUpdate can compare squared distances without a
  // square root.
  _maxForceRangeSqr = maxForceRange * maxForceRange;
  _minRangeSqr = minRange * minRange;
}

void GravityWell::StartFever() {
  SetWorking(FeverMaxRange, FeverMinRange, FeverMaxForceRange, FeverDownForce);
}

void GravityWell::StopFever() { SetWorking(MaxRange, MinRange, MaxForceRange, DownForce); }

void GravityWell::FixedUpdate() {
  if (!_ownRb) return;  // nothing to scale the pull by
  const Vec3 c = GetNode().Position();
  const int n = Physics::OverlapSphereNonAlloc(c, _maxRange, _colliders.data(), BufferSize, _mask);
  const float holeMass = _ownRb->Mass();
  for (int i = n - 1; i >= 0; --i) {
    Rigidbody* r = _colliders[i]->AttachedRigidbody();
    if (!r || r == _ownRb) continue;
    const Vec3 d = c - r->Position();
    // Full distance, height included, although the pull below leaves the height out.
    const float s = d.SqrMagnitude();
    if (s < _minRangeSqr) TapticHandler::ObjectInBlackHole();  // throttled to one pulse per 0.02 s
    // The height difference is replaced by a fixed downward component: everything pulled is also
    // pushed down, also when it is level with the hole.
    const Vec3 v{d.x, _downForce, d.z};
    // With hole mass 1 and the default normal set, a level body 0.25 away along x is past 0.22:
    // the denominator is 0.0625 + 0.25 = 0.3125, k is 3.2, and the force is 0.8 sideways and 1.6
    // down. Inside 0.22, k is a flat 10.
    const float denominator =
        s < _maxForceRangeSqr ? FullStrengthDenominator : d.x * d.x + _downForce * _downForce + d.z * d.z;
    const float k = std::clamp(holeMass / denominator, 0.0f, MaxFactor);
    r->AddForce(v * k, ForceMode::Force);
  }
}

}  // namespace zarn
