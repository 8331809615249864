// Start values and per-step writes of every kind of tween: custom values, node properties, punch,
// shake and Catmull-Rom paths.
#include <algorithm>
#include <cmath>

#include "engine/core/random.h"
#include "engine/tween/tween_manager.h"

namespace zarn::tween_detail {
namespace {

// Packing each type into four floats with unused parts at zero lets Add and Mix serve them all.
// Quaternions are packed too, but they are blended by SlerpLoop.
Vec4 V4(float f) { return {f, 0, 0, 0}; }
Vec4 V4(Vec2 v) { return {v.x, v.y, 0, 0}; }
Vec4 V4(Vec3 v) { return {v.x, v.y, v.z, 0}; }
Vec4 V4(Quat q) { return {q.x, q.y, q.z, q.w}; }
Vec4 V4(Color c) { return {c.r, c.g, c.b, c.a}; }
Vec3 AsVec3(Vec4 v) { return {v.x, v.y, v.z}; }
Quat AsQuat(Vec4 v) { return {v.x, v.y, v.z, v.w}; }

Vec4 Add(Vec4 a, Vec4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
// a + (b - a) * t, also past the ends (overshooting eases, incremental loops).
Vec4 Mix(Vec4 a, Vec4 b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

// The value type appears only in the result, so it cannot be deduced from the argument and callers
// name it.
template <class T>
T FromV4(Vec4 v);
template <>
float FromV4<float>(Vec4 v) {
  return v.x;
}
template <>
Vec2 FromV4<Vec2>(Vec4 v) {
  return {v.x, v.y};
}
template <>
Vec3 FromV4<Vec3>(Vec4 v) {
  return {v.x, v.y, v.z};
}
template <>
Quat FromV4<Quat>(Vec4 v) {
  return {v.x, v.y, v.z, v.w};
}
template <>
Color FromV4<Color>(Vec4 v) {
  return {v.x, v.y, v.z, v.w};
}

// q raised to a real power: the same axis, k times the angle.
Quat Pow(Quat q, float k) {
  // For a unit quaternion this is the sine of half the angle. Near zero there is no usable axis
  // and the division below would blow up, so the result is no turn. A 90 degree turn with k = 2
  // gives angle 180 about the same axis.
  float s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
  if (s < 1e-7f) return Quat::Identity();
  float angle = 2 * std::atan2(s, q.w) * k;
  float h = std::sin(angle / 2) / s;
  return {q.x * h, q.y * h, q.z * h, std::cos(angle / 2)};
}

// Slerp from a to b; an incremental loop k starts where loop k - 1 ended.
Quat SlerpLoop(Quat a, Quat b, float e, int loop) {
  // b * a.Inverse() is the turn of one loop; raised to the loop number it covers all earlier
  // loops. From 0 to 90 degrees about one axis, loop 2 shifts both ends by 180 and blends from 180
  // to 270.
  if (loop != 0) {
    Quat step = Pow(b * a.Inverse(), static_cast<float>(loop));
    a = step * a;
    b = step * b;
  }
  return Slerp(a, b, e);
}

// Without an accessor or a getter the value reads as zeros.
Vec4 ReadCustom(const TweenSlot& s) {
  return std::visit(
      [](const auto& a) -> Vec4 {
        if constexpr (std::is_same_v<std::decay_t<decltype(a)>, std::monostate>) {
          return {};
        } else {
          return a.get ? V4(a.get()) : Vec4{};
        }
      },
      s.access);
}

void WriteCustom(const TweenSlot& s, Vec4 v) {
  std::visit(
      [v](const auto& a) {
        if constexpr (!std::is_same_v<std::decay_t<decltype(a)>, std::monostate>) {
          using T = std::decay_t<decltype(a.get())>;
          if (a.set) a.set(FromV4<T>(v));
        }
      },
      s.access);
}

// Must choose the same property as WriteVec3 for every prop, or a tween would start from one value
// and write another. The default covers local position, local paths and the position punch and
// shake.
Vec3 ReadVec3(const TweenSlot& s, Node& n) {
  switch (s.prop) {
    case TweenProp::Position:
    case TweenProp::Path:
      return n.Position();
    case TweenProp::LocalScale:
    case TweenProp::PunchScale:
      return n.LocalScale();
    default:
      return n.LocalPosition();
  }
}

void WriteVec3(const TweenSlot& s, Node& n, Vec3 v) {
  switch (s.prop) {
    case TweenProp::Position:
    case TweenProp::Path:
      n.SetPosition(v);
      break;
    case TweenProp::LocalScale:
    case TweenProp::PunchScale:
      n.SetLocalScale(v);
      break;
    default:
      n.SetLocalPosition(v);
      break;
  }
}

bool IsLocalRotation(TweenProp p) {
  return p == TweenProp::LocalRotation || p == TweenProp::PunchRotation || p == TweenProp::ShakeRotation;
}

// Start/end from the current value `cur` and the value given at creation (held in s.end).
void Resolve(TweenSlot& s, Vec4 cur) {
  // Copied first because s.end is overwritten. With current 2 and given 5: plain runs 2 to 5,
  // relative 2 to 7, From 5 to 2, and relative From 7 to 2.
  Vec4 given = s.end;
  if (s.from) {
    s.start = s.fromRelative ? Add(cur, given) : given;
    s.end = cur;
  } else {
    s.start = cur;
    s.end = s.relative ? Add(cur, given) : given;
  }
}

// Quaternions combine by multiplying, not adding. Having cur on the left makes a relative turn go
// about the object's own axes.
void ResolveQuat(TweenSlot& s, Quat cur, Quat given) {
  if (s.from) {
    s.start = V4(s.fromRelative ? cur * given : given);
    s.end = V4(cur);
  } else {
    s.start = V4(cur);
    s.end = V4(s.relative ? cur * given : given);
  }
}

// What start and end hold afterwards depends on the mode: quaternions for Fast, Euler angles for
// FastBeyond360, and a quaternion plus the angles to turn by for the axis-add modes. RotationAt
// unpacks them by the same mode, so the two must change together.
void StartRotation(TweenSlot& s, Node& n) {
  const bool local = IsLocalRotation(s.prop);
  const Quat cur = local ? n.LocalRotation() : n.Rotation();
  if (s.kind == TweenKind::Quat) {
    ResolveQuat(s, cur, AsQuat(s.end));
    return;
  }
  const Vec3 euler = AsVec3(s.end);
  // Relative angles add to the start's angles, so a relative 360 is a full turn.
  if (s.rotateMode == RotateMode::Fast && (s.relative || (s.from && s.fromRelative)))
    s.rotateMode = RotateMode::FastBeyond360;
  switch (s.rotateMode) {
    case RotateMode::Fast:
      ResolveQuat(s, cur, Quat::Euler(euler));
      break;
    case RotateMode::FastBeyond360:
      // Stays in Euler angles because a quaternion cannot tell 10 from 370 degrees; kept as
      // angles, that tween makes a full turn.
      Resolve(s, V4(local ? n.LocalEulerAngles() : n.EulerAngles()));
      break;
    case RotateMode::WorldAxisAdd:
    case RotateMode::LocalAxisAdd:
      // Always a turn by `euler` away from the current rotation (From is not offered here).
      s.start = V4(cur);
      s.end = V4(euler);
      break;
  }
}

Quat RotationAt(const TweenSlot& s, float e, int loop) {
  if (s.kind == TweenKind::Quat || s.rotateMode == RotateMode::Fast)
    return SlerpLoop(AsQuat(s.start), AsQuat(s.end), e, loop);
  // Whole loops count as extra progress: e = 0.25 in loop 2 turns by 2.25 times the angles.
  const float k = e + static_cast<float>(loop);
  switch (s.rotateMode) {
    case RotateMode::FastBeyond360:
      return Quat::Euler(AsVec3(Mix(s.start, s.end, k)));
    case RotateMode::WorldAxisAdd:
      // Multiplying on the left turns about the world axes; the local case puts the added turn on
      // the right.
      return Quat::Euler(AsVec3(s.end) * k) * AsQuat(s.start);
    case RotateMode::LocalAxisAdd:
      return AsQuat(s.start) * Quat::Euler(AsVec3(s.end) * k);
    case RotateMode::Fast:
      break;
  }
  return AsQuat(s.start);
}

// Punch and shake run through n waypoints from a zero offset back to zero, eased per leg.
int WaypointCount(const TweenSlot& s) {
  // Vibrato counts legs per second: 10 over 0.5 seconds gives 5. The minimum of 2 also keeps the
  // divisions by n - 1 away from zero.
  return std::max(2, static_cast<int>(static_cast<float>(s.vibrato) * s.duration));
}

// The slope is zero at 0 and 1, so the motion eases to a stop at every waypoint instead of turning
// sharply.
float Smooth(float u) { return u * u * (3 - 2 * u); }

// Punch offset factor: out to 1, then alternating swings shrinking linearly to 0; the backward swings
// are scaled by the elasticity (0: no swing past the start).
float PunchFactor(float e, int n, float elasticity) {
  // With n = 5 and elasticity 0.5 the waypoints are 1, -0.375, 0.5, -0.125 and 0. The first leg
  // starts from 0, which is handled below.
  auto waypoint = [n, elasticity](int k) -> float {
    if (k <= 0) return 1;
    if (k >= n - 1) return 0;
    float m = 1 - static_cast<float>(k) / static_cast<float>(n - 1);
    return (k & 1) ? -m * elasticity : m;
  };
  // Clamping keeps an overshooting ease within the legs. At e = 1, x equals n, so i is held at n -
  // 1 and u becomes 1, which lands exactly on the closing zero.
  float x = std::clamp(e, 0.0f, 1.0f) * static_cast<float>(n);
  int i = std::min(static_cast<int>(x), n - 1);
  float u = std::min(x - static_cast<float>(i), 1.0f);
  float a = i == 0 ? 0 : waypoint(i - 1);
  return a + (waypoint(i) - a) * Smooth(u);
}

Vec3 RandomUnit() {
  float z = Random::Range(-1.0f, 1.0f);
  float a = Random::Range(0.0f, 2 * kPi);
  // Rounding could push 1 - z * z slightly below zero, which would make the square root NaN.
  float r = std::sqrt(std::max(0.0f, 1 - z * z));
  return {r * std::cos(a), r * std::sin(a), z};
}

// Shake waypoints: each leg heads roughly back the way the last one came, within `randomness`
// degrees; the last waypoint is the start itself.
void MakeShakePoints(TweenSlot& s) {
  // The points are drawn once, when the start values are captured, so further loops and a restart
  // repeat the same shake.
  const int n = WaypointCount(s);
  const Vec3 strength = AsVec3(s.end);
  s.points.clear();
  Vec3 dir = RandomUnit();
  for (int k = 0; k < n - 1; ++k) {
    // With a shape of 0 each leg goes straight back through the start; larger values let the
    // direction wander.
    if (k > 0) dir = Quat::AngleAxis(Random::Range(-s.shape, s.shape), RandomUnit()) * -dir;
    // Fading with n = 5 gives strengths 1, 0.75, 0.5 and 0.25 before the final zero point.
    float amp = s.fadeOut ? 1 - static_cast<float>(k) / static_cast<float>(n - 1) : 1;
    s.points.push_back(Scale(dir, strength) * amp);
  }
  s.points.push_back(Vec3::Zero());
}

// Uses the same leg layout as PunchFactor, but takes the count from the stored points. With 5
// points, e = 0.5 gives x = 2.5, halfway between points 1 and 2.
Vec3 ShakeOffset(const TweenSlot& s, float e) {
  const int n = static_cast<int>(s.points.size());
  if (n == 0) return {};
  float x = std::clamp(e, 0.0f, 1.0f) * static_cast<float>(n);
  int i = std::min(static_cast<int>(x), n - 1);
  float u = std::min(x - static_cast<float>(i), 1.0f);
  Vec3 a = i == 0 ? Vec3::Zero() : s.points[i - 1];
  return Lerp(a, s.points[i], Smooth(u));
}

// Catmull-Rom through the control points, with mirrored phantom points past both ends.
Vec3 CatmullRom(const std::vector<Vec3>& c, int segment, float u) {
  // Needs at least two points and a segment no higher than size - 2. The curve is at p1 for u = 0
  // and at p2 for u = 1, so neighbouring segments meet.
  const int last = static_cast<int>(c.size()) - 1;
  Vec3 p1 = c[segment], p2 = c[segment + 1];
  Vec3 p0 = segment > 0 ? c[segment - 1] : p1 * 2 - p2;
  Vec3 p3 = segment + 2 <= last ? c[segment + 2] : p2 * 2 - p1;
  float u2 = u * u, u3 = u2 * u;
  return (p1 * 2 + (p2 - p0) * u + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * u2 + (p1 * 3 - p0 - p2 * 3 + p3) * u3) *
         0.5f;
}

// The whole part of param picks the segment and the rest is the place within it: 2.25 is a quarter
// into segment 2. The clamp maps the very end to u = 1 of the last segment.
Vec3 PathAtParam(const TweenSlot& s, float param) {
  const int segments = static_cast<int>(s.points.size()) - 1;
  int seg = std::clamp(static_cast<int>(param), 0, segments - 1);
  return CatmullRom(s.points, seg, param - static_cast<float>(seg));
}

// Fills a table where entry j is the summed chord length up to param j / res. Three segments at
// resolution 10 give 31 entries, the first being 0. PathPoint reads it backwards, from length to
// param, and must use the same resolution.
void BuildPathLengths(TweenSlot& s) {
  s.lengths.clear();
  const int segments = static_cast<int>(s.points.size()) - 1;
  if (segments < 1) return;
  const int res = std::max(1, s.resolution);
  Vec3 prev = s.points.front();
  float total = 0;
  s.lengths.push_back(0);
  for (int j = 1; j <= segments * res; ++j) {
    Vec3 p = PathAtParam(s, static_cast<float>(j) / static_cast<float>(res));
    total += Distance(prev, p);
    s.lengths.push_back(total);
    prev = p;
  }
}

// Constant speed along the path: e is a fraction of its length.
Vec3 PathPoint(const TweenSlot& s, float e) {
  if (s.points.size() < 2 || s.lengths.size() < 2) return s.points.empty() ? Vec3{} : s.points.front();
  // Progress outside 0 to 1 stops at the end points, so overshooting eases do not leave the path.
  if (e >= 1) return s.points.back();
  if (e <= 0) return s.points.front();
  const float target = e * s.lengths.back();
  auto it = std::upper_bound(s.lengths.begin(), s.lengths.end(), target);
  // j is the last sample not beyond the target. With lengths 0, 1, 3 and target 2, j is 1 and frac
  // 0.5, so param is 1.5 / res. The clamp keeps j + 1 inside the table if rounding brings the
  // target up to the total.
  size_t j = std::clamp<size_t>(static_cast<size_t>(it - s.lengths.begin()), 1, s.lengths.size() - 1) - 1;
  float span = s.lengths[j + 1] - s.lengths[j];
  // Control points that coincide give samples with no length between them, hence the guard against
  // dividing by zero.
  float frac = span > 0 ? (target - s.lengths[j]) / span : 0;
  float res = static_cast<float>(std::max(1, s.resolution));
  return PathAtParam(s, (static_cast<float>(j) + frac) / res);
}

}  // namespace

// A custom ease without a function runs linearly.
float EaseOf(const TweenSlot& s, float t) {
  if (s.ease == Ease::Custom) return s.customEase ? s.customEase(t) : t;
  return EaseValue(s.ease, t, s.easeParam, s.easePeriod);
}

// Replaces the value given at creation, held in s.end, with resolved start and end values. It must
// run once per tween: a second run would take the resolved end for the given value and add the
// path's start point again. Callers set started before calling it.
void Startup(TweenSlot& s) {
  Node* n = s.nodeBound ? s.node.Get() : nullptr;
  switch (s.prop) {
    case TweenProp::Value: {
      // There is no getter to read, so the start comes from the slot. The offset is added before
      // the swap: start 1 with a relative 3 and From plays from 4 to 1.
      float from = s.start.x, to = s.relative ? s.start.x + s.end.x : s.end.x;
      if (s.from) std::swap(from, to);
      s.start = V4(from);
      s.end = V4(to);
      break;
    }
    case TweenProp::Custom:
      if (s.kind == TweenKind::Quat) {
        ResolveQuat(s, AsQuat(ReadCustom(s)), AsQuat(s.end));
      } else {
        Resolve(s, ReadCustom(s));
      }
      break;
    case TweenProp::Fade:
      // Only alpha is tweened: it sits in w of the packed colour and is kept in x of start and
      // end.
      Resolve(s, V4(ReadCustom(s).w));
      break;
    case TweenProp::Position:
    case TweenProp::LocalPosition:
    case TweenProp::LocalScale: {
      if (!n) break;
      Vec3 cur = ReadVec3(s, *n);
      Resolve(s, V4(cur));
      // Axes outside the mask are left to whoever else moves them.
      for (int a = 0; a < 3; ++a) {
        if (!(s.axisMask & (1 << a))) {
          (&s.start.x)[a] = cur[a];
          (&s.end.x)[a] = cur[a];
        }
      }
      break;
    }
    case TweenProp::Rotation:
    case TweenProp::LocalRotation:
      if (n) StartRotation(s, *n);
      break;
    case TweenProp::PunchPosition:
    case TweenProp::PunchScale:
    case TweenProp::ShakePosition:
      // Only the resting value is captured; s.end keeps the strength.
      if (n) s.start = V4(ReadVec3(s, *n));
      if (s.prop == TweenProp::ShakePosition) MakeShakePoints(s);
      break;
    case TweenProp::PunchRotation:
    case TweenProp::ShakeRotation:
      if (n) s.start = V4(n->LocalRotation());
      if (s.prop == TweenProp::ShakeRotation) MakeShakePoints(s);
      break;
    case TweenProp::Path:
    case TweenProp::LocalPath: {
      if (!n) break;
      Vec3 cur = ReadVec3(s, *n);
      if (s.relative)
        for (Vec3& p : s.points) p += cur;
      // Inserted after the relative shift, which would otherwise move this point as well. The path
      // then begins where the node stands.
      s.points.insert(s.points.begin(), cur);
      BuildPathLengths(s);
      break;
    }
    case TweenProp::Sequence:
      break;
  }
}

// Computes values from start and end rather than adding to the last result, so progress can jump
// or run backwards without drift. Goto and Rewind depend on this. If the node is gone, nothing is
// written.
void Apply(TweenSlot& s, float e, int loop) {
  const float k = e + static_cast<float>(loop);
  Node* n = s.nodeBound ? s.node.Get() : nullptr;
  switch (s.prop) {
    case TweenProp::Value:
      if (s.onValue) s.onValue(s.start.x + (s.end.x - s.start.x) * k);
      break;
    case TweenProp::Custom:
      WriteCustom(s, s.kind == TweenKind::Quat ? V4(SlerpLoop(AsQuat(s.start), AsQuat(s.end), e, loop))
                                               : Mix(s.start, s.end, k));
      break;
    case TweenProp::Fade: {
      const auto* a = std::get_if<TweenAccess<Color>>(&s.access);
      if (!a || !a->get || !a->set) break;
      // The colour is read again on each step, so changes others make to red, green and blue are
      // kept.
      Color c = a->get();
      c.a = s.start.x + (s.end.x - s.start.x) * k;
      a->set(c);
      break;
    }
    case TweenProp::Position:
    case TweenProp::LocalPosition:
    case TweenProp::LocalScale: {
      if (!n) break;
      Vec3 v = AsVec3(Mix(s.start, s.end, k));
      if (s.axisMask != 7) {
        // Fresh values for the unmasked axes let two tweens move different axes of one node at the
        // same time.
        Vec3 cur = ReadVec3(s, *n);
        for (int a = 0; a < 3; ++a)
          if (!(s.axisMask & (1 << a))) v[a] = cur[a];
      }
      WriteVec3(s, *n, v);
      break;
    }
    case TweenProp::Rotation:
      if (n) n->SetRotation(RotationAt(s, e, loop));
      break;
    case TweenProp::LocalRotation:
      if (n) n->SetLocalRotation(RotationAt(s, e, loop));
      break;
    case TweenProp::PunchPosition:
    case TweenProp::PunchScale:
      // The offset is back at zero when progress reaches 1, so loop is not used and incremental
      // loops have nothing to add up.
      if (n) WriteVec3(s, *n, AsVec3(s.start) + AsVec3(s.end) * PunchFactor(e, WaypointCount(s), s.shape));
      break;
    case TweenProp::PunchRotation:
      if (n)
        n->SetLocalRotation(AsQuat(s.start) *
                            Quat::Euler(AsVec3(s.end) * PunchFactor(e, WaypointCount(s), s.shape)));
      break;
    case TweenProp::ShakePosition:
      if (n) n->SetLocalPosition(AsVec3(s.start) + ShakeOffset(s, e));
      break;
    case TweenProp::ShakeRotation:
      if (n) n->SetLocalRotation(AsQuat(s.start) * Quat::Euler(ShakeOffset(s, e)));
      break;
    case TweenProp::Path:
    case TweenProp::LocalPath:
      if (n) WriteVec3(s, *n, PathPoint(s, e));
      break;
    case TweenProp::Sequence:
      break;
  }
}

}  // namespace zarn::tween_detail
