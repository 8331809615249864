/*
 * Produces triangle meshes from three sources: built-in shapes generated here, OBJ text and JSON.
 * All of them end in SetData, which stores the arrays, supplies a default sub-mesh and measures
 * the bounds. The generators go through MeshBuilder and give their own normals; the two parsers
 * call RecalculateNormals after SetData when normals are missing. Built-in meshes are cached and
 * shared, whereas a parsed mesh is a new object unless its JSON names a built-in one. Parsers
 * return null on failure, after logging the reason.
 */
#include "engine/render/mesh.h"

#include <array>
#include <atomic>
#include <charconv>
#include <nlohmann/json.hpp>

#include "engine/assets/json.h"
#include "engine/log/log.h"

namespace zarn {
namespace {

std::atomic<uint32_t> gNextMeshId{1};

// Collects triangles and turns each one so that it faces along the normals of its vertices, which
// keeps the generators below free of winding bookkeeping.
struct MeshBuilder {
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;

  // Vertices are not merged: corners that need different normals or texture coordinates are added
  // separately, and the returned index is what Tri and Quad take.
  uint32_t Add(Vec3 p, Vec3 n, Vec2 uv) {
    vertices.push_back({p, n, uv});
    return static_cast<uint32_t>(vertices.size() - 1);
  }
  // The cross product of two edges gives the side the triangle faces; if that opposes the summed
  // vertex normals, two corners are swapped. For (0,0,0), (1,0,0), (0,0,1) with normals (0,1,0)
  // the product is (0,-1,0) and the dot product -3, so the last two indices change places.
  void Tri(uint32_t a, uint32_t b, uint32_t c) {
    const Vertex &va = vertices[a], &vb = vertices[b], &vc = vertices[c];
    Vec3 face = Cross(vb.position - va.position, vc.position - va.position);
    if (face.SqrMagnitude() < 1e-20f) return;  // degenerate (poles)
    if (Dot(face, va.normal + vb.normal + vc.normal) < 0) std::swap(b, c);
    indices.insert(indices.end(), {a, b, c});
  }
  // The corners must follow the outline in either direction, since the quad is split along the
  // diagonal a-c; a crossed order would give overlapping triangles.
  void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    Tri(a, b, c);
    Tri(a, c, d);
  }
  std::shared_ptr<Mesh> Build(const char* name) {
    auto m = std::make_shared<Mesh>();
    // Moves the arrays out, so a builder serves for one mesh.
    m->SetData(std::move(vertices), std::move(indices));
    m->SetAssetPath(std::string("Builtin/") + name);
    return m;
  }
};

std::shared_ptr<Mesh> MakeCube() {
  MeshBuilder b;
  const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (Vec3 n : normals) {
    // `u` must not be parallel to `n`, or the cross product would be zero; hence X for the top and
    // bottom faces and Y for the rest. For n = (1,0,0), u is (0,1,0) and v is (0,0,1), which puts
    // the first corner at (0.5,-0.5,-0.5). Each face has four vertices of its own, keeping the
    // edges hard.
    Vec3 u = std::abs(n.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    Vec3 v = Cross(n, u);
    Vec3 c = n * 0.5f;
    uint32_t i0 = b.Add(c - u * 0.5f - v * 0.5f, n, {0, 0});
    uint32_t i1 = b.Add(c + u * 0.5f - v * 0.5f, n, {1, 0});
    uint32_t i2 = b.Add(c + u * 0.5f + v * 0.5f, n, {1, 1});
    uint32_t i3 = b.Add(c - u * 0.5f + v * 0.5f, n, {0, 1});
    b.Quad(i0, i1, i2, i3);
  }
  return b.Build("Cube");
}

// Lays out rows + 1 rings from the top pole down, each with slices + 1 vertices. The last vertex
// of a ring repeats the first one's position with u = 1 instead of 0, so the texture does not run
// backwards across the seam. The sphere's 16 rows and 24 slices make 17 * 25 = 425 vertices.
void AddLatLong(MeshBuilder& b, int rows, int slices, float radius) {
  uint32_t base = static_cast<uint32_t>(b.vertices.size());
  for (int r = 0; r <= rows; ++r) {
    float phi = kPi * static_cast<float>(r) / rows;
    for (int s = 0; s <= slices; ++s) {
      float theta = 2 * kPi * static_cast<float>(s) / slices;
      Vec3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
      b.Add(n * radius, n, {static_cast<float>(s) / slices, 1 - static_cast<float>(r) / rows});
    }
  }
  for (int r = 0; r < rows; ++r)
    for (int s = 0; s < slices; ++s) {
      // `c` is the vertex straight below `a`, one ring further on. With 24 slices, r = 1 and s = 2
      // give a = base + 27 and c = base + 52.
      uint32_t a = base + r * (slices + 1) + s, c = a + slices + 1;
      b.Quad(a, a + 1, c + 1, c);
    }
}

std::shared_ptr<Mesh> MakeSphere() {
  MeshBuilder b;
  AddLatLong(b, 16, 24, 0.5f);
  return b.Build("Sphere");
}

std::shared_ptr<Mesh> MakeCapsule() {
  MeshBuilder b;
  const int rows = 16, slices = 24;
  uint32_t base = static_cast<uint32_t>(b.vertices.size());
  // Top hemisphere rows 0..rows/2 at +0.5, bottom rows rows/2..rows at -0.5; the band joins them.
  for (int half = 0; half < 2; ++half)
    for (int r = half ? rows / 2 : 0; r <= (half ? rows : rows / 2); ++r) {
      float phi = kPi * static_cast<float>(r) / rows;
      for (int s = 0; s <= slices; ++s) {
        float theta = 2 * kPi * static_cast<float>(s) / slices;
        Vec3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
        b.Add(n * 0.5f + Vec3{0, half ? -0.5f : 0.5f, 0}, n,
              {static_cast<float>(s) / slices, 1 - static_cast<float>(r) / rows});
      }
    }
  // The equator ring exists twice, at y = 0.5 and y = -0.5, giving 18 rings and 17 bands. Band 8
  // joins those two and forms the straight wall; the poles lie at y = 1 and y = -1.
  int totalRows = rows + 1;  // rows + 2 rows of vertices, rows + 1 bands
  for (int r = 0; r < totalRows; ++r)
    for (int s = 0; s < slices; ++s) {
      uint32_t a = base + r * (slices + 1) + s, c = a + slices + 1;
      b.Quad(a, a + 1, c + 1, c);
    }
  return b.Build("Capsule");
}

// A fan around a centre vertex, with the first rim point repeated at the end to close it. The same
// code serves caps facing up or down, because Tri takes the winding from `n`. The texture
// coordinates fit the circle into the unit square.
void AddDisc(MeshBuilder& b, float y, Vec3 n, int segments) {
  uint32_t center = b.Add({0, y, 0}, n, {0.5f, 0.5f});
  uint32_t first = static_cast<uint32_t>(b.vertices.size());
  for (int s = 0; s <= segments; ++s) {
    float t = 2 * kPi * static_cast<float>(s) / segments;
    float c = std::cos(t), sn = std::sin(t);
    b.Add({c * 0.5f, y, sn * 0.5f}, n, {0.5f + c * 0.5f, 0.5f + sn * 0.5f});
  }
  for (int s = 0; s < segments; ++s) b.Tri(center, first + s, first + s + 1);
}

// The open side of a unit cylinder (radius 0.5, y from -1 to 1), normals outwards.
void AddTube(MeshBuilder& b, int segments) {
  uint32_t first = static_cast<uint32_t>(b.vertices.size());
  for (int s = 0; s <= segments; ++s) {
    float t = 2 * kPi * static_cast<float>(s) / segments;
    Vec3 n{std::cos(t), 0, std::sin(t)};
    float u = static_cast<float>(s) / segments;
    b.Add({n.x * 0.5f, 1, n.z * 0.5f}, n, {u, 1});
    b.Add({n.x * 0.5f, -1, n.z * 0.5f}, n, {u, 0});
  }
  for (int s = 0; s < segments; ++s) {
    // Vertices come in top and bottom pairs, so a and a + 2 are neighbours on the top rim and a +
    // 1 and a + 3 lie below them. The order passed to Quad walks around that outline.
    uint32_t a = first + 2 * s;
    b.Quad(a, a + 2, a + 3, a + 1);
  }
}

std::shared_ptr<Mesh> MakeCylinder() {
  MeshBuilder b;
  const int segments = 32;
  AddTube(b, segments);
  // The caps bring their own rim vertices, since sharing the tube's would blend the normals across
  // the edge.
  AddDisc(b, 1, {0, 1, 0}, segments);
  AddDisc(b, -1, {0, -1, 0}, segments);
  return b.Build("Cylinder");
}

// A cylinder without its top cap. The walls face outwards too, so the inside shows with a material
// that culls front faces or none.
std::shared_ptr<Mesh> MakePit() {
  MeshBuilder b;
  const int segments = 32;
  AddTube(b, segments);
  // The floor faces down like the cylinder's bottom cap, so it is seen from inside.
  uint32_t centre = b.Add({0, -1, 0}, {0, -1, 0}, {0.5f, 0});
  uint32_t ring = static_cast<uint32_t>(b.vertices.size());
  for (int s = 0; s <= segments; ++s) {
    float t = 2 * kPi * static_cast<float>(s) / segments;
    // The whole floor uses one texture coordinate, at v = 0 like the lower rim of the walls, and
    // so has a single flat colour.
    b.Add({std::cos(t) * 0.5f, -1, std::sin(t) * 0.5f}, {0, -1, 0}, {0.5f, 0});
  }
  for (int s = 0; s < segments; ++s) b.Tri(centre, ring + s, ring + s + 1);
  return b.Build("Pit");
}

std::shared_ptr<Mesh> MakePlane() {
  MeshBuilder b;
  Vec3 n{0, 1, 0};
  // C++ does not fix the order in which these Add calls run. Each index still reaches its own
  // corner, so at most the order in the vertex array differs.
  b.Quad(b.Add({-0.5f, 0, -0.5f}, n, {0, 0}), b.Add({0.5f, 0, -0.5f}, n, {1, 0}),
         b.Add({0.5f, 0, 0.5f}, n, {1, 1}), b.Add({-0.5f, 0, 0.5f}, n, {0, 1}));
  return b.Build("Plane");
}

std::shared_ptr<Mesh> MakeDisc() {
  MeshBuilder b;
  AddDisc(b, 0, {0, 1, 0}, 48);
  return b.Build("Disc");
}

std::shared_ptr<Mesh> MakeQuad() {
  MeshBuilder b;
  // Faces -Z, towards a viewer who looks along +Z.
  Vec3 n{0, 0, -1};
  b.Quad(b.Add({-0.5f, -0.5f, 0}, n, {0, 0}), b.Add({0.5f, -0.5f, 0}, n, {1, 0}),
         b.Add({0.5f, 0.5f, 0}, n, {1, 1}), b.Add({-0.5f, 0.5f, 0}, n, {0, 1}));
  return b.Build("Quad");
}

// BuiltinByName casts a position in this array to BuiltinMesh, so the names must stay in the order
// of the enum. The length also sizes the cache in Builtin.
constexpr std::array<const char*, 8> kBuiltinNames = {"Cube",  "Sphere", "Cylinder", "Capsule",
                                                      "Plane", "Disc",   "Quad",     "Pit"};

bool ParseFloat(std::string_view s, float& out) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // from_chars ignores the locale, so a decimal point is read the same everywhere; it does not
  // skip leading blanks, hence the loop above.
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc();
}

// The parts are views into `line` and must not outlive its text. Counting '\r' as a blank removes
// the end of Windows line breaks.
std::vector<std::string_view> SplitWs(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
    if (j > i) out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

}  // namespace

Mesh::Mesh() : _id(gNextMeshId++) {}

std::shared_ptr<Mesh> Mesh::Builtin(BuiltinMesh kind) {
  // Each shape is built on first request and kept for the rest of the program. Callers share it,
  // so editing one changes it for all, and the slots are filled without a lock.
  static std::shared_ptr<Mesh> cache[kBuiltinNames.size()];
  auto& slot = cache[static_cast<int>(kind)];
  if (!slot) {
    switch (kind) {
      case BuiltinMesh::Cube:
        slot = MakeCube();
        break;
      case BuiltinMesh::Sphere:
        slot = MakeSphere();
        break;
      case BuiltinMesh::Cylinder:
        slot = MakeCylinder();
        break;
      case BuiltinMesh::Capsule:
        slot = MakeCapsule();
        break;
      case BuiltinMesh::Plane:
        slot = MakePlane();
        break;
      case BuiltinMesh::Disc:
        slot = MakeDisc();
        break;
      case BuiltinMesh::Quad:
        slot = MakeQuad();
        break;
      case BuiltinMesh::Pit:
        slot = MakePit();
        break;
    }
  }
  return slot;
}

std::shared_ptr<Mesh> Mesh::BuiltinByName(std::string_view name) {
  for (size_t i = 0; i < kBuiltinNames.size(); ++i)
    if (name == kBuiltinNames[i]) return Builtin(static_cast<BuiltinMesh>(i));
  return nullptr;
}

void Mesh::SetData(std::vector<Vertex> vertices, std::vector<uint32_t> indices,
                   std::vector<SubMesh> subMeshes) {
  _vertices = std::move(vertices);
  _indices = std::move(indices);
  _subMeshes = std::move(subMeshes);
  // With no sub-meshes given, one covers all indices, so there is at least one to draw.
  if (_subMeshes.empty()) _subMeshes.push_back({0, static_cast<uint32_t>(_indices.size())});
  RecalculateBounds();
  // A changed version tells holders of a copy, such as the GL device's GpuMesh, that theirs is out
  // of date.
  ++_version;
}

// Sums the face normals at each vertex, then normalises. The cross product is left at its full
// length, twice the triangle's area, so large faces weigh more. Triangles sharing a vertex are
// smoothed together; unshared vertices get the flat face normal.
void Mesh::RecalculateNormals() {
  for (auto& v : _vertices) v.normal = {};
  for (size_t i = 0; i + 2 < _indices.size(); i += 3) {
    Vertex &a = _vertices[_indices[i]], &b = _vertices[_indices[i + 1]], &c = _vertices[_indices[i + 2]];
    Vec3 n = Cross(b.position - a.position, c.position - a.position);
    a.normal += n;
    b.normal += n;
    c.normal += n;
  }
  for (auto& v : _vertices) v.normal = v.normal.Normalized();
  ++_version;
}

void Mesh::RecalculateBounds() {
  if (_vertices.empty()) {
    _boundsCenter = _boundsExtents = {};
    _boundsRadius = 0;
    return;
  }
  Vec3 lo = _vertices[0].position, hi = lo;
  for (auto& v : _vertices)
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], v.position[k]);
      hi[k] = std::max(hi[k], v.position[k]);
    }
  _boundsCenter = (lo + hi) * 0.5f;
  _boundsExtents = (hi - lo) * 0.5f;
  // The radius runs from the box centre to the farthest vertex, which can be tighter than the box
  // diagonal: the disc has extents (0.5, 0, 0.5) with a diagonal of about 0.71, but a radius of
  // 0.5.
  float r2 = 0;
  for (auto& v : _vertices) r2 = std::max(r2, (v.position - _boundsCenter).SqrMagnitude());
  _boundsRadius = std::sqrt(r2);
}

std::shared_ptr<Mesh> Mesh::FromObj(std::string_view text, std::string_view source) {
  std::vector<Vec3> positions, normals;
  std::vector<Vec2> uvs;
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<SubMesh> subs;
  bool missingNormals = false;
  int lineNo = 0;
  // An open sub-mesh without triangles is reused, so "o", "g" and "usemtl" in a row start one
  // sub-mesh, not three.
  auto startSub = [&] {
    if (!subs.empty() && subs.back().indexCount == 0) return;
    subs.push_back({static_cast<uint32_t>(indices.size()), 0});
  };
  startSub();
  while (!text.empty()) {
    size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
    ++lineNo;
    auto parts = SplitWs(line);
    if (parts.empty() || parts[0][0] == '#') continue;
    // A missing or unreadable number is logged and becomes 0, and parsing goes on.
    auto num = [&](size_t i) {
      float f = 0;
      if (i >= parts.size() || !ParseFloat(parts[i], f))
        Log::Error("Mesh", std::string(source) + ":" + std::to_string(lineNo) + ": bad number");
      return f;
    };
    if (parts[0] == "v") {
      positions.push_back({num(1), num(2), num(3)});
    } else if (parts[0] == "vn") {
      normals.push_back({num(1), num(2), num(3)});
    } else if (parts[0] == "vt") {
      uvs.push_back({num(1), num(2)});
    } else if (parts[0] == "usemtl" || parts[0] == "g" || parts[0] == "o") {
      startSub();
    } else if (parts[0] == "f") {
      std::vector<uint32_t> face;
      for (size_t i = 1; i < parts.size(); ++i) {
        int idx[3] = {0, 0, 0};
        std::string_view p = parts[i];
        // Splits "position/uv/normal", leaving 0 for an absent part: "7//3" becomes 7, 0, 3. OBJ
        // counts from 1, so 0 is free to mean "not given".
        for (int k = 0; k < 3 && !p.empty(); ++k) {
          size_t slash = p.find('/');
          std::string_view part = p.substr(0, slash);
          if (!part.empty()) std::from_chars(part.data(), part.data() + part.size(), idx[k]);
          p = slash == std::string_view::npos ? std::string_view{} : p.substr(slash + 1);
        }
        // Positive indices count from 1 and negative ones back from the newest entry: with 8
        // positions, 3 gives 2 and -1 gives 7. A 0 becomes -1, which the range check below rejects
        // for positions.
        auto resolve = [](int i, size_t n) { return i < 0 ? static_cast<int>(n) + i : i - 1; };
        int pi = resolve(idx[0], positions.size()), ti = resolve(idx[1], uvs.size()),
            ni = resolve(idx[2], normals.size());
        if (pi < 0 || pi >= static_cast<int>(positions.size())) {
          Log::Error("Mesh",
                     std::string(source) + ":" + std::to_string(lineNo) + ": vertex index out of range");
          // One bad position drops the whole face, as the emptied list yields no triangles below.
          face.clear();
          break;
        }
        Vertex v;
        v.position = positions[pi];
        if (idx[1] != 0 && ti >= 0 && ti < static_cast<int>(uvs.size())) v.uv = uvs[ti];
        if (idx[2] != 0 && ni >= 0 && ni < static_cast<int>(normals.size()))
          v.normal = normals[ni];
        else
          missingNormals = true;
        vertices.push_back(v);
        face.push_back(static_cast<uint32_t>(vertices.size() - 1));
      }
      // Cuts the polygon into a fan from its first corner: corners 0 to 3 give (0,1,2) and
      // (0,2,3). This suits convex faces; fewer than three corners add nothing.
      for (size_t i = 2; i < face.size(); ++i) {
        indices.insert(indices.end(), {face[0], face[i - 1], face[i]});
        subs.back().indexCount += 3;
      }
    }
  }
  // Drops a final group that received no faces.
  if (!subs.empty() && subs.back().indexCount == 0) subs.pop_back();
  if (indices.empty()) {
    Log::Error("Mesh", std::string(source) + ": no triangles");
    return nullptr;
  }
  auto m = std::make_shared<Mesh>();
  m->SetData(std::move(vertices), std::move(indices), std::move(subs));
  // One corner without a usable normal replaces the normals of the whole mesh. As each face corner
  // has its own vertex here, the result is flat shading.
  if (missingNormals) m->RecalculateNormals();
  m->SetAssetPath(std::string(source));
  return m;
}

std::shared_ptr<Mesh> Mesh::FromJson(std::string_view text, std::string_view source) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<Mesh> {
    Log::Error("Mesh", std::string(source) + ": " + why);
    return nullptr;
  };
  Json j;
  if (!ParseJson(text, source, j) || !j.is_object()) return fail("not a JSON object");
  // Returns the shared cached mesh itself and ignores the other keys.
  if (auto b = j.find("Builtin"); b != j.end()) {
    auto m = b->is_string() ? BuiltinByName(b->get<std::string>()) : nullptr;
    if (!m) return fail("unknown built-in mesh " + b->dump());
    return m;
  }
  // A missing key counts as success and leaves `out` empty, which makes Normals and Uvs optional;
  // Positions is checked for being empty afterwards.
  auto floats = [&](const char* key, std::vector<float>& out) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_array()) return false;
    for (auto& e : *it) {
      if (!e.is_number()) return false;
      out.push_back(e.get<float>());
    }
    return true;
  };
  std::vector<float> p, n, t;
  if (!floats("Positions", p) || !floats("Normals", n) || !floats("Uvs", t))
    return fail("arrays must hold numbers");
  if (p.empty() || p.size() % 3) return fail("Positions must hold x, y, z triples");
  size_t count = p.size() / 3;
  if (!n.empty() && n.size() != count * 3) return fail("Normals must match Positions");
  if (!t.empty() && t.size() != count * 2) return fail("Uvs must match Positions");
  std::vector<Vertex> vertices(count);
  for (size_t i = 0; i < count; ++i) {
    vertices[i].position = {p[3 * i], p[3 * i + 1], p[3 * i + 2]};
    if (!n.empty()) vertices[i].normal = {n[3 * i], n[3 * i + 1], n[3 * i + 2]};
    if (!t.empty()) vertices[i].uv = {t[2 * i], t[2 * i + 1]};
  }
  std::vector<uint32_t> indices;
  auto idx = j.find("Indices");
  if (idx == j.end() || !idx->is_array() || idx->empty() || idx->size() % 3)
    return fail("Indices must hold triangles");
  for (auto& e : *idx) {
    // Compared at 64 bits before narrowing: 4294967296 would otherwise turn into index 0 and pass.
    if (!e.is_number_unsigned() || e.get<uint64_t>() >= count) return fail("index out of range");
    indices.push_back(e.get<uint32_t>());
  }
  std::vector<SubMesh> subs;
  if (auto s = j.find("SubMeshes"); s != j.end()) {
    if (!s->is_array()) return fail("SubMeshes must be an array of [first, count]");
    for (auto& e : *s) {
      if (!e.is_array() || e.size() != 2 || !e[0].is_number_unsigned() || !e[1].is_number_unsigned())
        return fail("SubMeshes must be an array of [first, count]");
      SubMesh sm{e[0].get<uint32_t>(), e[1].get<uint32_t>()};
      if (sm.firstIndex + sm.indexCount > indices.size() || sm.indexCount % 3)
        return fail("sub-mesh outside Indices");
      subs.push_back(sm);
    }
  }
  auto m = std::make_shared<Mesh>();
  m->SetData(std::move(vertices), std::move(indices), std::move(subs));
  // Must follow SetData, since it works on the stored arrays. Unlike in FromObj, vertices shared
  // through Indices come out smooth.
  if (n.empty()) m->RecalculateNormals();
  m->SetAssetPath(std::string(source));
  return m;
}

}  // namespace zarn
