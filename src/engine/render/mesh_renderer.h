// MeshRenderer: draws a mesh at its node's world pose, one material per sub-mesh (the last material
// covers any further sub-meshes). Culled against each camera's view volume by the mesh's bounding
// sphere and against the camera's layer mask.
#pragma once

#include "engine/render/renderer.h"

namespace zarn {

class MeshRenderer : public Renderer {
  ZARN_COMPONENT(MeshRenderer)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Collect(RenderCollector& out, const CameraView& view) override;

  const std::shared_ptr<Mesh>& GetMesh() const { return _mesh; }
  void SetMesh(std::shared_ptr<Mesh> mesh) { _mesh = std::move(mesh); }
  void SetMesh(BuiltinMesh kind) { _mesh = Mesh::Builtin(kind); }
  /// Multiplies the material colour for this renderer alone (white: unchanged).
  Color Tint() const { return _tint; }
  void SetTint(Color c) { _tint = c; }

 private:
  std::shared_ptr<Mesh> _mesh;
  Color _tint = Color::White();
};

}  // namespace zarn
