/*
 * Checks the built-in meshes and the OBJ and JSON loaders through the vertex, index and sub-mesh
 * data they produce. Built-ins are tested geometrically, triangle by triangle, for winding and
 * normals, and by their bounds for size. The loaders are given small inline texts: good ones must
 * yield the right index ranges and computed normals, and bad ones must return null and log both
 * the source name and the reason.
 */
#include "engine/render/mesh.h"

#include <gtest/gtest.h>

#include "engine/log/log.h"

namespace zarn {
namespace {

struct BuiltinCase {
  BuiltinMesh kind;
  const char* name;
  bool closed;  // a closed convex solid: every face points away from the centre
  Vec3 extents;
};

TEST(MeshTest, BuiltinMeshesFaceOutwardWithTheDocumentedSizes) {
  const BuiltinCase cases[] = {
      {BuiltinMesh::Cube, "Cube", true, {0.5f, 0.5f, 0.5f}},
      {BuiltinMesh::Sphere, "Sphere", true, {0.5f, 0.5f, 0.5f}},
      {BuiltinMesh::Cylinder, "Cylinder", true, {0.5f, 1, 0.5f}},
      {BuiltinMesh::Capsule, "Capsule", true, {0.5f, 1, 0.5f}},
      {BuiltinMesh::Plane, "Plane", false, {0.5f, 0, 0.5f}},
      {BuiltinMesh::Disc, "Disc", false, {0.5f, 0, 0.5f}},
      {BuiltinMesh::Quad, "Quad", false, {0.5f, 0.5f, 0}},
  };
  for (const BuiltinCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = Mesh::Builtin(c.kind);
    ASSERT_TRUE(m);
    EXPECT_EQ(Mesh::BuiltinByName(c.name), m) << "built-ins are shared";
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(m->BoundsExtents()[k], c.extents[k], 1e-4);
    ASSERT_GT(m->TriangleCount(), 0u);
    const auto& v = m->Vertices();
    const auto& idx = m->Indices();
    int wrong = 0;
    for (size_t i = 0; i < idx.size(); i += 3) {
      Vec3 a = v[idx[i]].position, b = v[idx[i + 1]].position, cc = v[idx[i + 2]].position;
      // The cross product of two edges gives the side a triangle faces. For a solid centred on the
      // origin, the direction from there to the triangle's centre is outward; a flat mesh has no
      // inside, so its vertex normal serves. Zero counts as wrong too, which catches triangles
      // without area.
      Vec3 face = Cross(b - a, cc - a);
      Vec3 outward = c.closed ? (a + b + cc) / 3 : v[idx[i]].normal;
      if (Dot(face, outward) <= 0) ++wrong;
      if (Dot(v[idx[i]].normal, face) < 0) ++wrong;  // normals agree with the winding
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(MeshTest, ObjFacesAreFannedAndMaterialsSplitSubMeshes) {
  // Each four-corner face fans into two triangles, or six indices, so Metal starts at index 6.
  // Negative indices count back from the newest vertex: with four vertices, -4 is vertex 1.
  const char* obj =
      "# two quads, one per material\n"
      "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
      "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
      "usemtl Wood\n"
      "f 1/1 2/2 3/3 4/4\n"
      "usemtl Metal\n"
      "f -4/1 -3/2 -2/3 -1/4\n";
  auto m = Mesh::FromObj(obj, "two.obj");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->TriangleCount(), 4u);
  ASSERT_EQ(m->SubMeshes().size(), 2u);
  EXPECT_EQ(m->SubMeshes()[1].firstIndex, 6u);
  EXPECT_EQ(m->SubMeshes()[1].indexCount, 6u);
  EXPECT_EQ(m->Vertices()[2].uv, Vec2(1, 1));
  EXPECT_NEAR(std::abs(m->Vertices()[0].normal.z), 1, 1e-5) << "missing normals are computed";
}

TEST(MeshTest, BadMeshDataIsLoggedWithItsSource) {
  struct Case {
    const char* text;
    bool obj;
    const char* fragment;
  };
  const Case cases[] = {
      {"v 0 0 0\nf 1 2 3\n", true, "out of range"},
      {"# nothing\n", true, "no triangles"},
      {"[1, 2]", false, "not a JSON object"},
      {R"({"Positions": [0, 0, 0, 1, 0, 0, 0, 1, 0], "Indices": [0, 1, 5]})", false, "index out of range"},
      {R"({"Positions": [0, 0, 0, 1], "Indices": [0, 0, 0]})", false, "triples"},
      {R"({"Builtin": "Teapot"})", false, "unknown built-in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LogCapture log;
    auto m = c.obj ? Mesh::FromObj(c.text, "bad.mesh") : Mesh::FromJson(c.text, "bad.mesh");
    EXPECT_FALSE(m);
    EXPECT_TRUE(log.Contains("bad.mesh")) << log.Text();
    EXPECT_TRUE(log.Contains(c.fragment)) << log.Text();
  }
}

// No normals are given, so they come from the winding: 0, 2, 1 runs origin, +z, +x, and the cross
// product of those edges is +y.
TEST(MeshTest, JsonMeshKeepsSubMeshesAndBumpsVersionOnEdit) {
  auto m = Mesh::FromJson(R"({"Positions": [0,0,0, 1,0,0, 0,0,1, 1,0,1],
                             "Indices": [0,2,1, 1,2,3], "SubMeshes": [[0,3],[3,3]]})",
                          "quad.json");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->SubMeshes().size(), 2u);
  EXPECT_GT(m->Vertices()[0].normal.y, 0.99f);
  uint32_t v = m->Version();
  m->RecalculateNormals();
  EXPECT_NE(m->Version(), v);
}

}  // namespace
}  // namespace zarn
