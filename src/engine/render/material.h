// Material: how a surface is drawn: shader, main colour, main texture and render state. Materials are
// shared: every renderer that holds the same Material sees a change at once (recolouring the ground
// material recolours the ground everywhere). Clone() makes an independent copy named "<name> (Instance)".
// Queue order: lower queues draw first; the hole mask draws before the opaque geometry it cuts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/field_visitor.h"
#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace zarn {

enum class ShaderKind { Lit, Unlit };
// Decal: alpha-blended onto the opaque scene (shadows, markings) but batched like opaque geometry,
// since decals lie flat on surfaces and need no back-to-front order among themselves.
enum class RenderQueue { HoleMask = 1000, Opaque = 2000, Decal = 2500, Transparent = 3000, Overlay = 4000 };
/// None: ignores the hole. Mask: marks the hole's opening (draws no colour or depth). CutByHole: not
/// drawn inside the opening (the ground), so what lies below it shows through.
enum class StencilMode { None, Mask, CutByHole };
enum class CullMode { Back, Front, Off };
enum class BlendMode { Alpha, Additive };

class Material : public Asset {
 public:
  Material();
  explicit Material(std::string name, Color color = Color::White(), ShaderKind shader = ShaderKind::Lit);

  /// Unlit, alpha-blended, no depth write, queue Transparent: what sprites and particles use.
  static std::shared_ptr<Material> MakeSprite(std::string name, std::shared_ptr<Texture> texture = nullptr);
  /// The default material of a renderer that has none: lit white.
  static const std::shared_ptr<Material>& Default();
  /// A JSON material: {"Name", "Color": [r,g,b,a], "Texture", "Shader": "Lit"|"Unlit",
  /// "Queue": "Opaque"|"Transparent"|"HoleMask"|"Overlay", "Stencil": "None"|"Mask"|"CutByHole",
  /// "Cull": "Back"|"Front"|"Off", "Blend": "Alpha"|"Additive", "ZWrite"}. `loadTexture` resolves
  /// the texture path. Unknown values are logged with `source` and left at their defaults.
  static std::shared_ptr<Material> FromJson(
      std::string_view text, std::string_view source,
      std::shared_ptr<Texture> (*loadTexture)(const std::string&) = nullptr);

  std::shared_ptr<Material> Clone() const;

  const std::string& Name() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }
  Color GetColor() const { return _color; }
  void SetColor(Color c) { _color = c; }
  const std::shared_ptr<Texture>& MainTexture() const { return _mainTexture; }
  void SetMainTexture(std::shared_ptr<Texture> t) { _mainTexture = std::move(t); }
  /// Texture coordinate scale and offset of the main texture.
  Vec2 TextureScale() const { return _textureScale; }
  void SetTextureScale(Vec2 s) { _textureScale = s; }
  Vec2 TextureOffset() const { return _textureOffset; }
  void SetTextureOffset(Vec2 o) { _textureOffset = o; }

  ShaderKind Shader() const { return _shader; }
  void SetShader(ShaderKind s) { _shader = s; }
  int Queue() const { return _queue; }
  void SetQueue(RenderQueue q) { _queue = static_cast<int>(q); }
  void SetQueue(int q) { _queue = q; }
  bool IsTransparent() const { return _queue >= static_cast<int>(RenderQueue::Transparent); }
  /// Blended over what is behind (decals and everything transparent).
  bool IsBlended() const { return _queue >= static_cast<int>(RenderQueue::Decal); }
  StencilMode Stencil() const { return _stencil; }
  void SetStencil(StencilMode s) { _stencil = s; }
  CullMode Cull() const { return _cull; }
  void SetCull(CullMode c) { _cull = c; }
  BlendMode Blend() const { return _blend; }
  void SetBlend(BlendMode b) { _blend = b; }
  bool ZWrite() const { return _zWrite; }
  void SetZWrite(bool z) { _zWrite = z; }
  uint32_t Id() const { return _id; }

 private:
  std::string _name;
  Color _color = Color::White();
  std::shared_ptr<Texture> _mainTexture;
  Vec2 _textureScale{1, 1};
  Vec2 _textureOffset;
  ShaderKind _shader = ShaderKind::Lit;
  int _queue = static_cast<int>(RenderQueue::Opaque);
  StencilMode _stencil = StencilMode::None;
  CullMode _cull = CullMode::Back;
  BlendMode _blend = BlendMode::Alpha;
  bool _zWrite = true;
  uint32_t _id;
};

}  // namespace zarn
