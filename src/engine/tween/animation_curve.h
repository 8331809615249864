// An animation curve: keyframes (time, value, in and out tangents) joined by cubic Hermite segments,
// the way curve editors draw them. Before the first key and after the last the curve holds the end
// values; an infinite tangent makes a step. Scene data loads it through VisitFields ("Keys").
#pragma once

#include <vector>

#include "engine/core/field_visitor.h"

namespace zarn {

struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;   ///< slope (value per second) arriving at the key
  float outTangent = 0;  ///< slope leaving the key

  void VisitFields(FieldVisitor& v) {
    Visit(v, "Time", time);
    Visit(v, "Value", value);
    Visit(v, "InTangent", inTangent);
    Visit(v, "OutTangent", outTangent);
  }
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  /// Keys need not be sorted; they are sorted by time here.
  explicit AnimationCurve(std::vector<Keyframe> keys);

  /// A straight line from (t0, v0) to (t1, v1).
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  /// Flat tangents at both ends: an S-shaped ease from (t0, v0) to (t1, v1).
  static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);

  /// 0 for an empty curve.
  float Evaluate(float time) const;
  const std::vector<Keyframe>& Keys() const { return _keys; }
  void AddKey(Keyframe key);
  /// Time of the last key, 0 for an empty curve (curve eases run over [0, this]).
  float Length() const { return _keys.empty() ? 0 : _keys.back().time; }

  /// After loading, keys are sorted so Evaluate can search them.
  void VisitFields(FieldVisitor& v);

 private:
  std::vector<Keyframe> _keys;
};

}  // namespace zarn
