#include "engine/render/blob_shadows.h"

#include <algorithm>
#include <cmath>

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/render/light.h"
#include "engine/render/render_system.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(BlobShadows);

void BlobShadows::VisitFields(FieldVisitor& v) {
  Visit(v, "Mesh", _mesh);
  Visit(v, "Materials", _materials);
  Visit(v, "PlaneY", PlaneY);
  Visit(v, "Lift", Lift);
  Visit(v, "HalfWidth", HalfWidth);
  Visit(v, "MaxRadius", MaxRadius);
  Visit(v, "FadeHeight", FadeHeight);
  Visit(v, "Opacity", Opacity);
  Visit(v, "Spread", Spread);
}

void BlobShadows::Collect(RenderCollector& out, const CameraView&) {
  // The shadow map, when on, draws these shadows itself.
  if (const RenderSystem* render = RenderSystem::Current(); render && render->ShadowMapOn()) return;
  if (_mesh && !_materials.empty() && _materials[0]) out.AddLatePass(this);
}

void BlobShadows::CollectLate(RenderCollector& out, const CameraView&) {
  const Material* shadow = _materials[0].get();
  // The main light's travel direction sets where a raised object's shadow falls.
  Vec2 shift{0, 0};
  Light* lights[2];
  if (Light::PickLights(lights) > 0) {
    Vec3 d = lights[0]->Direction().Normalized();
    if (d.y < -0.2f) shift = {d.x / -d.y, d.z / -d.y};
  }
  const float centreX = GetNode().Position().x;
  const size_t n = out.Count();
  _lastCount = 0;
  for (size_t i = 0; i < n; ++i) {
    const Material* m = out.MaterialAt(i);
    if (m == shadow || m->Shader() != ShaderKind::Lit ||
        m->Queue() != static_cast<int>(RenderQueue::Opaque) || m->Stencil() != StencilMode::None)
      continue;
    const Mesh* mesh = out.MeshAt(i);
    const float* w = out.ModelAt(i);  // column-major: column c at w[4c]
    const Vec3 c = mesh->BoundsCenter(), e = mesh->BoundsExtents();
    const Vec3 centre{w[0] * c.x + w[4] * c.y + w[8] * c.z + w[12],
                      w[1] * c.x + w[5] * c.y + w[9] * c.z + w[13],
                      w[2] * c.x + w[6] * c.y + w[10] * c.z + w[14]};
    // Half extents of the world-space box around the rotated bounds, but no more than the bounding
    // sphere (a rolling ball's box grows with its turn, the ball does not).
    auto len2 = [&](int col) {
      return w[4 * col] * w[4 * col] + w[4 * col + 1] * w[4 * col + 1] + w[4 * col + 2] * w[4 * col + 2];
    };
    const float radius = mesh->BoundsRadius() * std::sqrt(std::max({len2(0), len2(1), len2(2)}));
    auto half = [&](int row) {
      return std::min(radius,
                      std::fabs(w[row]) * e.x + std::fabs(w[4 + row]) * e.y + std::fabs(w[8 + row]) * e.z);
    };
    const float hx = half(0), hy = half(1), hz = half(2);
    if (std::max({hx, hy, hz}) > MaxRadius || std::fabs(centre.x - centreX) > HalfWidth) continue;
    const float height = centre.y - hy - PlaneY;
    if (height < -0.01f) continue;  // sunk below the surface: falling into the hole
    const float fade = std::clamp(1 - std::max(height, 0.0f) / FadeHeight, 0.0f, 1.0f);
    if (fade <= 0) continue;
    // The shadow runs from the object's foot to where its top falls: centred half way, stretched along.
    const float top = centre.y + hy - PlaneY;
    Mat4 model = Mat4::TRS(
        {centre.x + shift.x * top * 0.5f, PlaneY + Lift, centre.z + shift.y * top * 0.5f}, Quat::Identity(),
        {2 * hx * Spread + std::fabs(shift.x) * top, 1, 2 * hz * Spread + std::fabs(shift.y) * top});
    out.Add(_mesh.get(), 0, shadow, model, {1, 1, 1, Opacity * fade});
    ++_lastCount;
  }
}

}  // namespace zarn
