/*
 * Queues one draw per sub-mesh, after two early exits: the layer mask, then the bounding sphere
 * carried into world space.
 */
#include "engine/render/mesh_renderer.h"

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/render/camera.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(MeshRenderer);

void MeshRenderer::VisitFields(FieldVisitor& v) {
  Visit(v, "Mesh", _mesh);
  Visit(v, "Materials", _materials);
  Visit(v, "Tint", _tint);
}

void MeshRenderer::Collect(RenderCollector& out, const CameraView& view) {
  if (!_mesh) return;
  Node& node = GetNode();
  if (view.camera && !(view.camera->CullingMask() & (1u << node.Layer()))) return;
  const Mat4& world = node.LocalToWorld();
  auto col2 = [&](int c) {
    return world.m[c][0] * world.m[c][0] + world.m[c][1] * world.m[c][1] + world.m[c][2] * world.m[c][2];
  };
  // The longest matrix column gives the largest axis scale: (1, 3, 2) triples the radius, so the
  // sphere still holds a mesh stretched along one axis.
  float maxScale = std::sqrt(std::max({col2(0), col2(1), col2(2)}));
  if (!view.frustum.IntersectsSphere(world.MultiplyPoint(_mesh->BoundsCenter()),
                                     _mesh->BoundsRadius() * maxScale))
    return;
  const auto& subs = _mesh->SubMeshes();
  for (uint32_t i = 0; i < subs.size(); ++i) {
    // With two materials and four sub-meshes, indices 2 and 3 reuse material 1. A null slot falls
    // back to the default below.
    const Material* m = _materials.empty() ? Material::Default().get()
                                           : _materials[std::min<size_t>(i, _materials.size() - 1)].get();
    if (!m) m = Material::Default().get();
    out.Add(_mesh.get(), i, m, world, _tint);
  }
}

}  // namespace zarn
