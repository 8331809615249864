// Shared parts of the piece builder: the small math it lays bits out with, the fixed rounding of
// every number it writes, and the bit and material records read from the sources.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace pieces {

using Json = nlohmann::ordered_json;

constexpr double kPi = 3.14159265358979323846;
constexpr int kBitLayer = 9;

/// A bad source: the message names the file and the piece.
struct BuildError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// ---- Small math --------------------------------------------------------------------------------

struct V3 {
  double x = 0, y = 0, z = 0;
};
inline V3 Mul(V3 a, V3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

struct Q {
  double x = 0, y = 0, z = 0, w = 1;
};
inline Q Mul(Q a, Q b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
inline Q AngleAxis(double degrees, V3 axis) {
  double h = degrees * kPi / 360.0, s = std::sin(h);
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(h)};
}
// Same order as the engine's Quat::Euler: Z, then X, then Y.
inline Q Euler(V3 d) {
  return Mul(Mul(AngleAxis(d.y, {0, 1, 0}), AngleAxis(d.x, {1, 0, 0})), AngleAxis(d.z, {0, 0, 1}));
}
inline V3 Rotate(Q q, V3 v) {
  // v + 2w (q x v) + 2 q x (q x v)
  V3 t{2 * (q.y * v.z - q.z * v.y), 2 * (q.z * v.x - q.x * v.z), 2 * (q.x * v.y - q.y * v.x)};
  return {v.x + q.w * t.x + q.y * t.z - q.z * t.y, v.y + q.w * t.y + q.z * t.x - q.x * t.z,
          v.z + q.w * t.z + q.x * t.y - q.y * t.x};
}
// Half extents of the world-aligned box around a box of half extents h rotated by q.
inline V3 RotatedHalfExtents(Q q, V3 h) {
  double xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z, xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z,
         wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  double m[3][3] = {{1 - 2 * (yy + zz), 2 * (xy - wz), 2 * (xz + wy)},
                    {2 * (xy + wz), 1 - 2 * (xx + zz), 2 * (yz - wx)},
                    {2 * (xz - wy), 2 * (yz + wx), 1 - 2 * (xx + yy)}};
  double in[3] = {h.x, h.y, h.z}, out[3];
  for (int r = 0; r < 3; ++r)
    out[r] = std::fabs(m[r][0]) * in[0] + std::fabs(m[r][1]) * in[1] + std::fabs(m[r][2]) * in[2];
  return {out[0], out[1], out[2]};
}

// Fixed rounding keeps the files stable across compilers and readable in review.
inline Json Num(double v, double unit = 1e-4) {
  double r = std::round(v / unit) * unit;
  if (r == 0) r = 0;  // no "-0"
  double whole = std::round(r);
  if (std::fabs(r - whole) < unit * 1e-3 && std::fabs(whole) < 1e9) return static_cast<int64_t>(whole);
  // Printing through a decimal string gives the shortest form of the rounded value.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6f", r);
  return std::stod(buf);
}
inline Json Arr(V3 v) { return Json::array({Num(v.x), Num(v.y), Num(v.z)}); }
inline Json Arr(Q q) { return Json::array({Num(q.x, 1e-6), Num(q.y, 1e-6), Num(q.z, 1e-6), Num(q.w, 1e-6)}); }

// ---- Bits ---------------------------------------------------------------------------------------

struct MaterialDef {
  std::string name;
  std::vector<double> color;
};

struct BitDef {
  std::string name;
  std::string shape;  // Box, Sphere, Gem
  V3 size;            // full extents in world units at scale 1
  double mass = 0.1;
  double friction = 0.8;
  std::string material;
  std::string matName;  // the blueprint MatName a piece gives this bit by default
  int gemValue = 0;     // > 0: a gem worth this many
  bool startAsleep = true;
  Json components = Json::array();  // further components, written as given
};

/// The bit's template document: tag, layer, renderer, body, collider, GemBit and extra components.
Json BitTemplate(const BitDef& b);
/// The bit's mesh, made at its size.
Json BitMesh(const BitDef& b);
Json MaterialDocument(const MaterialDef& m);
/// The text of an output file: pretty printed with short leaves (a blueprint, a vector) on one line.
std::string Text(const Json& j);

}  // namespace pieces
