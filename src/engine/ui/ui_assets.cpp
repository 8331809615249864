#include "engine/ui/ui_assets.h"

#include <unordered_map>

#include "engine/assets/paths.h"
#include "engine/assets/resources.h"
#include "engine/log/log.h"
#include "engine/render/texture.h"
#include "engine/ui/font.h"
#include "engine/ui/sprite.h"

namespace zarn {

namespace {
constexpr const char* kDefaultFont = "Fonts/DejaVuSans.ttf";

struct Cache {
  // A failed load is remembered as null so it is logged once.
  std::unordered_map<std::string, std::shared_ptr<SpriteAtlas>> atlases;
  std::unordered_map<std::string, std::shared_ptr<Font>> fonts;
};
Cache& GetCache() {
  static Cache cache;
  return cache;
}

// Asset fields of these types in scene and record data load through Resources: a font from .ttf,
// a sprite from a whole .png (atlases are named by path in UI components instead).
bool RegisterLoaders() {
  Resources::RegisterLoader<Font>(
      {".ttf"}, [](const AssetSource& s) { return Font::FromTtfBytes(std::string(s.bytes), s.fileName); });
  Resources::RegisterLoader<Sprite>({".png"}, [](const AssetSource& s) -> std::shared_ptr<Sprite> {
    auto texture = Texture::FromImageBytes(s.bytes.data(), s.bytes.size(), s.fileName);
    if (!texture) return nullptr;
    std::string_view stem = s.resourcePath.substr(s.resourcePath.find_last_of('/') + 1);
    return Sprite::FromTexture(std::move(texture), std::string(stem));
  });
  return true;
}
[[maybe_unused]] const bool kLoadersRegistered = RegisterLoaders();
}  // namespace

std::shared_ptr<SpriteAtlas> UiAssets::Atlas(const std::string& path) {
  auto& c = GetCache().atlases;
  if (auto it = c.find(path); it != c.end()) return it->second;
  auto atlas = SpriteAtlas::Load(path);
  c.emplace(path, atlas);
  return atlas;
}

std::shared_ptr<Font> UiAssets::GetFont(const std::string& requested) {
  const std::string path = requested.empty() ? kDefaultFont : requested;
  auto& c = GetCache().fonts;
  if (auto it = c.find(path); it != c.end()) return it->second;
  std::string bytes;
  std::shared_ptr<Font> font;
  if (Files::ReadAll(Paths::Asset(path), bytes))
    font = Font::FromTtfBytes(std::move(bytes), path);
  else
    Log::Error("UiAssets", "cannot read font " + path);
  c.emplace(path, font);
  return font;
}

std::shared_ptr<Sprite> UiAssets::GetSprite(const std::string& atlasPath, const std::string& name) {
  auto atlas = Atlas(atlasPath);
  if (!atlas) return nullptr;
  const auto& s = atlas->Find(name);
  if (!s) Log::Error("UiAssets", atlasPath + ": no sprite \"" + name + "\"");
  return s;
}

void UiAssets::Clear() {
  GetCache().atlases.clear();
  GetCache().fonts.clear();
}

}  // namespace zarn
