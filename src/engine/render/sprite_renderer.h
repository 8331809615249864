// SpriteRenderer: a textured quad in its node's XY plane (Size in world units, centred on the node),
// drawn unlit and alpha-blended with Color. With Billboard set it turns to face each camera. Without
// a material of its own it uses a shared sprite material per texture.
#pragma once

#include "engine/render/renderer.h"

namespace zarn {

class SpriteRenderer : public Renderer {
  ZARN_COMPONENT(SpriteRenderer)
 public:
  void VisitFields(FieldVisitor& v) override;
  void Collect(RenderCollector& out, const CameraView& view) override;

  const std::shared_ptr<Texture>& Sprite() const { return _sprite; }
  void SetSprite(std::shared_ptr<Texture> t);
  Color GetColor() const { return _color; }
  void SetColor(Color c) { _color = c; }
  Vec2 Size() const { return _size; }
  void SetSize(Vec2 s) { _size = s; }
  bool Billboard() const { return _billboard; }
  void SetBillboard(bool b) { _billboard = b; }

  /// The shared unlit alpha-blended material for a texture (null: plain colour).
  static const std::shared_ptr<Material>& SpriteMaterial(const std::shared_ptr<Texture>& texture);

 private:
  std::shared_ptr<Texture> _sprite;
  std::shared_ptr<Material> _autoMaterial;
  Color _color = Color::White();
  Vec2 _size{1, 1};
  bool _billboard = false;
};

}  // namespace zarn
