// Bit assets: meshes made at each bit's size, materials and bit templates, and the output printer.
#include "builder_common.h"

namespace pieces {
namespace {

// Flat arrays with three numbers per vertex; a normal shares its position's offset. Vertices are
// added through Vertex, which keeps both arrays the same length, and a new vertex's index is
// Count() before the call.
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
    // Positions get a finer step than normals because bits are small: the default edge is only
    // 0.07.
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
// A zero vector would divide by zero, so callers must pass triangles that have an area.
V3 Normalized(V3 v) {
  double m = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / m, v.y / m, v.z / m};
}

// Triangles are wound as the engine's built-in meshes are: (b - a) x (c - a) points out of the mesh.
// A flat-shaded triangle of a convex mesh centred on the origin.
void Facet(MeshData& m, V3 a, V3 b, V3 c) {
  V3 n = Normalized(Cross({b.x - a.x, b.y - a.y, b.z - a.z}, {c.x - a.x, c.y - a.y, c.z - a.z}));
  V3 mid{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
  // In a convex mesh around the origin, an outward normal points the same way as the triangle's
  // centre. Swapping b and c reverses the winding, so the normal is negated with it and callers
  // may give corners in either direction.
  if (n.x * mid.x + n.y * mid.y + n.z * mid.z < 0) {
    std::swap(b, c);
    n = {-n.x, -n.y, -n.z};
  }
  // Vertices are not shared between facets, since each needs its own normal for a hard edge. A box
  // therefore has 12 facets and 36 vertices.
  int i = m.Count();
  m.Vertex(a, n), m.Vertex(b, n), m.Vertex(c, n);
  m.indices.insert(m.indices.end(), {i, i + 1, i + 2});
}

MeshData BoxMesh(V3 size) {
  MeshData m;
  V3 h{size.x / 2, size.y / 2, size.z / 2};
  // Bits 0, 1 and 2 of the index pick the positive side of X, Y and Z: corner 5 is (+x, -y, +z).
  auto corner = [&](int i) { return V3{i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z}; };
  // Each row walks around its face, so the diagonal from the first to the third corner splits it
  // into two triangles without overlap.
  const int faces[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3},
                           {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
  for (auto& f : faces) {
    Facet(m, corner(f[0]), corner(f[1]), corner(f[2]));
    Facet(m, corner(f[0]), corner(f[2]), corner(f[3]));
  }
  return m;
}

// Adds indices only, so neighbouring triangles share vertices and their normals blend across the
// edges.
void SmoothTri(MeshData& m, int a, int b, int c) {
  auto at = [&](int i) { return V3{m.positions[3 * i], m.positions[3 * i + 1], m.positions[3 * i + 2]}; };
  V3 pa = at(a), pb = at(b), pc = at(c);
  V3 face = Cross({pb.x - pa.x, pb.y - pa.y, pb.z - pa.z}, {pc.x - pa.x, pc.y - pa.y, pc.z - pa.z});
  if (face.x * face.x + face.y * face.y + face.z * face.z < 1e-20) return;  // degenerate at the poles
  // Only the sign of the dot product matters, so the summed normals need no scaling.
  V3 n{m.normals[3 * a] + m.normals[3 * b] + m.normals[3 * c],
       m.normals[3 * a + 1] + m.normals[3 * b + 1] + m.normals[3 * c + 1],
       m.normals[3 * a + 2] + m.normals[3 * b + 2] + m.normals[3 * c + 2]};
  if (face.x * n.x + face.y * n.y + face.z * n.z < 0) std::swap(b, c);
  m.indices.insert(m.indices.end(), {a, b, c});
}

MeshData SphereMesh(double radius, int rings = 8, int slices = 12) {
  MeshData m;
  for (int r = 0; r <= rings; ++r) {
    double phi = kPi * r / rings;
    // The last column repeats the first, so s + 1 needs no wrap-around. Each row thus holds slices
    // + 1 vertices: 13 by default, 117 in all.
    for (int s = 0; s <= slices; ++s) {
      double th = 2 * kPi * s / slices;
      V3 n{std::sin(phi) * std::sin(th), std::cos(phi), std::sin(phi) * std::cos(th)};
      m.Vertex({n.x * radius, n.y * radius, n.z * radius}, n);
    }
  }
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < slices; ++s) {
      int a = r * (slices + 1) + s, b = a + slices + 1;
      // Row 0 is a single point repeated, so this triangle would have no area there; the other one
      // has none in the last ring. Skipping them leaves 168 triangles by default.
      if (r > 0) SmoothTri(m, a, a + 1, b);
      if (r < rings - 1) SmoothTri(m, a + 1, b + 1, b);
    }
  }
  return m;
}

// A cut gem: a six-sided crown above a deeper pavilion, flat-shaded so its facets catch the light.
MeshData GemMesh(V3 size) {
  MeshData m;
  // The rim sits above the middle: at height 0.1 it lies at 0.012, leaving 0.038 for the crown and
  // 0.062 for the pavilion.
  double rx = size.x / 2, rz = size.z / 2, top = size.y / 2, bottom = -size.y / 2, girdle = size.y * 0.12;
  double tableR = 0.55;
  std::vector<V3> rim, table;
  for (int i = 0; i < 6; ++i) {
    double a = kPi / 3 * i;
    rim.push_back({rx * std::sin(a), girdle, rz * std::cos(a)});
    table.push_back({rx * tableR * std::sin(a), top, rz * tableR * std::cos(a)});
  }
  V3 tip{0, bottom, 0}, tableCentre{0, top, 0};
  // Each sixth adds one pavilion facet, two for the crown's sloping side and one for the flat top,
  // 24 in all.
  for (int i = 0; i < 6; ++i) {
    int k = (i + 1) % 6;
    Facet(m, rim[i], rim[k], tip);
    Facet(m, rim[i], rim[k], table[k]);
    Facet(m, rim[i], table[k], table[i]);
    Facet(m, tableCentre, table[i], table[k]);
  }
  return m;
}

}  // namespace

Json BitMesh(const BitDef& b) {
  // Any other shape name falls through to the gem; ReadSources has already refused unknown names.
  // It also requires equal axes for a sphere, so size.x alone gives the radius.
  MeshData mesh = b.shape == "Box"      ? BoxMesh(b.size)
                  : b.shape == "Sphere" ? SphereMesh(b.size.x / 2)
                                        : GemMesh(b.size);
  return mesh.ToJson();
}

Json MaterialDocument(const MaterialDef& m) {
  Json j;
  j["Name"] = m.name;
  j["Color"] = Json::array({Num(m.color[0]), Num(m.color[1]), Num(m.color[2]), Num(m.color[3])});
  j["Shader"] = "Lit";
  return j;
}

Json BitTemplate(const BitDef& b) {
  // Json keeps insertion order, so the order of these assignments is the order in the file. The
  // mesh and material paths must match those Build writes, without the extension.
  Json renderer;
  renderer["type"] = "MeshRenderer";
  renderer["Mesh"] = "LevelBits/Meshes/" + b.name;
  renderer["Materials"] = Json::array({"LevelBits/Materials/" + b.material});
  Json body;
  body["type"] = "Rigidbody";
  body["mass"] = Num(b.mass);
  // Bullet's damping 0.05 / 0.3 per second as the engine's exponential drag.
  body["drag"] = Num(-std::log(0.95));
  // Keeping 70% of the spin after a second means a drag of -ln(0.7), written as 0.3567. Spheres
  // get the far stronger 2.0, which slows their rolling.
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
  // PieceTemplate counts gems by the same test, so the two must change together.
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

namespace {

// Pretty print with short leaves on one line: a blueprint per line, vectors inline.
bool IsLeafy(const Json& j) {
  // Empty arrays pass too. An object may hold flat arrays but no nested object.
  if (j.is_array()) return std::all_of(j.begin(), j.end(), [](const Json& e) { return e.is_primitive(); });
  if (j.is_object())
    return std::all_of(j.begin(), j.end(),
                       [](const Json& e) { return e.is_primitive() || (e.is_array() && IsLeafy(e)); });
  return true;
}
std::string Inline(const Json& j) {
  if (j.is_primitive()) return j.dump();
  std::string s = j.is_array() ? "[" : "{";
  bool first = true;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (!first) s += ", ";
    first = false;
    // Dumping the key as JSON adds its quotes and escapes.
    if (j.is_object()) s += Json(it.key()).dump() + ": ";
    s += Inline(*it);
  }
  return s + (j.is_array() ? "]" : "}");
}
// A flat array stays on one line at any length, so a mesh's positions do too. A flat object does
// so only below 150 characters, and never at the root, which is split unless empty.
void Print(const Json& j, int depth, std::string& out) {
  if (j.is_primitive() || j.empty() || (j.is_array() && IsLeafy(j)) ||
      (j.is_object() && IsLeafy(j) && Inline(j).size() < 150 && depth > 0)) {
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
}  // namespace

// The --check mode compares whole texts, so a change of spacing here makes existing files count as
// out of date.
std::string Text(const Json& j) {
  std::string out;
  Print(j, 0, out);
  return out + "\n";
}

}  // namespace pieces
