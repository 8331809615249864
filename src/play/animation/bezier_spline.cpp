/*
 * Evaluates chained cubic curves and keeps their joints in shape while they are edited. Queries
 * turn a parameter from 0 to 1 into a segment with Segment(), evaluate it with Bezier and move the
 * result to world space. Edits end in EnforceMode(), which repositions one handle from the other.
 * Neighbouring segments share an end point, so n curves have 3n + 1 points and n + 1 modes.
 */
#include "play/animation/bezier_spline.h"

#include <algorithm>

#include "engine/core/component_registry.h"
#include "engine/core/field_visitor.h"
#include "engine/core/node.h"

namespace zarn::KovelSpline {

ZARN_REGISTER_COMPONENT(BezierSpline);

Vec3 Bezier::GetPoint(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  const float u = 1 - t;
  return p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
}

Vec3 Bezier::GetFirstDerivative(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  const float u = 1 - t;
  return (p1 - p0) * (3 * u * u) + (p2 - p1) * (6 * u * t) + (p3 - p2) * (3 * t * t);
}

void BezierSpline::VisitFields(FieldVisitor& v) {
  Visit(v, "points", points);
  Visit(v, "modes", modes);
  Visit(v, "loop", loop);
  Visit(v, "IsYAllowed", IsYAllowed);
}

// Callers check CurveCount() first. With two curves, t = 0.75 becomes 1.5: curve 1, so point 3,
// with t = 0.5 left. An end value of 1 is handled apart, as it would otherwise select a curve past
// the last.
int BezierSpline::Segment(float& t) const {
  if (t >= 1) {
    t = 1;
    return static_cast<int>(points.size()) - 4;
  }
  t = std::clamp(t, 0.0f, 1.0f) * static_cast<float>(CurveCount());
  const int i = static_cast<int>(t);
  t -= static_cast<float>(i);
  return i * 3;
}

Vec3 BezierSpline::GetPoint(float t) const {
  if (CurveCount() == 0) return GetNode().Position();
  const int i = Segment(t);
  return GetNode().TransformPoint(
      Bezier::GetPoint(points[i], points[i + 1], points[i + 2], points[i + 3], t));
}

Vec3 BezierSpline::GetVelocity(float t) const {
  if (CurveCount() == 0) return {};
  const int i = Segment(t);
  const Vec3 d = Bezier::GetFirstDerivative(points[i], points[i + 1], points[i + 2], points[i + 3], t);
  // Subtracting the node's position removes the translation and leaves rotation and scale. The
  // length is per unit of the segment's own t.
  return GetNode().TransformPoint(d) - GetNode().Position();
}

void BezierSpline::Reset() {
  points = {{0, 0, 0}, {0.6f, 0, 0}, {1.2f, 0, 0}, {1.8f, 0, 0}};
  modes = {BezierControlPointMode::Free, BezierControlPointMode::Free};
}

void BezierSpline::AddCurve() {
  if (points.empty()) Reset();
  Vec3 point = points.back();
  for (int k = 0; k < 3; ++k) {
    point.x += 1;
    points.push_back(point);
  }
  modes.push_back(modes.back());
  // Index size - 4 is the old end, now an inner joint; its new outgoing handle is fitted to the
  // existing one.
  EnforceMode(static_cast<int>(points.size()) - 4);
  if (loop) {
    points.back() = points.front();
    modes.back() = modes.front();
    EnforceMode(0);
  }
}

void BezierSpline::SetControlPoint(int index, Vec3 point) {
  if (!IsYAllowed) point.y = 0;
  const int n = static_cast<int>(points.size());
  if (index % 3 == 0) {
    // The handles beside a joint move by the same delta, so it must be taken before the point is
    // overwritten. In a loop the first and last points are one joint and move together.
    const Vec3 delta = point - points[index];
    if (loop) {
      if (index == 0) {
        points[1] = points[1] + delta;
        points[n - 2] = points[n - 2] + delta;
        points[n - 1] = point;
      } else if (index == n - 1) {
        points[0] = point;
        points[1] = points[1] + delta;
        points[index - 1] = points[index - 1] + delta;
      } else {
        points[index - 1] = points[index - 1] + delta;
        points[index + 1] = points[index + 1] + delta;
      }
    } else {
      if (index > 0) points[index - 1] = points[index - 1] + delta;
      if (index + 1 < n) points[index + 1] = points[index + 1] + delta;
    }
  }
  points[index] = point;
  EnforceMode(index);
}

void BezierSpline::SetControlPointMode(int index, BezierControlPointMode mode) {
  // A joint and its two handles share a mode: points 2, 3 and 4 all give 1.
  const int modeIndex = (index + 1) / 3;
  modes[modeIndex] = mode;
  if (loop) {
    if (modeIndex == 0)
      modes.back() = mode;
    else if (modeIndex == static_cast<int>(modes.size()) - 1)
      modes.front() = mode;
  }
  EnforceMode(index);
}

void BezierSpline::SetLoop(bool value) {
  loop = value;
  if (value && !modes.empty()) {
    modes.back() = modes.front();
    // Setting point 0 to its own value copies it onto the last point and enforces the joint.
    SetControlPoint(0, points[0]);
  }
}

// The handle on the side of `index` stays and the opposite one moves; for the joint itself, the
// earlier handle stays. Free joints and the ends of an open path are left alone.
void BezierSpline::EnforceMode(int index) {
  const int n = static_cast<int>(points.size());
  const int modeIndex = (index + 1) / 3;
  const int last = static_cast<int>(modes.size()) - 1;
  if (modeIndex < 0 || modeIndex > last) return;
  const BezierControlPointMode mode = modes[modeIndex];
  if (mode == BezierControlPointMode::Free || (!loop && (modeIndex == 0 || modeIndex == last))) return;
  const int middle = modeIndex * 3;
  int fixedIndex, enforcedIndex;
  if (index <= middle) {
    // At a loop's seam the neighbours are n - 2 and 1, since points 0 and n - 1 coincide.
    fixedIndex = middle - 1 < 0 ? n - 2 : middle - 1;
    enforcedIndex = middle + 1 >= n ? 1 : middle + 1;
  } else {
    fixedIndex = middle + 1 >= n ? 1 : middle + 1;
    enforcedIndex = middle - 1 < 0 ? n - 2 : middle - 1;
  }
  const Vec3 m = points[middle];
  Vec3 tangent = m - points[fixedIndex];
  // With the fixed handle 1 away and the other 3 away, Aligned keeps the 3 and Mirrored makes it
  // 1.
  if (mode == BezierControlPointMode::Aligned)
    tangent = tangent.Normalized() * Distance(m, points[enforcedIndex]);
  points[enforcedIndex] = m + tangent;
}

}  // namespace zarn::KovelSpline
