// Mesh: triangles with positions, normals and texture coordinates, split into sub-meshes that each
// take one material slot of a renderer. Meshes are shared assets; the built-in ones (cube, sphere,
// cylinder, capsule, plane, disc, quad) are made once and cached. Front faces wind so that
// Cross(b - a, c - a) points out of the surface. Editing a mesh bumps its Version so the renderer
// uploads it again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/field_visitor.h"
#include "engine/core/math.h"

namespace zarn {

struct Vertex {
  Vec3 position;
  Vec3 normal;
  Vec2 uv;
};

struct SubMesh {
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
};

/// Sizes: cube 1; sphere diameter 1; cylinder and capsule diameter 1, height 2 (along Y); plane and
/// disc 1 across in XZ facing +Y; quad 1x1 in XY facing -Z (toward a camera looking along +Z).
/// Pit: an open-topped tube (radius 0.5, y -1..1) with its floor, the inside of a hole: texture v
/// runs from 1 at the rim to 0 at the bottom, and the whole floor has v = 0.
enum class BuiltinMesh { Cube, Sphere, Cylinder, Capsule, Plane, Disc, Quad, Pit };

class Mesh : public Asset {
 public:
  Mesh();
  static std::shared_ptr<Mesh> Builtin(BuiltinMesh kind);
  /// Built-in mesh by name ("Cube", "Sphere", ...); nullptr for an unknown name.
  static std::shared_ptr<Mesh> BuiltinByName(std::string_view name);

  /// Wavefront OBJ text (v, vn, vt, f; each usemtl or g starts a sub-mesh). Null (logged with
  /// `source`) when the text holds no triangles.
  static std::shared_ptr<Mesh> FromObj(std::string_view text, std::string_view source);
  /// JSON: {"Positions": [x,y,z,...], "Normals": [...], "Uvs": [...], "Indices": [...],
  /// "SubMeshes": [[first, count], ...]}; missing normals are computed smooth per vertex.
  /// {"Builtin": "Cube"} names a built-in mesh instead.
  static std::shared_ptr<Mesh> FromJson(std::string_view text, std::string_view source);

  const std::vector<Vertex>& Vertices() const { return _vertices; }
  const std::vector<uint32_t>& Indices() const { return _indices; }
  const std::vector<SubMesh>& SubMeshes() const { return _subMeshes; }
  /// Replaces the geometry; with no sub-meshes given, one covering every index.
  void SetData(std::vector<Vertex> vertices, std::vector<uint32_t> indices,
               std::vector<SubMesh> subMeshes = {});
  /// Recomputes smooth normals from the triangles.
  void RecalculateNormals();

  Vec3 BoundsCenter() const { return _boundsCenter; }
  Vec3 BoundsExtents() const { return _boundsExtents; }
  /// Radius of the sphere around BoundsCenter that holds every vertex.
  float BoundsRadius() const { return _boundsRadius; }
  uint32_t Id() const { return _id; }
  uint32_t Version() const { return _version; }
  size_t TriangleCount() const { return _indices.size() / 3; }

 private:
  void RecalculateBounds();
  std::vector<Vertex> _vertices;
  std::vector<uint32_t> _indices;
  std::vector<SubMesh> _subMeshes;
  Vec3 _boundsCenter, _boundsExtents;
  float _boundsRadius = 0;
  uint32_t _id;
  uint32_t _version = 1;
};

}  // namespace zarn
