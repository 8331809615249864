// Small value types for 3D math: vectors, quaternions, 4x4 matrices and colours.
// Left-handed, Y up, +Z forward (the track runs along +Z). Angles in degrees at the API, radians inside.
// Matrices are column-major (m[column][row]) so they upload to GL as they are.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zarn {

// Angles are multiplied by these factors at the edges of the API; 180 * kDeg2Rad is kPi.
constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

// Two floats, zero by default, passed by value.
struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  Vec2& operator+=(Vec2 o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  Vec2& operator-=(Vec2 o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  // Compares exactly, with no tolerance, so results of different calculations may differ in the
  // last bits and count as unequal.
  constexpr bool operator==(const Vec2&) const = default;
  float Length() const { return std::sqrt(x * x + y * y); }
};

// Serves for positions, directions, scales and Euler angles alike; the type doesn't tell them
// apart, so the caller must pick the matching Mat4 call.
struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  static constexpr Vec3 Zero() { return {0, 0, 0}; }
  static constexpr Vec3 One() { return {1, 1, 1}; }
  static constexpr Vec3 Up() { return {0, 1, 0}; }
  static constexpr Vec3 Forward() { return {0, 0, 1}; }
  static constexpr Vec3 Right() { return {1, 0, 0}; }
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  Vec3& operator+=(Vec3 o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  Vec3& operator-=(Vec3 o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  Vec3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  constexpr bool operator==(const Vec3&) const = default;
  // Index 0 is x and 1 is y; any other value selects z without a range check.
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  // Skips the square root, which is enough for comparing lengths or testing for near zero.
  float SqrMagnitude() const { return x * x + y * y + z * z; }
  float Magnitude() const { return std::sqrt(SqrMagnitude()); }
  // Too short a vector comes back as zero instead of being divided by almost nothing, so callers
  // can test the result, as LookRotation does. (3,0,4) has length 5 and gives (0.6,0,0.8).
  Vec3 Normalized() const {
    float m = Magnitude();
    return m > 1e-12f ? *this / m : Vec3{};
  }
};

constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }
constexpr float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Perpendicular to both inputs, and swapping them flips the sign. Cross(Up(), Forward()) is
// Right(), the order LookRotation depends on.
constexpr Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Multiplies component by component, unlike Dot, which sums the products.
constexpr Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float Distance(Vec3 a, Vec3 b) { return (a - b).Magnitude(); }
constexpr Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
// t isn't clamped in the Lerp overloads: Lerp(2, 4, 1.5) gives 5. Pass t through Clamp01 to stay
// between the ends.
constexpr float Lerp(float a, float b, float t) { return a + (b - a) * t; }
// NaN fails both comparisons and comes out unchanged.
constexpr float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// w defaults to 0, so translation in a Mat4 has no effect until w is set; MultiplyPoint passes 1
// for this reason.
struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
  constexpr Vec4() = default;
  constexpr Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr bool operator==(const Vec4&) const = default;
};

/// RGBA colour with float channels, 0..1.
struct Color {
  // Defaults to opaque white, which leaves a colour unchanged when multiplied by it.
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  // Arithmetic covers alpha too and doesn't clamp, so adding two opaque colours gives alpha 2.
  // Lerp relies on differences being allowed to go negative.
  constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  constexpr Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
  constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  constexpr bool operator==(const Color&) const = default;
};

constexpr Color Lerp(Color a, Color b, float t) { return a + (b - a) * t; }

/// 8-bit-per-channel colour.
struct Color32 {
  uint8_t r = 255, g = 255, b = 255, a = 255;
  constexpr bool operator==(const Color32&) const = default;
  // Dividing by 255 rather than 256 makes a full byte exactly 1.
  constexpr Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
};

// A rotation held as a vector part (x, y, z) and a scalar w. Rotating, Inverse and Mat4::TRS
// expect unit length; the default is no rotation.
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quat() = default;
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  static constexpr Quat Identity() { return {0, 0, 0, 1}; }
  // Compares components, so q and -q are unequal although they rotate alike.
  constexpr bool operator==(const Quat&) const = default;

  // Half the angle goes in because rotating a vector applies the quaternion twice. 90 degrees
  // about Y gives (0, 0.7071, 0, 0.7071). The axis may have any length except zero, which would
  // leave w alone.
  static Quat AngleAxis(float degrees, Vec3 axis) {
    Vec3 n = axis.Normalized();
    float h = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
  }
  /// Rotation by Z, then X, then Y degrees (the usual Euler order for Y-up scenes).
  static Quat Euler(Vec3 degrees) {
    // The rightmost factor acts first. EulerAngles() is derived from this exact product, so the
    // two must change together.
    return AngleAxis(degrees.y, {0, 1, 0}) * AngleAxis(degrees.x, {1, 0, 0}) *
           AngleAxis(degrees.z, {0, 0, 1});
  }
  // `forward` may have any non-zero length; `up` is a hint that settles the roll and needn't be
  // perpendicular to it.
  static Quat LookRotation(Vec3 forward, Vec3 up = {0, 1, 0});

  // (a * b) * v equals a * (b * v), and the order matters. Long chains of products drift from unit
  // length through rounding; Normalized() restores it.
  constexpr Quat operator*(Quat q) const {
    return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
            w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
  }
  // Shorter form of q * v * q^-1, valid for unit length. A quarter turn about Y applied to (0,0,1)
  // gives t = (1.414,0,0); t * w adds (1,0,0) and the last cross product (0,0,-1), leaving
  // (1,0,0).
  constexpr Vec3 operator*(Vec3 v) const {
    Vec3 u{x, y, z};
    Vec3 t = Cross(u, v) * 2.0f;
    return v + t * w + Cross(u, t);
  }
  // Negating the vector part inverts a unit quaternion; for other lengths a division by the
  // squared length would be needed.
  constexpr Quat Inverse() const { return {-x, -y, -z, w}; }
  // Falls back to identity, since a zero quaternion is not a rotation.
  Quat Normalized() const {
    float m = std::sqrt(x * x + y * y + z * z + w * w);
    return m > 1e-12f ? Quat{x / m, y / m, z / m, w / m} : Identity();
  }
  /// Euler angles in degrees, each in [0, 360), inverse of Euler().
  Vec3 EulerAngles() const;
};

Quat Slerp(Quat a, Quat b, float t);
// For unit inputs this is the cosine of half the angle between the rotations, up to sign; a value
// near 1 or -1 means nearly the same orientation.
inline float QuatDot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

struct Mat4 {
  // Starts as identity, which Perspective, Ortho and Inverse rely on: they write some cells, or
  // none, and leave the rest.
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  static Mat4 Identity() { return {}; }
  static Mat4 TRS(Vec3 t, Quat r, Vec3 s);
  static Mat4 Perspective(float fovYDegrees, float aspect, float nearZ, float farZ);
  static Mat4 Ortho(float left, float right, float bottom, float top, float nearZ, float farZ);
  Mat4 operator*(const Mat4& o) const;
  Vec3 MultiplyPoint(Vec3 p) const;
  Vec3 MultiplyVector(Vec3 v) const;
  Vec4 operator*(Vec4 v) const;
  Mat4 Inverse() const;
  // Points into this matrix, so it must not outlive it. The 16 floats run column by column, with
  // TRS translation at 12 to 14.
  const float* Data() const { return &m[0][0]; }
};

}  // namespace zarn
