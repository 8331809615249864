// piece_builder: makes the level content from the layout sources in tools/pieces/sources: the bit
// templates with their meshes and materials (LevelBits/), the level piece templates
// (LevelPieces/<Difficulty>/), the digit pieces (LevelNoPieces/) and BonusIntroPiece.
//
//   piece_builder SOURCES_DIR RESOURCES_DIR          write what changed, remove stale files
//   piece_builder --check SOURCES_DIR RESOURCES_DIR  compare only; exit 1 on any difference
//
// The output is a pure function of the sources (sorted inputs, fixed rounding, no clock, no
// randomness), so --check is the test that the committed content is what the sources make. The
// source format is documented in tools/pieces/README.md. Bad sources are reported with the file and
// piece they come from, and nothing is written.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kGap = 0.02;            // default horizontal gap between neighbouring bits
constexpr double kMinGap = 0.01;         // below this, neighbours start touching under physics jitter
constexpr double kStackGap = 0.001;      // default vertical gap: stacked bits settle without a visible drop
constexpr double kTrackHalfWidth = 0.47; // bits must lie inside the side walls
constexpr int kBitLayer = 9;
const char* const kDifficulties[] = {"Easy", "Medium", "Hard", "Extra", "Bonus"};

struct BuildError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// ---- Small math --------------------------------------------------------------------------------

struct V3 {
  double x = 0, y = 0, z = 0;
};
V3 Mul(V3 a, V3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

struct Q {
  double x = 0, y = 0, z = 0, w = 1;
};
Q Mul(Q a, Q b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
Q AngleAxis(double degrees, V3 axis) {
  double h = degrees * kPi / 360.0, s = std::sin(h);
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(h)};
}
// Same order as the engine's Quat::Euler: Z, then X, then Y.
Q Euler(V3 d) { return Mul(Mul(AngleAxis(d.y, {0, 1, 0}), AngleAxis(d.x, {1, 0, 0})), AngleAxis(d.z, {0, 0, 1})); }
// Half extents of the world-aligned box around a box of half extents h rotated by q.
V3 RotatedHalfExtents(Q q, V3 h) {
  double xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z, xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z,
         wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  double m[3][3] = {{1 - 2 * (yy + zz), 2 * (xy - wz), 2 * (xz + wy)},
                    {2 * (xy + wz), 1 - 2 * (xx + zz), 2 * (yz - wx)},
                    {2 * (xz - wy), 2 * (yz + wx), 1 - 2 * (xx + yy)}};
  double in[3] = {h.x, h.y, h.z}, out[3];
  for (int r = 0; r < 3; ++r) out[r] = std::fabs(m[r][0]) * in[0] + std::fabs(m[r][1]) * in[1] + std::fabs(m[r][2]) * in[2];
  return {out[0], out[1], out[2]};
}

// Fixed rounding keeps the files stable across compilers and readable in review.
Json Num(double v, double unit = 1e-4) {
  double r = std::round(v / unit) * unit;
  if (r == 0) r = 0;  // no "-0"
  double whole = std::round(r);
  if (std::fabs(r - whole) < unit * 1e-3 && std::fabs(whole) < 1e9) return static_cast<int64_t>(whole);
  // Printing through a decimal string gives the shortest form of the rounded value.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6f", r);
  return std::stod(buf);
}
Json Arr(V3 v) { return Json::array({Num(v.x), Num(v.y), Num(v.z)}); }
Json Arr(Q q) { return Json::array({Num(q.x, 1e-6), Num(q.y, 1e-6), Num(q.z, 1e-6), Num(q.w, 1e-6)}); }

// ---- Reading sources with strict keys -----------------------------------------------------------

// Reads one source object; every member must be read, so a misspelt key is an error, not a default.
class Fields {
 public:
  Fields(const Json& j, std::string where) : _j(j), _where(std::move(where)) {
    if (!j.is_object()) Fail("expected an object");
  }
  [[noreturn]] void Fail(const std::string& why) const { throw BuildError(_where + ": " + why); }
  bool Has(const char* key) const { return _j.contains(key); }
  const Json& Raw(const char* key) {
    _used.insert(key);
    return _j.at(key);
  }
  double Number(const char* key, double def) {
    if (!Has(key)) return def;
    const Json& v = Raw(key);
    if (!v.is_number()) Fail(std::string(key) + ": expected a number");
    return v.get<double>();
  }
  int Int(const char* key, int def) {
    if (!Has(key)) return def;
    const Json& v = Raw(key);
    if (!v.is_number_integer()) Fail(std::string(key) + ": expected an integer");
    return v.get<int>();
  }
  bool Bool(const char* key, bool def) {
    if (!Has(key)) return def;
    const Json& v = Raw(key);
    if (!v.is_boolean()) Fail(std::string(key) + ": expected true or false");
    return v.get<bool>();
  }
  std::string String(const char* key, const std::string& def) {
    if (!Has(key)) return def;
    const Json& v = Raw(key);
    if (!v.is_string()) Fail(std::string(key) + ": expected a string");
    return v.get<std::string>();
  }
  std::string RequiredString(const char* key) {
    if (!Has(key)) Fail(std::string("missing \"") + key + "\"");
    return String(key, "");
  }
  std::vector<double> Numbers(const char* key, size_t n, std::vector<double> def) {
    if (!Has(key)) return def;
    const Json& v = Raw(key);
    if (!v.is_array() || v.size() != n || !std::all_of(v.begin(), v.end(), [](const Json& e) { return e.is_number(); }))
      Fail(std::string(key) + ": expected an array of " + std::to_string(n) + " numbers");
    std::vector<double> out;
    for (const Json& e : v) out.push_back(e.get<double>());
    return out;
  }
  V3 Vec(const char* key, V3 def) {
    auto n = Numbers(key, 3, {def.x, def.y, def.z});
    return {n[0], n[1], n[2]};
  }
  void Done() const {
    for (auto it = _j.begin(); it != _j.end(); ++it)
      if (!_used.contains(it.key())) Fail("unknown key \"" + it.key() + "\"");
  }
  const std::string& Where() const { return _where; }

 private:
  const Json& _j;
  std::string _where;
  std::set<std::string> _used;
};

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

struct Sources {
  std::vector<MaterialDef> materials;
  std::vector<BitDef> bits;  // index = the bit index layouts and swaps use
  std::vector<std::pair<std::string, Json>> pieces;  // (file, piece source) in file order
};

const BitDef& ResolveBit(const Sources& s, const Json& ref, Fields& f) {
  if (ref.is_number_integer()) {
    int i = ref.get<int>();
    if (i < 0 || i >= static_cast<int>(s.bits.size())) f.Fail("bit index " + std::to_string(i) + " is out of range");
    return s.bits[i];
  }
  if (ref.is_string()) {
    for (const BitDef& b : s.bits)
      if (b.name == ref.get<std::string>()) return b;
    f.Fail("no bit named \"" + ref.get<std::string>() + "\"");
  }
  f.Fail("a bit is an index into the bit list or a bit name");
}

// ---- Pieces -------------------------------------------------------------------------------------

struct Blueprint {
  std::string kind;
  V3 pos;
  Q rot;
  V3 scale{1, 1, 1};
  std::string parent;
  std::string mat;
  V3 half;       // world-aligned half extents, for the spacing checks
  V3 localHalf;  // half extents in the bit's own axes
};

// Gap between two bits seen from above: the largest gap along the edge normals of either footprint
// (a separating axis). Bits turned about other axes than Y fall back to their world-aligned boxes.
double FootprintGap(const Blueprint& a, const Blueprint& b) {
  auto yawOnly = [](const Q& q) { return std::fabs(q.x) < 1e-9 && std::fabs(q.z) < 1e-9; };
  if (!yawOnly(a.rot) || !yawOnly(b.rot)) {
    return std::max(std::fabs(a.pos.x - b.pos.x) - a.half.x - b.half.x, std::fabs(a.pos.z - b.pos.z) - a.half.z - b.half.z);
  }
  struct Box {
    double cx, cz, ux, uz, hx, hz;  // centre, local X axis (the Z axis is its perpendicular), half extents
  };
  auto box = [](const Blueprint& p) {
    double yaw = 2 * std::atan2(p.rot.y, p.rot.w);
    return Box{p.pos.x, p.pos.z, std::cos(yaw), -std::sin(yaw), p.localHalf.x, p.localHalf.z};
  };
  Box A = box(a), B = box(b);
  auto radius = [](const Box& k, double ax, double az) {
    return k.hx * std::fabs(k.ux * ax + k.uz * az) + k.hz * std::fabs(-k.uz * ax + k.ux * az);
  };
  double best = -1e9;
  for (const Box* k : {&A, &B}) {
    double axes[2][2] = {{k->ux, k->uz}, {-k->uz, k->ux}};
    for (auto& ax : axes) {
      double d = std::fabs((B.cx - A.cx) * ax[0] + (B.cz - A.cz) * ax[1]);
      best = std::max(best, d - radius(A, ax[0], ax[1]) - radius(B, ax[0], ax[1]));
    }
  }
  return best;
}

struct Piece {
  std::string name, folder, source;
  double length = 2;
  bool isTrigger = false;
  double triggerDistance = 0;
  std::vector<Blueprint> blueprints;
};

Blueprint MakeBit(const BitDef& bit, V3 pos, Q rot, V3 scale, const std::string& mat) {
  Blueprint b{bit.name, pos, rot, scale, "", mat, {}, {}};
  b.localHalf = Mul(bit.size, {scale.x / 2, scale.y / 2, scale.z / 2});
  b.half = RotatedHalfExtents(rot, b.localHalf);
  return b;
}

std::string LayoutMat(Fields& f, const BitDef& bit) { return f.String("MatName", bit.matName); }

// Box grid: Dimensions bits along X, Y (layers), Z, centre-to-centre Offsets apart, centred on Center.
void CubeLayout(const Sources& s, Fields& f, std::vector<Blueprint>& out) {
  const BitDef& bit = ResolveBit(s, f.Raw("Bit"), f);
  V3 scales = f.Vec("Scales", {1, 1, 1});
  V3 size = Mul(bit.size, scales);
  std::vector<std::string> mask;
  std::map<char, const BitDef*> legend{{'#', &bit}};
  int nx = 1, ny = 1, nz = 1;
  if (f.Has("Mask")) {
    if (f.Has("Dimensions")) f.Fail("a Mask sets the X and Z counts: use Layers, not Dimensions");
    for (const Json& row : f.Raw("Mask")) {
      if (!row.is_string()) f.Fail("Mask: rows are strings");
      mask.push_back(row.get<std::string>());
      nx = std::max(nx, static_cast<int>(mask.back().size()));
    }
    if (mask.empty()) f.Fail("Mask: no rows");
    nz = static_cast<int>(mask.size());
    ny = f.Int("Layers", 1);
    if (f.Has("Legend")) {
      const Json& l = f.Raw("Legend");
      if (!l.is_object()) f.Fail("Legend: expected an object of one-character keys");
      for (auto it = l.begin(); it != l.end(); ++it) {
        if (it.key().size() != 1 || it.key() == "." || it.key() == " ") f.Fail("Legend: keys are single characters other than '.' and ' '");
        legend[it.key()[0]] = &ResolveBit(s, it.value(), f);
      }
    }
  } else {
    auto d = f.Numbers("Dimensions", 3, {1, 1, 1});
    nx = static_cast<int>(d[0]), ny = static_cast<int>(d[1]), nz = static_cast<int>(d[2]);
    if (nx != d[0] || ny != d[1] || nz != d[2]) f.Fail("Dimensions: expected whole numbers");
  }
  if (nx < 1 || ny < 1 || nz < 1) f.Fail("counts must be at least 1");
  bool explicitSpacing = f.Has("Offsets");
  V3 spacing = f.Vec("Offsets", {size.x + kGap, size.y + kStackGap, size.z + kGap});
  V3 center = f.Vec("Center", {0, 0, 0});
  double yaw = f.Number("Yaw", 0);
  Q bitRot = Euler(f.Vec("Rot", {0, 0, 0}));
  std::string mat = LayoutMat(f, bit);
  Q yawRot = AngleAxis(yaw, {0, 1, 0});
  double c = std::cos(yaw * kPi / 180), sn = std::sin(yaw * kPi / 180);
  // Layer by layer from the ground up, each row from the near end, left to right: the order swaps
  // count in, so "every second" makes a checkerboard on an odd-width grid.
  for (int iy = 0; iy < ny; ++iy) {
    for (int iz = 0; iz < nz; ++iz) {
      for (int ix = 0; ix < nx; ++ix) {
        const BitDef* kind = &bit;
        if (!mask.empty()) {
          // Rows run from the far end (+Z, the top of the screen) to the near end.
          const std::string& row = mask[nz - 1 - iz];
          char ch = ix < static_cast<int>(row.size()) ? row[ix] : '.';
          if (ch == '.' || ch == ' ') continue;
          auto it = legend.find(ch);
          if (it == legend.end()) f.Fail(std::string("Mask: no Legend entry for '") + ch + "'");
          kind = it->second;
        }
        double lx = (ix - (nx - 1) / 2.0) * spacing.x, lz = (iz - (nz - 1) / 2.0) * spacing.z;
        double x = center.x + lx * c + lz * sn, z = center.z - lx * sn + lz * c;
        V3 kindSize = Mul(kind->size, scales);
        double stackY = explicitSpacing ? spacing.y : kindSize.y + kStackGap;
        double y = center.y + kindSize.y / 2 + iy * stackY;
        out.push_back(MakeBit(*kind, {x, y, z}, Mul(yawRot, bitRot), scales, kind == &bit ? mat : kind->matName));
      }
    }
  }
}

// Circle or arc (a spiral when RadiusEnd differs): Count bits from StartAngle over Angle degrees
// around Offsets; angle 0 points along +Z, 90 along +X.
void CircleLayout(const Sources& s, Fields& f, std::vector<Blueprint>& out) {
  const BitDef& bit = ResolveBit(s, f.Raw("Bit"), f);
  V3 scales = f.Vec("Scales", {1, 1, 1});
  V3 size = Mul(bit.size, scales);
  double radius = f.Number("Radius", 0.2);
  double radiusEnd = f.Number("RadiusEnd", radius);
  double angle = f.Number("Angle", 360);
  double start = f.Number("StartAngle", 0);
  bool rotate = f.Bool("RotateBits", false);
  V3 center = f.Vec("Offsets", {0, 0, 0});
  int layers = f.Int("Layers", 1);
  double stackY = f.Number("LayerOffset", size.y + kStackGap);
  Q bitRot = Euler(f.Vec("Rot", {0, 0, 0}));
  std::string mat = LayoutMat(f, bit);
  if (radius < 0 || radiusEnd < 0) f.Fail("radii must not be negative");
  bool closed = radiusEnd == radius && std::fmod(std::fabs(angle), 360.0) == 0 && angle != 0;
  double arc = std::fabs(angle) * kPi / 180 * (radius + radiusEnd) / 2;
  // Bits that do not turn with the circle need room for their diagonal.
  double pitch = std::max(size.x, size.z) * (rotate ? 1.0 : std::sqrt(2.0)) + kGap;
  bool spiral = radiusEnd != radius;
  // (angle, radius) of each bit. A spiral without a Count walks out at an even pitch along the curve,
  // since even angle steps would crowd the inner turns.
  std::vector<std::pair<double, double>> places;
  if (spiral && !f.Has("Count")) {
    if (angle <= 0) f.Fail("a spiral turns by a positive Angle");
    double theta = 0;
    while (theta <= angle + 1e-9) {
      double r = radius + (radiusEnd - radius) * theta / angle;
      places.emplace_back(start + theta, r);
      theta += pitch / std::max(r, pitch) * 180 / kPi;
    }
  } else {
    int count = f.Int("Count", closed ? static_cast<int>(arc / pitch) : static_cast<int>(arc / pitch) + 1);
    if (count < 1) f.Fail("Count must be at least 1");
    double step = closed ? angle / count : (count > 1 ? angle / (count - 1) : 0);
    for (int i = 0; i < count; ++i) {
      double t = count > 1 && !closed ? static_cast<double>(i) / (count - 1) : 0;
      places.emplace_back(start + i * step, radius + (radiusEnd - radius) * t);
    }
  }
  if (layers < 1) f.Fail("Layers must be at least 1");
  for (int iy = 0; iy < layers; ++iy) {
    for (auto [theta, r] : places) {
      double x = center.x + r * std::sin(theta * kPi / 180), z = center.z + r * std::cos(theta * kPi / 180);
      Q rot = rotate ? Mul(AngleAxis(theta, {0, 1, 0}), bitRot) : bitRot;
      out.push_back(MakeBit(bit, {x, center.y + size.y / 2 + iy * stackY, z}, rot, scales, mat));
    }
  }
}

// Kind swap: among the bits of kind Find, in layout order, every Every-th from Start becomes Replace.
void Swap(const Sources& s, Fields& f, std::vector<Blueprint>& bits) {
  const BitDef& find = ResolveBit(s, f.Raw("Find"), f);
  const BitDef& replace = f.Has("Replace") ? ResolveBit(s, f.Raw("Replace"), f) : find;
  int every = f.Int("Every", 1), start = f.Int("Start", 0);
  bool recolour = f.Has("MatName");
  std::string mat = f.String("MatName", replace.matName);
  if (every < 1 || start < 0) f.Fail("Every must be at least 1 and Start not negative");
  int seen = 0;
  for (Blueprint& b : bits) {
    if (b.kind != find.name) continue;
    int i = seen++;
    if (i < start || (i - start) % every != 0) continue;
    // The bit keeps its place and resting height; only its kind (and so its size) changes.
    V3 oldHalf = Mul(find.size, {b.scale.x / 2, b.scale.y / 2, b.scale.z / 2});
    V3 newHalf = Mul(replace.size, {b.scale.x / 2, b.scale.y / 2, b.scale.z / 2});
    b.pos.y += newHalf.y - oldHalf.y;
    b.kind = replace.name;
    b.localHalf = newHalf;
    b.half = RotatedHalfExtents(b.rot, newHalf);
    if (recolour || &replace != &find) b.mat = mat;
  }
}

// Any two bits closer than kMinGap side by side would start out pressed together.
void CheckSpacing(const Piece& p, bool onTrack) {
  const auto& bs = p.blueprints;
  for (size_t i = 0; i < bs.size(); ++i) {
    const Blueprint& a = bs[i];
    if (a.pos.y - a.half.y < -1e-6) throw BuildError(p.source + ": piece '" + p.name + "': bit " + std::to_string(i) + " is below the ground");
    if (onTrack) {
      if (std::fabs(a.pos.x) + a.half.x > kTrackHalfWidth + 1e-6)
        throw BuildError(p.source + ": piece '" + p.name + "': bit " + std::to_string(i) + " (" + a.kind + " at x=" +
                         std::to_string(a.pos.x) + ") lies outside the track");
      if (std::fabs(a.pos.z) + a.half.z > p.length / 2 + 1e-6)
        throw BuildError(p.source + ": piece '" + p.name + "': bit " + std::to_string(i) + " (" + a.kind + " at z=" +
                         std::to_string(a.pos.z) + ") lies outside the piece's length");
    }
    // Bits start asleep: one that does not rest on the ground or on another bit would hang in the air.
    double bottom = a.pos.y - a.half.y;
    bool supported = bottom < 0.005;
    for (size_t j = 0; j < bs.size() && !supported; ++j) {
      const Blueprint& b = bs[j];
      double top = b.pos.y + b.half.y;
      supported = j != i && top <= bottom + 1e-6 && top >= bottom - 0.005 && FootprintGap(a, b) < -0.01;
    }
    if (!supported)
      throw BuildError(p.source + ": piece '" + p.name + "': bit " + std::to_string(i) + " (" + a.kind + ") rests on nothing");
    for (size_t j = i + 1; j < bs.size(); ++j) {
      const Blueprint& b = bs[j];
      bool stackedApart = std::fabs(a.pos.y - b.pos.y) >= a.half.y + b.half.y - 1e-4;
      if (stackedApart) continue;
      double gap = FootprintGap(a, b);
      if (gap < kMinGap - 1e-6) {
        char buf[160];
        std::snprintf(buf, sizeof buf, ": bits %zu and %zu are %.4f apart (at least %.2f): (%.3f, %.3f) and (%.3f, %.3f)", i, j,
                      gap, kMinGap, a.pos.x, a.pos.z, b.pos.x, b.pos.z);
        throw BuildError(p.source + ": piece '" + p.name + "'" + buf);
      }
    }
  }
}

Piece ReadPiece(const Sources& s, const std::string& file, const Json& j, size_t index) {
  std::string name = j.is_object() && j.contains("Name") && j["Name"].is_string() ? j["Name"].get<std::string>() : "";
  Fields f(j, file + (name.empty() ? ": piece " + std::to_string(index) : ": piece '" + name + "'"));
  Piece p;
  p.name = f.RequiredString("Name");
  p.source = file;
  if (f.Has("Difficulty") == f.Has("Folder")) f.Fail("give either Difficulty or Folder");
  if (f.Has("Difficulty")) {
    std::string d = f.String("Difficulty", "");
    if (std::find(std::begin(kDifficulties), std::end(kDifficulties), d) == std::end(kDifficulties))
      f.Fail("Difficulty: one of Easy, Medium, Hard, Extra, Bonus");
    p.folder = "LevelPieces/" + d;
  } else {
    p.folder = f.String("Folder", "");
  }
  p.length = f.Number("Length", 2);
  p.isTrigger = f.Bool("IsTrigger", false);
  p.triggerDistance = f.Number("TriggerDistance", 0);
  if (p.length <= 0) f.Fail("Length must be positive");
  if (f.Has("Difficulty") && (p.length < 1.5 || p.length > 4)) f.Fail("a level piece is 1.5 to 4 units long");
  if (!f.Has("Layouts")) f.Fail("missing \"Layouts\"");
  const Json& layouts = f.Raw("Layouts");
  if (!layouts.is_array()) f.Fail("Layouts: expected an array");
  for (size_t i = 0; i < layouts.size(); ++i) {
    Fields lf(layouts[i], file + ": piece '" + p.name + "': layout " + std::to_string(i));
    std::string type = lf.RequiredString("Type");
    if (type == "Cube") CubeLayout(s, lf, p.blueprints);
    else if (type == "Circle") CircleLayout(s, lf, p.blueprints);
    else lf.Fail("Type: Cube or Circle");
    lf.Done();
  }
  if (f.Has("Swaps")) {
    const Json& swaps = f.Raw("Swaps");
    if (!swaps.is_array()) f.Fail("Swaps: expected an array");
    for (size_t i = 0; i < swaps.size(); ++i) {
      Fields sf(swaps[i], file + ": piece '" + p.name + "': swap " + std::to_string(i));
      Swap(s, sf, p.blueprints);
      sf.Done();
    }
  }
  f.Done();
  if (p.blueprints.empty()) throw BuildError(file + ": piece '" + p.name + "' has no bits");
  CheckSpacing(p, p.folder.starts_with("LevelPieces/") || p.folder.empty());
  return p;
}

// ---- Output documents ---------------------------------------------------------------------------

Json PieceTemplate(const Sources& s, const Piece& p) {
  int gems = 0;
  Json bps = Json::array();
  for (const Blueprint& b : p.blueprints) {
    for (const BitDef& d : s.bits)
      if (d.name == b.kind && d.gemValue > 0) ++gems;
    Json e;
    e["Kind"] = b.kind;
    e["Pos"] = Arr(b.pos);
    e["Rot"] = Arr(b.rot);
    e["Scale"] = Arr(b.scale);
    e["ParentName"] = b.parent;
    e["MatName"] = b.mat;
    bps.push_back(std::move(e));
  }
  Json lp;
  lp["type"] = "LevelPiece";
  lp["Length"] = Num(p.length);
  lp["IsTrigger"] = p.isTrigger;
  lp["TriggerDistance"] = Num(p.triggerDistance);
  lp["GemCount"] = gems;
  lp["Blueprints"] = std::move(bps);
  Json root;
  root["name"] = p.name;
  root["components"] = Json::array({std::move(lp)});
  return root;
}

struct MeshData {
  std::vector<double> positions, normals;
  std::vector<int> indices;
  void Vertex(V3 p, V3 n) {
    positions.insert(positions.end(), {p.x, p.y, p.z});
    normals.insert(normals.end(), {n.x, n.y, n.z});
  }
  int Count() const { return static_cast<int>(positions.size() / 3); }
  Json ToJson() const {
    Json j;
    Json p = Json::array(), n = Json::array(), i = Json::array();
    for (double v : positions) p.push_back(Num(v, 1e-5));
    for (double v : normals) n.push_back(Num(v, 1e-4));
    for (int v : indices) i.push_back(v);
    j["Positions"] = std::move(p);
    j["Normals"] = std::move(n);
    j["Indices"] = std::move(i);
    return j;
  }
};

V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 Normalized(V3 v) {
  double m = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / m, v.y / m, v.z / m};
}

// Triangles are wound as the engine's built-in meshes are: (b - a) x (c - a) points out of the mesh.
// A flat-shaded triangle of a convex mesh centred on the origin.
void Facet(MeshData& m, V3 a, V3 b, V3 c) {
  V3 n = Normalized(Cross({b.x - a.x, b.y - a.y, b.z - a.z}, {c.x - a.x, c.y - a.y, c.z - a.z}));
  V3 mid{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
  if (n.x * mid.x + n.y * mid.y + n.z * mid.z < 0) {
    std::swap(b, c);
    n = {-n.x, -n.y, -n.z};
  }
  int i = m.Count();
  m.Vertex(a, n), m.Vertex(b, n), m.Vertex(c, n);
  m.indices.insert(m.indices.end(), {i, i + 1, i + 2});
}

MeshData BoxMesh(V3 size) {
  MeshData m;
  V3 h{size.x / 2, size.y / 2, size.z / 2};
  auto corner = [&](int i) { return V3{i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z}; };
  const int faces[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
  for (auto& f : faces) {
    Facet(m, corner(f[0]), corner(f[1]), corner(f[2]));
    Facet(m, corner(f[0]), corner(f[2]), corner(f[3]));
  }
  return m;
}

void SmoothTri(MeshData& m, int a, int b, int c) {
  auto at = [&](int i) { return V3{m.positions[3 * i], m.positions[3 * i + 1], m.positions[3 * i + 2]}; };
  V3 pa = at(a), pb = at(b), pc = at(c);
  V3 face = Cross({pb.x - pa.x, pb.y - pa.y, pb.z - pa.z}, {pc.x - pa.x, pc.y - pa.y, pc.z - pa.z});
  if (face.x * face.x + face.y * face.y + face.z * face.z < 1e-20) return;  // degenerate at the poles
  V3 n{m.normals[3 * a] + m.normals[3 * b] + m.normals[3 * c], m.normals[3 * a + 1] + m.normals[3 * b + 1] + m.normals[3 * c + 1],
       m.normals[3 * a + 2] + m.normals[3 * b + 2] + m.normals[3 * c + 2]};
  if (face.x * n.x + face.y * n.y + face.z * n.z < 0) std::swap(b, c);
  m.indices.insert(m.indices.end(), {a, b, c});
}

MeshData SphereMesh(double radius, int rings = 8, int slices = 12) {
  MeshData m;
  for (int r = 0; r <= rings; ++r) {
    double phi = kPi * r / rings;
    for (int s = 0; s <= slices; ++s) {
      double th = 2 * kPi * s / slices;
      V3 n{std::sin(phi) * std::sin(th), std::cos(phi), std::sin(phi) * std::cos(th)};
      m.Vertex({n.x * radius, n.y * radius, n.z * radius}, n);
    }
  }
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < slices; ++s) {
      int a = r * (slices + 1) + s, b = a + slices + 1;
      if (r > 0) SmoothTri(m, a, a + 1, b);
      if (r < rings - 1) SmoothTri(m, a + 1, b + 1, b);
    }
  }
  return m;
}

// A cut gem: a six-sided crown above a deeper pavilion, flat-shaded so its facets catch the light.
MeshData GemMesh(V3 size) {
  MeshData m;
  double rx = size.x / 2, rz = size.z / 2, top = size.y / 2, bottom = -size.y / 2, girdle = size.y * 0.12;
  double tableR = 0.55;
  std::vector<V3> rim, table;
  for (int i = 0; i < 6; ++i) {
    double a = kPi / 3 * i;
    rim.push_back({rx * std::sin(a), girdle, rz * std::cos(a)});
    table.push_back({rx * tableR * std::sin(a), top, rz * tableR * std::cos(a)});
  }
  V3 tip{0, bottom, 0}, tableCentre{0, top, 0};
  for (int i = 0; i < 6; ++i) {
    int k = (i + 1) % 6;
    Facet(m, rim[i], rim[k], tip);
    Facet(m, rim[i], rim[k], table[k]);
    Facet(m, rim[i], table[k], table[i]);
    Facet(m, tableCentre, table[i], table[k]);
  }
  return m;
}

Json BitTemplate(const BitDef& b) {
  Json renderer;
  renderer["type"] = "MeshRenderer";
  renderer["Mesh"] = "LevelBits/Meshes/" + b.name;
  renderer["Materials"] = Json::array({"LevelBits/Materials/" + b.material});
  Json body;
  body["type"] = "Rigidbody";
  body["mass"] = Num(b.mass);
  // Bullet's damping 0.05 / 0.3 per second as the engine's exponential drag.
  body["drag"] = Num(-std::log(0.95));
  body["angularDrag"] = Num(b.shape == "Sphere" ? 2.0 : -std::log(0.7));
  body["startAsleep"] = b.startAsleep;
  Json collider;
  if (b.shape == "Sphere") {
    collider["type"] = "SphereCollider";
    collider["radius"] = Num(b.size.x / 2);
  } else {
    collider["type"] = "BoxCollider";
    // A gem's collider is its girdle box: it stands on its tip's height without rolling.
    collider["size"] = Arr(b.shape == "Gem" ? V3{b.size.x * 0.8, b.size.y, b.size.z * 0.8} : b.size);
  }
  collider["friction"] = Num(b.friction);
  Json root;
  root["name"] = b.name;
  root["tag"] = "ZarnObject";
  root["layer"] = kBitLayer;
  Json comps = Json::array({renderer, body, collider});
  if (b.gemValue > 0) {
    Json gem;
    gem["type"] = "GemBit";
    gem["Value"] = b.gemValue;
    comps.push_back(gem);
  }
  for (const Json& c : b.components) comps.push_back(c);
  root["components"] = std::move(comps);
  return root;
}

// Pretty print with short leaves on one line: a blueprint per line, vectors inline.
bool IsLeafy(const Json& j) {
  if (j.is_array()) return std::all_of(j.begin(), j.end(), [](const Json& e) { return e.is_primitive(); });
  if (j.is_object())
    return std::all_of(j.begin(), j.end(), [](const Json& e) { return e.is_primitive() || (e.is_array() && IsLeafy(e)); });
  return true;
}
std::string Inline(const Json& j) {
  if (j.is_primitive()) return j.dump();
  std::string s = j.is_array() ? "[" : "{";
  bool first = true;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (!first) s += ", ";
    first = false;
    if (j.is_object()) s += Json(it.key()).dump() + ": ";
    s += Inline(*it);
  }
  return s + (j.is_array() ? "]" : "}");
}
void Print(const Json& j, int depth, std::string& out) {
  if (j.is_primitive() || j.empty() || (j.is_array() && IsLeafy(j)) || (j.is_object() && IsLeafy(j) && Inline(j).size() < 150 && depth > 0)) {
    out += Inline(j);
    return;
  }
  std::string pad(2 * (depth + 1), ' ');
  out += j.is_array() ? "[\n" : "{\n";
  bool first = true;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (!first) out += ",\n";
    first = false;
    out += pad;
    if (j.is_object()) out += Json(it.key()).dump() + ": ";
    Print(*it, depth + 1, out);
  }
  out += "\n" + std::string(2 * depth, ' ') + (j.is_array() ? "]" : "}");
}
std::string Text(const Json& j) {
  std::string out;
  Print(j, 0, out);
  return out + "\n";
}

// ---- Driver -------------------------------------------------------------------------------------

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw BuildError(p.string() + ": cannot read");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

Sources ReadSources(const fs::path& dir) {
  Sources s;
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
  if (ec || files.empty()) throw BuildError(dir.string() + ": no source files");
  std::sort(files.begin(), files.end());
  // Bits first: pieces name them, whatever file order says.
  std::vector<std::pair<std::string, Json>> docs;
  for (const fs::path& p : files) {
    Json j = Json::parse(ReadFile(p), nullptr, false, true);
    if (j.is_discarded()) throw BuildError(p.filename().string() + ": not valid JSON");
    docs.emplace_back(p.filename().string(), std::move(j));
  }
  for (auto& [file, j] : docs) {
    Fields f(j, file);
    if (f.Has("Materials")) {
      for (const Json& m : f.Raw("Materials")) {
        Fields mf(m, file + ": material");
        MaterialDef d{mf.RequiredString("Name"), mf.Numbers("Color", 4, {1, 1, 1, 1})};
        mf.Done();
        s.materials.push_back(std::move(d));
      }
    }
    if (f.Has("Bits")) {
      for (const Json& b : f.Raw("Bits")) {
        Fields bf(b, file + ": bit");
        BitDef d;
        d.name = bf.RequiredString("Name");
        d.shape = bf.String("Shape", "Box");
        d.size = bf.Vec("Size", {0.07, 0.07, 0.07});
        d.mass = bf.Number("Mass", 0.1);
        d.friction = bf.Number("Friction", 0.8);
        d.material = bf.RequiredString("Material");
        d.matName = bf.String("MatName", "");
        d.gemValue = bf.Int("GemValue", 0);
        d.startAsleep = bf.Bool("StartAsleep", true);
        if (bf.Has("Components")) {
          d.components = bf.Raw("Components");
          if (!d.components.is_array() || !std::all_of(d.components.begin(), d.components.end(), [](const Json& c) {
                return c.is_object() && c.contains("type") && c["type"].is_string();
              }))
            bf.Fail("Components: expected component objects with a \"type\"");
        }
        bf.Done();
        if (d.shape != "Box" && d.shape != "Sphere" && d.shape != "Gem") bf.Fail("Shape: Box, Sphere or Gem");
        if (d.shape == "Sphere" && !(d.size.x == d.size.y && d.size.y == d.size.z)) bf.Fail("a sphere's Size is the same on every axis");
        s.bits.push_back(std::move(d));
      }
    }
    if (f.Has("Pieces")) {
      for (const Json& p : f.Raw("Pieces")) s.pieces.emplace_back(file, p);
    }
    f.Done();
  }
  std::set<std::string> names;
  for (const MaterialDef& m : s.materials)
    if (!names.insert("material " + m.name).second) throw BuildError("material '" + m.name + "' is defined twice");
  for (const BitDef& b : s.bits) {
    if (!names.insert("bit " + b.name).second) throw BuildError("bit '" + b.name + "' is defined twice");
    if (!names.contains("material " + b.material)) throw BuildError("bit '" + b.name + "' uses the unknown material '" + b.material + "'");
  }
  return s;
}

// Every output file, relative to the resource folder, with its text.
std::map<std::string, std::string> Build(const Sources& s) {
  std::map<std::string, std::string> out;
  auto add = [&](const std::string& path, const Json& j) {
    if (!out.emplace(path, Text(j)).second) throw BuildError(path + " is made twice (two pieces with one name?)");
  };
  for (const MaterialDef& m : s.materials) {
    Json j;
    j["Name"] = m.name;
    j["Color"] = Json::array({Num(m.color[0]), Num(m.color[1]), Num(m.color[2]), Num(m.color[3])});
    j["Shader"] = "Lit";
    add("LevelBits/Materials/" + m.name + ".json", j);
  }
  for (const BitDef& b : s.bits) {
    MeshData mesh = b.shape == "Box" ? BoxMesh(b.size) : b.shape == "Sphere" ? SphereMesh(b.size.x / 2) : GemMesh(b.size);
    add("LevelBits/Meshes/" + b.name + ".json", mesh.ToJson());
    add("LevelBits/" + b.name + ".json", BitTemplate(b));
  }
  for (size_t i = 0; i < s.pieces.size(); ++i) {
    Piece p = ReadPiece(s, s.pieces[i].first, s.pieces[i].second, i);
    add((p.folder.empty() ? "" : p.folder + "/") + p.name + ".json", PieceTemplate(s, p));
  }
  return out;
}

// The folders the builder owns: any .json file in them that it did not make is stale.
std::vector<std::string> OwnedFolders() {
  std::vector<std::string> f = {"LevelBits", "LevelBits/Meshes", "LevelBits/Materials", "LevelNoPieces"};
  for (const char* d : kDifficulties) f.push_back(std::string("LevelPieces/") + d);
  return f;
}

int Run(bool check, const fs::path& sources, const fs::path& resources) {
  std::map<std::string, std::string> files = Build(ReadSources(sources));
  std::vector<std::string> stale;
  for (const std::string& folder : OwnedFolders()) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(resources / folder, ec)) {
      std::string rel = folder + "/" + e.path().filename().string();
      if (e.is_regular_file() && e.path().extension() == ".json" && !files.contains(rel)) stale.push_back(rel);
    }
  }
  std::sort(stale.begin(), stale.end());
  int differ = 0, written = 0;
  for (const auto& [rel, text] : files) {
    fs::path path = resources / rel;
    std::string current;
    bool same = false;
    if (fs::exists(path)) {
      current = ReadFile(path);
      same = current == text;
    }
    if (same) continue;
    if (check) {
      std::fprintf(stderr, "piece_builder: %s %s\n", rel.c_str(), current.empty() ? "is missing" : "differs from its sources");
      ++differ;
      continue;
    }
    fs::create_directories(path.parent_path());
    std::ofstream o(path, std::ios::binary | std::ios::trunc);
    o << text;
    if (!o) throw BuildError(path.string() + ": cannot write");
    ++written;
  }
  for (const std::string& rel : stale) {
    if (check) {
      std::fprintf(stderr, "piece_builder: %s is not made from any source\n", rel.c_str());
      ++differ;
    } else {
      fs::remove(resources / rel);
    }
  }
  if (check) {
    if (differ) {
      std::fprintf(stderr, "piece_builder: %d file(s) out of date; run piece_builder %s %s\n", differ, sources.string().c_str(),
                   resources.string().c_str());
      return 1;
    }
    std::printf("piece_builder: %zu files up to date\n", files.size());
    return 0;
  }
  std::printf("piece_builder: %zu files, %d written, %zu removed\n", files.size(), written, stale.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool check = !args.empty() && args[0] == "--check";
  if (check) args.erase(args.begin());
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: piece_builder [--check] SOURCES_DIR RESOURCES_DIR\n");
    return 2;
  }
  try {
    return Run(check, args[0], args[1]);
  } catch (const BuildError& e) {
    std::fprintf(stderr, "piece_builder: %s\n", e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "piece_builder: %s\n", e.what());
  }
  return 1;
}
