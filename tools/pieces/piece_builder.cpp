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
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "builder_common.h"

namespace fs = std::filesystem;
using namespace pieces;

namespace {

constexpr double kGap = 0.02;             // default horizontal gap between neighbouring bits
constexpr double kMinGap = 0.01;          // below this, neighbours start touching under physics jitter
constexpr double kStackGap = 0.001;       // default vertical gap: stacked bits settle without a visible drop
constexpr double kTrackHalfWidth = 0.47;  // bits must lie inside the side walls
const char* const kDifficulties[] = {"Easy", "Medium", "Hard", "Extra", "Bonus"};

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
    if (!Has(key)) Fail(std::string("missing \"") + key + "\"");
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
    if (!v.is_array() || v.size() != n ||
        !std::all_of(v.begin(), v.end(), [](const Json& e) { return e.is_number(); }))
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

 private:
  const Json& _j;
  std::string _where;
  std::set<std::string> _used;
};

struct Sources {
  std::vector<MaterialDef> materials;
  std::vector<BitDef> bits;                          // index = the bit index layouts and swaps use
  std::vector<std::pair<std::string, Json>> pieces;  // (file, piece source) in file order
};

const BitDef& ResolveBit(const Sources& s, const Json& ref, Fields& f) {
  if (ref.is_number_integer()) {
    int i = ref.get<int>();
    if (i < 0 || i >= static_cast<int>(s.bits.size()))
      f.Fail("bit index " + std::to_string(i) + " is out of range");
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
    return std::max(std::fabs(a.pos.x - b.pos.x) - a.half.x - b.half.x,
                    std::fabs(a.pos.z - b.pos.z) - a.half.z - b.half.z);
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

// A child object of the piece that carries components (animations, a spline, a pushing wall) and
// the bits its layouts make; their blueprints name it as their parent.
struct Group {
  std::string name;
  V3 position;
  Q rotation;  // the group's turn; its layouts are written as before it, about Position
  V3 scale{1, 1, 1};
  int layer = 0;
  Json components = Json::array();
};

struct Piece {
  std::string name, folder, source;
  double length = 2;
  bool isTrigger = false;
  double triggerDistance = 0;
  std::vector<Blueprint> blueprints;
  std::vector<Group> groups;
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
        if (it.key().size() != 1 || it.key() == "." || it.key() == " ")
          f.Fail("Legend: keys are single characters other than '.' and ' '");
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
        out.push_back(
            MakeBit(*kind, {x, y, z}, Mul(yawRot, bitRot), scales, kind == &bit ? mat : kind->matName));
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
// The piece as it starts: the bits of a turned group turned with it about the group's position.
Piece Placed(const Piece& p) {
  Piece placed = p;
  for (Blueprint& b : placed.blueprints) {
    for (const Group& g : p.groups) {
      if (g.name != b.parent) continue;
      const V3 r =
          Rotate(g.rotation, {b.pos.x - g.position.x, b.pos.y - g.position.y, b.pos.z - g.position.z});
      b.pos = {g.position.x + r.x, g.position.y + r.y, g.position.z + r.z};
      b.rot = Mul(g.rotation, b.rot);
      b.half = RotatedHalfExtents(b.rot, b.localHalf);
    }
  }
  return placed;
}

void CheckSpacing(const Piece& p, bool onTrack) {
  const auto& bs = p.blueprints;
  for (size_t i = 0; i < bs.size(); ++i) {
    const Blueprint& a = bs[i];
    if (a.pos.y - a.half.y < -1e-6)
      throw BuildError(p.source + ": piece '" + p.name + "': bit " + std::to_string(i) +
                       " is below the ground");
    if (onTrack) {
      if (std::fabs(a.pos.x) + a.half.x > kTrackHalfWidth + 1e-6)
        throw BuildError(p.source + ": piece '" + p.name + "': bit " + std::to_string(i) + " (" + a.kind +
                         " at x=" + std::to_string(a.pos.x) + ") lies outside the track");
      if (std::fabs(a.pos.z) + a.half.z > p.length / 2 + 1e-6)
        throw BuildError(p.source + ": piece '" + p.name + "': bit " + std::to_string(i) + " (" + a.kind +
                         " at z=" + std::to_string(a.pos.z) + ") lies outside the piece's length");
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
      throw BuildError(p.source + ": piece '" + p.name + "': bit " + std::to_string(i) + " (" + a.kind +
                       ") rests on nothing");
    for (size_t j = i + 1; j < bs.size(); ++j) {
      const Blueprint& b = bs[j];
      bool stackedApart = std::fabs(a.pos.y - b.pos.y) >= a.half.y + b.half.y - 1e-4;
      if (stackedApart) continue;
      double gap = FootprintGap(a, b);
      if (gap < kMinGap - 1e-6) {
        char buf[160];
        std::snprintf(buf, sizeof buf,
                      ": bits %zu and %zu are %.4f apart (at least %.2f): (%.3f, %.3f) and (%.3f, %.3f)", i,
                      j, gap, kMinGap, a.pos.x, a.pos.z, b.pos.x, b.pos.z);
        throw BuildError(p.source + ": piece '" + p.name + "'" + buf);
      }
    }
  }
}

// Side fields: a grid of one bit kind, Layers high, over the bands X in +-[from, to], rows Offsets
// apart along the piece (or Z), skipping every cell that would come within FillClearance of a bit laid out
// before (moving parts as they start; a fill's Z range keeps it out of their sweep).
constexpr double kFillClearance = 0.03;

void FillLayout(const Sources& s, Fields& f, const Piece& p, std::vector<Blueprint>& out) {
  const BitDef& bit = ResolveBit(s, f.Raw("Bit"), f);
  const auto band = f.Numbers("X", 2, {0.2, kTrackHalfWidth});
  const auto zs = f.Numbers("Z", 2, {-p.length / 2, p.length / 2});
  const auto pitch = f.Numbers("Offsets", 2, {bit.size.x + kGap, bit.size.z + kGap});
  const int layers = f.Int("Layers", 1);
  const std::string mat = LayoutMat(f, bit);
  if (layers < 1) f.Fail("Layers: at least 1");
  if (band[0] < 0 || band[1] <= band[0] || zs[1] <= zs[0] || pitch[0] <= 0 || pitch[1] <= 0)
    f.Fail("X and Z: increasing ranges, |X| from 0; Offsets positive");
  const double hx = bit.size.x / 2;
  const int nx = static_cast<int>(std::floor((band[1] - band[0] - bit.size.x) / pitch[0] + 1e-9)) + 1;
  const int nz = static_cast<int>(std::floor((zs[1] - zs[0] - bit.size.z) / pitch[1] + 1e-9)) + 1;
  if (nx < 1 || nz < 1) f.Fail("X and Z: the band holds no bit");
  // Centred in the Z range; columns from the band's inner edge.
  const double z0 = (zs[0] + zs[1]) / 2 - (nz - 1) * pitch[1] / 2;
  const Piece placed = Placed(p);
  const size_t before = out.size();
  for (int iz = 0; iz < nz; ++iz) {
    for (int side : {-1, 1}) {
      for (int ix = 0; ix < nx; ++ix) {
        const double x = side * (band[0] + hx + ix * pitch[0]), z = z0 + iz * pitch[1];
        Blueprint b = MakeBit(bit, {x, bit.size.y / 2, z}, Q{0, 0, 0, 1}, {1, 1, 1}, mat);
        bool clear = true;
        for (const Blueprint& other : placed.blueprints)
          clear = clear && FootprintGap(b, other) >= kFillClearance;
        for (size_t i = before; i < out.size() && clear; ++i)
          clear = out[i].pos.y > bit.size.y || FootprintGap(b, out[i]) >= kMinGap;
        if (!clear) continue;
        for (int iy = 0; iy < layers; ++iy) {
          out.push_back(b);
          out.back().pos.y += iy * (bit.size.y + kStackGap);
        }
      }
    }
  }
}

Piece ReadPiece(const Sources& s, const std::string& file, const Json& j, size_t index) {
  std::string name =
      j.is_object() && j.contains("Name") && j["Name"].is_string() ? j["Name"].get<std::string>() : "";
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
  if (!f.Has("Layouts") && !f.Has("Groups")) f.Fail("missing \"Layouts\"");
  auto readLayouts = [&](Fields& owner, const std::string& where) {
    if (!owner.Has("Layouts")) return;
    const Json& layouts = owner.Raw("Layouts");
    if (!layouts.is_array()) owner.Fail("Layouts: expected an array");
    for (size_t i = 0; i < layouts.size(); ++i) {
      Fields lf(layouts[i], where + ": layout " + std::to_string(i));
      std::string type = lf.RequiredString("Type");
      if (type == "Cube")
        CubeLayout(s, lf, p.blueprints);
      else if (type == "Circle")
        CircleLayout(s, lf, p.blueprints);
      else
        lf.Fail("Type: Cube or Circle");
      lf.Done();
    }
  };
  readLayouts(f, file + ": piece '" + p.name + "'");
  if (f.Has("Groups")) {
    const Json& groups = f.Raw("Groups");
    if (!groups.is_array()) f.Fail("Groups: expected an array");
    for (size_t i = 0; i < groups.size(); ++i) {
      const std::string where = file + ": piece '" + p.name + "': group " + std::to_string(i);
      Fields gf(groups[i], where);
      Group g;
      g.name = gf.RequiredString("Name");
      if (g.name.empty() || g.name == p.name) gf.Fail("Name: a non-empty name other than the piece's");
      for (const Group& other : p.groups)
        if (other.name == g.name) gf.Fail("Name: two groups named '" + g.name + "'");
      g.position = gf.Vec("Position", {0, 0, 0});
      g.rotation = Euler(gf.Vec("Rotation", {0, 0, 0}));
      g.scale = gf.Vec("Scale", {1, 1, 1});
      g.layer = gf.Int("Layer", 0);
      if (gf.Has("Components")) {
        g.components = gf.Raw("Components");
        if (!g.components.is_array()) gf.Fail("Components: expected an array");
      }
      // Layouts are authored in piece space as if the group were not turned; the checks below turn
      // them with it, so they see where the bits start.
      const size_t first = p.blueprints.size();
      readLayouts(gf, where);
      if (p.blueprints.size() > first && (g.scale.x != 1 || g.scale.y != 1 || g.scale.z != 1))
        gf.Fail("Scale: only for a group without bits (its bits would be stretched)");
      for (size_t b = first; b < p.blueprints.size(); ++b) p.blueprints[b].parent = g.name;
      gf.Done();
      p.groups.push_back(std::move(g));
    }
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
  if (f.Has("Fill")) {
    const Json& fills = f.Raw("Fill");
    if (!fills.is_array()) f.Fail("Fill: expected an array");
    for (size_t i = 0; i < fills.size(); ++i) {
      Fields ff(fills[i], file + ": piece '" + p.name + "': fill " + std::to_string(i));
      std::vector<Blueprint> added;
      FillLayout(s, ff, p, added);
      ff.Done();
      p.blueprints.insert(p.blueprints.end(), added.begin(), added.end());
    }
  }
  f.Done();
  if (p.blueprints.empty()) throw BuildError(file + ": piece '" + p.name + "' has no bits");
  CheckSpacing(Placed(p), p.folder.starts_with("LevelPieces/") || p.folder.empty());
  return p;
}

// ---- Output documents ---------------------------------------------------------------------------

Json PieceTemplate(const Sources& s, const Piece& p) {
  int gems = 0;
  Json bps = Json::array();
  for (const Blueprint& b : p.blueprints) {
    for (const BitDef& d : s.bits)
      if (d.name == b.kind && d.gemValue > 0) ++gems;
    V3 pos = b.pos;
    for (const Group& g : p.groups)
      if (g.name == b.parent) pos = {pos.x - g.position.x, pos.y - g.position.y, pos.z - g.position.z};
    Json e;
    e["Kind"] = b.kind;
    e["Pos"] = Arr(pos);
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
  if (!p.groups.empty()) {
    Json children = Json::array();
    for (const Group& g : p.groups) {
      Json c;
      c["name"] = g.name;
      c["position"] = Arr(g.position);
      if (g.rotation.x != 0 || g.rotation.y != 0 || g.rotation.z != 0) c["rotation"] = Arr(g.rotation);
      if (g.scale.x != 1 || g.scale.y != 1 || g.scale.z != 1) c["scale"] = Arr(g.scale);
      if (g.layer != 0) c["layer"] = g.layer;
      c["components"] = g.components;
      children.push_back(std::move(c));
    }
    root["children"] = std::move(children);
  }
  return root;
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
          if (!d.components.is_array() ||
              !std::all_of(d.components.begin(), d.components.end(), [](const Json& c) {
                return c.is_object() && c.contains("type") && c["type"].is_string();
              }))
            bf.Fail("Components: expected component objects with a \"type\"");
        }
        bf.Done();
        if (d.shape != "Box" && d.shape != "Sphere" && d.shape != "Gem") bf.Fail("Shape: Box, Sphere or Gem");
        if (d.shape == "Sphere" && !(d.size.x == d.size.y && d.size.y == d.size.z))
          bf.Fail("a sphere's Size is the same on every axis");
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
    if (!names.insert("material " + m.name).second)
      throw BuildError("material '" + m.name + "' is defined twice");
  for (const BitDef& b : s.bits) {
    if (!names.insert("bit " + b.name).second) throw BuildError("bit '" + b.name + "' is defined twice");
    if (!names.contains("material " + b.material))
      throw BuildError("bit '" + b.name + "' uses the unknown material '" + b.material + "'");
  }
  return s;
}

// Every output file, relative to the resource folder, with its text.
std::map<std::string, std::string> Build(const Sources& s) {
  std::map<std::string, std::string> out;
  auto add = [&](const std::string& path, const Json& j) {
    if (!out.emplace(path, Text(j)).second)
      throw BuildError(path + " is made twice (two pieces with one name?)");
  };
  for (const MaterialDef& m : s.materials)
    add("LevelBits/Materials/" + m.name + ".json", MaterialDocument(m));
  for (const BitDef& b : s.bits) {
    add("LevelBits/Meshes/" + b.name + ".json", BitMesh(b));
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
      if (e.is_regular_file() && e.path().extension() == ".json" && !files.contains(rel))
        stale.push_back(rel);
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
      std::fprintf(stderr, "piece_builder: %s %s\n", rel.c_str(),
                   current.empty() ? "is missing" : "differs from its sources");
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
      std::fprintf(stderr, "piece_builder: %d file(s) out of date; run piece_builder %s %s\n", differ,
                   sources.string().c_str(), resources.string().c_str());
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
