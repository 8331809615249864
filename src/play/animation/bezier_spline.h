// Cubic Bezier paths for the piece animations. BezierSpline chains segments (3n + 1 control points
// in the component's local space) with a mode per joint that keeps the handles on each side of it
// in line (Aligned) or also of equal length (Mirrored). Points and directions are returned in world
// space.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace zarn::KovelSpline {

enum class BezierControlPointMode { Free = 0, Aligned = 1, Mirrored = 2 };

struct Bezier {
  static Vec3 GetPoint(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t);
  static Vec3 GetFirstDerivative(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t);
};

class BezierSpline : public Component {
  ZARN_COMPONENT(BezierSpline)
 public:
  std::vector<Vec3> points;
  std::vector<BezierControlPointMode> modes;
  bool loop = false;
  bool IsYAllowed = false;

  void VisitFields(FieldVisitor& v) override;

  int CurveCount() const { return points.size() < 4 ? 0 : static_cast<int>((points.size() - 1) / 3); }
  Vec3 GetPoint(float t) const;
  Vec3 GetVelocity(float t) const;
  Vec3 GetDirection(float t) const { return GetVelocity(t).Normalized(); }

  // Authoring.
  void Reset();
  void AddCurve();
  Vec3 GetControlPoint(int index) const { return points[index]; }
  void SetControlPoint(int index, Vec3 point);
  BezierControlPointMode GetControlPointMode(int index) const { return modes[(index + 1) / 3]; }
  void SetControlPointMode(int index, BezierControlPointMode mode);
  void SetLoop(bool value);

 private:
  /// The segment's first control point and the parameter within it.
  int Segment(float& t) const;
  void EnforceMode(int index);
};

}  // namespace zarn::KovelSpline
