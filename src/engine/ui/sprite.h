// Sprites come from atlases: one texture and a JSON list of named rectangles,
//   {"Texture": "UI/Common.png", "Sprites": [{"Name": "gem", "Rect": [x, y, w, h], "Border": [l, b, r, t]}]}
// with rectangles in pixels from the image's top-left corner (as image editors show them) and an
// optional nine-slice border. The order of "Sprites" is the index rich text uses for <sprite=N>.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/field_visitor.h"
#include "engine/core/math.h"

namespace zarn {

class Texture;

class Sprite : public Asset {
 public:
  Sprite(std::string name, std::shared_ptr<Texture> texture, Vec4 rectPixels, Vec4 border = {});
  /// A sprite covering a whole texture.
  static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<Texture> texture, std::string name = "");

  const std::string& Name() const { return _name; }
  const std::shared_ptr<Texture>& GetTexture() const { return _texture; }
  float Width() const { return _rect.z; }   ///< pixels
  float Height() const { return _rect.w; }  ///< pixels
  /// Nine-slice border in pixels: left, bottom, right, top.
  Vec4 Border() const { return _border; }
  Vec2 UvMin() const { return _uvMin; }
  Vec2 UvMax() const { return _uvMax; }

 private:
  std::string _name;
  std::shared_ptr<Texture> _texture;
  Vec4 _rect;  // x, y from the bottom-left, width, height
  Vec4 _border;
  Vec2 _uvMin, _uvMax;
};

class SpriteAtlas : public Asset {
 public:
  /// Parses the atlas JSON for `texture`; bad entries are logged under `source` and skipped.
  static std::shared_ptr<SpriteAtlas> FromJson(std::string_view json, std::shared_ptr<Texture> texture,
                                               std::string_view source);
  /// Loads "<path>" (the JSON under the assets root) and the texture it names.
  static std::shared_ptr<SpriteAtlas> Load(const std::string& assetPath);

  size_t Count() const { return _sprites.size(); }
  /// Sprite by index, or null when out of range.
  const std::shared_ptr<Sprite>& At(int index) const;
  /// Sprite by name, or null.
  const std::shared_ptr<Sprite>& Find(std::string_view name) const;
  /// Index of a named sprite, or -1.
  int IndexOf(std::string_view name) const;
  const std::shared_ptr<Texture>& GetTexture() const { return _texture; }

 private:
  std::shared_ptr<Texture> _texture;
  std::vector<std::shared_ptr<Sprite>> _sprites;
};

}  // namespace zarn
