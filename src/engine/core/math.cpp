/*
 * Turns directions into quaternions and quaternions into angles, blends rotations, and builds,
 * multiplies and inverts 4x4 matrices. A typical path goes from a quaternion through TRS into a
 * matrix, which is multiplied with a Perspective or Ortho projection and then applied to points.
 * Quaternion inputs are taken to be of unit length, and matrices act on column vectors, so in a
 * product the right-hand factor acts first. The functions keep no state; degenerate directions and
 * singular matrices fall back to identity instead of reporting an error.
 */
#include "engine/core/math.h"

namespace zarn {

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
  // Normalized() gives a zero vector for a zero-length forward, which the next test turns into
  // identity.
  Vec3 f = forward.Normalized();
  if (f.SqrMagnitude() < 1e-12f) return Identity();
  Vec3 r = Cross(up, f);
  // Looking along `up` leaves no sideways direction, so world X stands in for it. With the default
  // up and forward (0,1,0), r becomes (0,0,1) and u (1,0,0).
  if (r.SqrMagnitude() < 1e-12f) r = Cross(Vec3{1, 0, 0}, f);
  r = r.Normalized();
  Vec3 u = Cross(f, r);
  // Columns of the rotation matrix are r, u, f.
  float trace = r.x + u.y + f.z;
  Quat q;
  // Each branch divides by four times the component it takes from the root, so the choice keeps
  // that divisor well away from zero. Identity has trace 3, giving s = 4 and w = 1. Forward
  // (0,0,-1) has trace -1 and u.y largest, so s = 4 goes to y: a half turn about Y.
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2;
    q = {(u.z - f.y) / s, (f.x - r.z) / s, (r.y - u.x) / s, 0.25f * s};
  } else if (r.x > u.y && r.x > f.z) {
    float s = std::sqrt(1.0f + r.x - u.y - f.z) * 2;
    q = {0.25f * s, (u.x + r.y) / s, (f.x + r.z) / s, (u.z - f.y) / s};
  } else if (u.y > f.z) {
    float s = std::sqrt(1.0f + u.y - r.x - f.z) * 2;
    q = {(u.x + r.y) / s, 0.25f * s, (f.y + u.z) / s, (f.x - r.z) / s};
  } else {
    float s = std::sqrt(1.0f + f.z - r.x - u.y) * 2;
    q = {(f.x + r.z) / s, (f.y + u.z) / s, 0.25f * s, (r.y - u.x) / s};
  }
  return q.Normalized();
}

Vec3 Quat::EulerAngles() const {
  // Inverse of Y * X * Z.
  float sinX = 2 * (w * x - y * z);
  // Rounding can push the sine slightly past 1, where asin would return NaN.
  sinX = std::clamp(sinX, -1.0f, 1.0f);
  float ex = std::asin(sinX);
  float ey, ez;
  // Near a pitch of 90 degrees either way (beyond about 89.2), yaw and roll turn about the same
  // axis and can't be told apart. The other branch gives the whole turn to yaw and sets roll to 0:
  // Euler({90, 30, 10}) reads back as about (90, 20, 0).
  if (std::fabs(sinX) < 0.9999f) {
    ey = std::atan2(2 * (w * y + x * z), 1 - 2 * (x * x + y * y));
    ez = std::atan2(2 * (w * z + x * y), 1 - 2 * (x * x + z * z));
  } else {
    ey = std::atan2(-2 * (x * z - w * y), 1 - 2 * (y * y + z * z));
    ez = 0;
  }
  // fmod keeps the sign of its input, so negative angles need a full turn added: -90 becomes 270.
  // Code that compares a pitch with a signed limit has to allow for this.
  auto wrap = [](float deg) {
    deg = std::fmod(deg, 360.0f);
    return deg < 0 ? deg + 360.0f : deg;
  };
  return {wrap(ex * kRad2Deg), wrap(ey * kRad2Deg), wrap(ez * kRad2Deg)};
}

Quat Slerp(Quat a, Quat b, float t) {
  float d = QuatDot(a, b);
  // q and -q are the same rotation. Flipping b when the dot is negative makes the blend take the
  // shorter way round.
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // For nearly equal rotations sin(theta) approaches zero and the division below would lose
  // precision. A straight blend, normalised again, is close enough there. The branch also keeps d
  // at 0.9995 or less for acos.
  if (d > 0.9995f) {
    return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
        .Normalized();
  }
  float theta = std::acos(d);
  float s = std::sin(theta);
  // The weights follow the arc, so the turn runs at constant speed in t. From identity to a half
  // turn about Y, d = 0 and theta is 90 degrees; t = 0.5 weights both by 0.7071, a quarter turn.
  float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
  return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

// Scales first, then rotates, then translates. The first three columns are the rotated X, Y and Z
// axes, each multiplied by its own scale, and the fourth is the position.
Mat4 Mat4::TRS(Vec3 t, Quat q, Vec3 s) {
  Mat4 r;
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  r.m[0][0] = (1 - 2 * (yy + zz)) * s.x;
  r.m[0][1] = (2 * (xy + wz)) * s.x;
  r.m[0][2] = (2 * (xz - wy)) * s.x;
  r.m[0][3] = 0;
  r.m[1][0] = (2 * (xy - wz)) * s.y;
  r.m[1][1] = (1 - 2 * (xx + zz)) * s.y;
  r.m[1][2] = (2 * (yz + wx)) * s.y;
  r.m[1][3] = 0;
  r.m[2][0] = (2 * (xz + wy)) * s.z;
  r.m[2][1] = (2 * (yz - wx)) * s.z;
  r.m[2][2] = (1 - 2 * (xx + yy)) * s.z;
  r.m[2][3] = 0;
  r.m[3][0] = t.x;
  r.m[3][1] = t.y;
  r.m[3][2] = t.z;
  r.m[3][3] = 1;
  return r;
}

Mat4 Mat4::Perspective(float fovYDegrees, float aspect, float nearZ, float farZ) {
  // View space looks down +Z; clip depth -1..1 as GL expects.
  Mat4 r;
  // Cotangent of half the vertical angle: 90 degrees gives 1, and a narrower angle gives more,
  // which magnifies. Dividing by aspect below narrows x to match a wide screen.
  float f = 1.0f / std::tan(fovYDegrees * kDeg2Rad * 0.5f);
  r.m[0][0] = f / aspect;
  r.m[1][1] = f;
  r.m[2][2] = (farZ + nearZ) / (farZ - nearZ);
  // Copies view-space z into w, so the later division by w shrinks distant things. With near 1 and
  // far 3, the depth terms are 2 and -3: z = 1 gives -1/1 = -1 and z = 3 gives 3/3 = 1.
  r.m[2][3] = 1;
  r.m[3][2] = -2 * farZ * nearZ / (farZ - nearZ);
  r.m[3][3] = 0;
  return r;
}

// Maps the box linearly onto -1..1 on each axis, with n going to -1 and f to 1, as +Z is forward
// here too. For l = 0 and rr = 800 the scale is 0.0025 and the offset -1, so x = 400 lands on 0.
// Opposite bounds must differ.
Mat4 Mat4::Ortho(float l, float rr, float b, float t, float n, float f) {
  Mat4 r;
  r.m[0][0] = 2 / (rr - l);
  r.m[1][1] = 2 / (t - b);
  r.m[2][2] = 2 / (f - n);
  r.m[3][0] = -(rr + l) / (rr - l);
  r.m[3][1] = -(t + b) / (t - b);
  r.m[3][2] = -(f + n) / (f - n);
  return r;
}

// Column c of the result is this matrix applied to column c of `o`, so (A * B) * v equals A * (B *
// v).
Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += m[k][row] * o.m[c][k];
      r.m[c][row] = s;
    }
  return r;
}

Vec3 Mat4::MultiplyPoint(Vec3 p) const {
  Vec4 v = *this * Vec4{p.x, p.y, p.z, 1};
  // Affine matrices leave w at 1 and skip the division; a projection needs it. A w of 0 has no
  // finite point, so the undivided values are returned.
  return v.w != 0 && v.w != 1 ? Vec3{v.x / v.w, v.y / v.w, v.z / v.w} : Vec3{v.x, v.y, v.z};
}

// Leaves out the translation column, so directions turn and scale but don't shift. The result
// isn't normalised.
Vec3 Mat4::MultiplyVector(Vec3 v) const {
  return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z, m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
          m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
}

Vec4 Mat4::operator*(Vec4 v) const {
  return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z + m[3][0] * v.w,
          m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z + m[3][1] * v.w,
          m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z + m[3][2] * v.w,
          m[0][3] * v.x + m[1][3] * v.y + m[2][3] * v.z + m[3][3] * v.w};
}

// Divides the matrix of cofactors, transposed, by the determinant. Transposing a matrix transposes
// its inverse as well, so the same formulas hold for column-major storage.
Mat4 Mat4::Inverse() const {
  const float* a = Data();
  float inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // Expands along the first four stored values, reusing cofactors already computed above.
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  Mat4 r;
  // A matrix that flattens space, such as one with a zero scale, has no inverse, and the untouched
  // identity is returned. The limit is on the determinant, which is the cube of a uniform scale:
  // 0.001 gives 1e-9 and passes.
  if (std::fabs(det) < 1e-20f) return r;
  float invDet = 1.0f / det;
  float* out = &r.m[0][0];
  for (int i = 0; i < 16; ++i) out[i] = inv[i] * invDet;
  return r;
}

}  // namespace zarn
