/*
 * Fills its node with a grid of cubes when it starts, row by row along Z and centred on X, from
 * the fields exposed through VisitFields.
 */
#include "app/cube_field.h"

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/render/mesh_renderer.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(CubeField);

void CubeField::VisitFields(FieldVisitor& v) {
  Visit(v, "Count", count);
  Visit(v, "Columns", columns);
  Visit(v, "Spacing", spacing);
  Visit(v, "Size", size);
  Visit(v, "Mesh", mesh);
  Visit(v, "Materials", materials);
}

void CubeField::Start() {
  // Keeps the division and remainder below from dividing by zero.
  if (columns < 1) columns = 1;
  auto cube = mesh ? mesh : Mesh::Builtin(BuiltinMesh::Cube);
  float width = static_cast<float>(columns - 1) * spacing;
  for (int i = 0; i < count; ++i) {
    Node* n = Engine::Get().CreateNode("Cube", &GetNode());
    // With 4 columns and spacing 1, cube 5 is row 1, column 1: x -0.5, z 1.
    int row = i / columns, col = i % columns;
    n->SetLocalPosition({col * spacing - width * 0.5f, size * 0.5f, row * spacing});
    n->SetLocalScale({size, size, size});
    auto* r = n->AddComponent<MeshRenderer>();
    r->SetMesh(cube);
    if (!materials.empty()) r->SetSharedMaterial(materials[static_cast<size_t>(i) % materials.size()]);
  }
}

}  // namespace zarn
