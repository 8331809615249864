/*
 * Pushes bodies found in a sphere along the line through the attractor's centre, and gives those
 * in a second, shifted sphere a fixed vertical force. Start computes the falloff range and loads
 * the normal set through StopFever; SetWorking swaps the values that FixedUpdate reads each
 * physics step.
 */
#include "play/attraction/new_attractor.h"

#include "engine/core/component_registry.h"
#include "engine/core/field_visitor.h"
#include "engine/core/node.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "play/feedback/taptic.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(NewAttractor);

void NewAttractor::VisitFields(FieldVisitor& v) {
  Visit(v, "OuterRange", OuterRange);
  Visit(v, "OuterRangeForce", OuterRangeForce);
  Visit(v, "DownForce", DownForce);
  Visit(v, "DownForceRange", DownForceRange);
  Visit(v, "DownForceOffsetY", DownForceOffsetY);
  Visit(v, "FeverOuterRange", FeverOuterRange);
  Visit(v, "FeverOuterRangeForce", FeverOuterRangeForce);
  Visit(v, "FeverDownForceRange", FeverDownForceRange);
  Visit(v, "FeverDownForce", FeverDownForce);
  Visit(v, "FeverDownForceOffsetY", FeverDownForceOffsetY);
}

void NewAttractor::Start() {
  _mask = LayerMask::GetMask("ObjectInHole", "ObjectOnSurface");
  _outerRangeSqr = OuterRange * OuterRange;
  StopFever();
}

void NewAttractor::SetWorking(float outerRange, float outerRangeForce, float downForceRange, float downForce,
                              float offsetY) {
  // Squared here so that the zone test in FixedUpdate needs no root.
  _downForceRangeSqr = downForceRange * downForceRange;
  _outerRange = outerRange;
  _outerRangeForce = outerRangeForce;
  _downForce = downForce;
  _downForceOffset = {0, offsetY, 0};
}

// _outerRangeSqr stays as computed at start: the fever switch widens the query, not the falloff.
void NewAttractor::StartFever() {
  SetWorking(FeverOuterRange, FeverOuterRangeForce, FeverDownForceRange, FeverDownForce,
             FeverDownForceOffsetY);
}

void NewAttractor::StopFever() {
  SetWorking(OuterRange, OuterRangeForce, DownForceRange, DownForce, DownForceOffsetY);
}

void NewAttractor::FixedUpdate() {
  const Vec3 c = GetNode().Position();
  const Vec3 p = c + _downForceOffset;
  // The query is centred on the attractor, not on the shifted zone, so a part of the zone that
  // reaches outside this sphere has no effect.
  const int n = Physics::OverlapSphereNonAlloc(c, _outerRange, _colliders.data(), BufferSize, _mask);
  for (int i = n - 1; i >= 0; --i) {
    Rigidbody* r = _colliders[i]->AttachedRigidbody();
    if (!r) continue;
    const Vec3 rp = r->Position();
    const Vec3 u = (rp - c).Normalized();
    // The falloff is taken from the unit vector, so the radial force has one size over the sphere
    // (none at the exact centre).
    const float s = u.SqrMagnitude();
    // As u has length 1, the factor is force * (1 - 1 / range squared), and its sign follows from
    // the range: force 2 gives -6 (inward) at range 0.5, 0 at range 1 and 1.5 (outward) at range
    // 2. A range of 0, the default, would divide by zero and gives no radial force instead.
    const float factor = _outerRangeSqr > 0 ? _outerRangeForce * (1 - s / _outerRangeSqr) : 0;
    Vec3 f = u * factor;
    const Vec3 q = rp - p;
    if (q.SqrMagnitude() < _downForceRangeSqr) {
      // Replaces the vertical part of the radial force instead of adding to it; the sideways part
      // stays.
      f.y = _downForce;
      TapticHandler::ObjectInBlackHole();  // throttled to one pulse per 0.02 s however many
    }
    r->AddForce(f, ForceMode::Force);
  }
}

}  // namespace zarn
