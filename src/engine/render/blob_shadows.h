// Blob shadows on a ground plane: after every renderer has collected, each small lit opaque object
// over the plane gets a soft dark disc under it, pushed away from the main light by its height and
// fading as it rises. All discs share one mesh and material, so they cost one instanced draw call
// whatever their number. Objects sunk below the plane (falling into the hole) cast none, and the
// discs' material is cut by the hole like the ground it lies on.
#pragma once

#include "engine/render/renderer.h"

namespace zarn {

class BlobShadows : public Renderer {
  ZARN_COMPONENT(BlobShadows)
 public:
  float PlaneY = 0;         ///< world height of the surface the shadows lie on
  float Lift = 0.002f;      ///< above the surface, clear of depth fighting
  float HalfWidth = 0.7f;   ///< only objects within this distance of the node in X
  float MaxRadius = 0.25f;  ///< larger objects (walls, the ground itself) cast none
  float FadeHeight = 0.6f;  ///< height over the plane at which a shadow has faded out
  float Opacity = 0.45f;
  float Spread = 1.5f;  ///< disc size over the object's footprint

  void SetMesh(BuiltinMesh kind) { _mesh = Mesh::Builtin(kind); }
  void VisitFields(FieldVisitor& v) override;
  void Collect(RenderCollector& out, const CameraView& view) override;
  void CollectLate(RenderCollector& out, const CameraView& view) override;
  /// Shadows added in the last collected view (tests, stats).
  int LastCount() const { return _lastCount; }

 private:
  std::shared_ptr<Mesh> _mesh;
  int _lastCount = 0;
};

}  // namespace zarn
