/*
 * Evaluates a curve by binary search for the two keys around a time and a cubic blend between
 * them. The search needs the keys sorted by time: the constructor and VisitFields sort them, and
 * AddKey inserts in place. Keys with equal times keep the order in which they came.
 */
#include "engine/tween/animation_curve.h"

#include <algorithm>
#include <cmath>

namespace zarn {
namespace {
bool ByTime(const Keyframe& a, const Keyframe& b) { return a.time < b.time; }
}  // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : _keys(std::move(keys)) {
  std::stable_sort(_keys.begin(), _keys.end(), ByTime);
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  // Two equal times would divide by zero, so the slope is then 0.
  float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0;
  return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

void AnimationCurve::AddKey(Keyframe key) {
  _keys.insert(std::upper_bound(_keys.begin(), _keys.end(), key, ByTime), key);
}

float AnimationCurve::Evaluate(float time) const {
  if (_keys.empty()) return 0;
  if (time <= _keys.front().time) return _keys.front().value;
  if (time >= _keys.back().time) return _keys.back().value;
  // For a time strictly between the end keys this is the first later key, and it has a key before
  // it.
  auto hi = std::upper_bound(_keys.begin(), _keys.end(), time,
                             [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& k1 = *hi;
  const Keyframe& k0 = *(hi - 1);
  float dt = k1.time - k0.time;
  if (dt <= 0 || std::isinf(k0.outTangent) || std::isinf(k1.inTangent)) return k0.value;
  float u = (time - k0.time) / dt;
  float u2 = u * u, u3 = u2 * u;
  float h00 = 2 * u3 - 3 * u2 + 1;
  float h10 = u3 - 2 * u2 + u;
  float h01 = -2 * u3 + 3 * u2;
  float h11 = u3 - u2;
  // Tangents are per second, so dt scales them to the segment. From (0, 0) to (2, 10) with both
  // tangents 5, time 1 gives u = 0.5: the tangent terms are 1.25 and -1.25 and cancel, leaving 5.
  return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

void AnimationCurve::VisitFields(FieldVisitor& v) {
  Visit(v, "Keys", _keys);
  if (v.Reading()) std::stable_sort(_keys.begin(), _keys.end(), ByTime);
}

}  // namespace zarn
