/*
 * Draws a node's sprite as one built-in quad: for each view, Collect filters by layer, alpha and
 * frustum, picks a material, builds the world matrix and passes the quad to the collector. The
 * material for a texture comes from a static cache and is held in _autoMaterial, which SetSprite
 * and VisitFields must refresh whenever they change _sprite.
 */
#include "engine/render/sprite_renderer.h"

#include <unordered_map>

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/render/camera.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(SpriteRenderer);

const std::shared_ptr<Material>& SpriteRenderer::SpriteMaterial(const std::shared_ptr<Texture>& texture) {
  // Keyed by texture id; entries live as long as the program, one per distinct sprite texture.
  static std::unordered_map<uint32_t, std::shared_ptr<Material>> cache;
  // Texture ids start at 1, which leaves 0 for sprites without a texture.
  uint32_t key = texture ? texture->Id() : 0;
  auto& m = cache[key];
  if (!m) m = Material::MakeSprite(texture ? "Sprite " + texture->AssetPath() : "Sprite", texture);
  return m;
}

void SpriteRenderer::SetSprite(std::shared_ptr<Texture> t) {
  _sprite = std::move(t);
  _autoMaterial = SpriteMaterial(_sprite);
}

void SpriteRenderer::VisitFields(FieldVisitor& v) {
  Visit(v, "Sprite", _sprite);
  Visit(v, "Color", _color);
  Visit(v, "Size", _size);
  Visit(v, "Billboard", _billboard);
  Visit(v, "Materials", _materials);
  if (v.Reading()) _autoMaterial = SpriteMaterial(_sprite);
}

void SpriteRenderer::Collect(RenderCollector& out, const CameraView& view) {
  Node& node = GetNode();
  if (view.camera && !(view.camera->CullingMask() & (1u << node.Layer()))) return;
  if (_color.a <= 0) return;
  if (!_autoMaterial) _autoMaterial = SpriteMaterial(_sprite);
  const Material* m = !_materials.empty() && _materials[0] ? _materials[0].get() : _autoMaterial.get();
  Vec3 scale = node.LossyScale();
  Vec3 pos = node.Position();
  // Half a square's diagonal is about 0.707 of its side, so 0.75 of the longer side encloses the
  // quad at any rotation. A 2 by 1 sprite gets 1.5, against a half diagonal of about 1.12.
  float radius = 0.75f * std::max(std::abs(_size.x * scale.x), std::abs(_size.y * scale.y));
  if (!view.frustum.IntersectsSphere(pos, radius)) return;
  // A billboard takes the view's rotation in place of the node's. Otherwise the size is applied
  // first, in the node's own space.
  Mat4 world = _billboard ? Mat4::TRS(pos, view.rotation, Vec3{_size.x * scale.x, _size.y * scale.y, 1})
                          : node.LocalToWorld() * Mat4::TRS({}, Quat::Identity(), {_size.x, _size.y, 1});
  out.Add(Mesh::Builtin(BuiltinMesh::Quad).get(), 0, m, world, _color);
}

}  // namespace zarn
