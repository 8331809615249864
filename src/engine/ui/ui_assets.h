// Fonts and sprite atlases by asset path, loaded once and shared by every UI component that names
// them in scene data. A path that does not load is logged once and gives null.
#pragma once

#include <memory>
#include <string>

namespace zarn {

class Font;
class SpriteAtlas;
class Sprite;

class UiAssets {
 public:
  static std::shared_ptr<SpriteAtlas> Atlas(const std::string& path);
  /// "Fonts/DejaVuSans.ttf" when `path` is empty.
  static std::shared_ptr<Font> GetFont(const std::string& path = "");
  /// A sprite of an atlas by name; null (logged) when either is missing.
  static std::shared_ptr<Sprite> GetSprite(const std::string& atlasPath, const std::string& name);
  /// Drops the cache (tests that change the assets root).
  static void Clear();
};

}  // namespace zarn
