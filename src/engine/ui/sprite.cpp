/*
 * Builds sprites, which are pixel rectangles with precomputed texture coordinates, and atlases
 * that parse a list of them from JSON. Load reads the file and obtains the texture first, then
 * hands both to FromJson, which needs the texture height to flip the rectangles. Lookups return
 * references to stored pointers and signal a miss with a shared null, so callers must test the
 * result.
 */
#include "engine/ui/sprite.h"

#include "engine/assets/json.h"
#include "engine/assets/paths.h"
#include "engine/log/log.h"
#include "engine/render/texture.h"

namespace zarn {

namespace {
// At and Find return by reference, so a miss needs a null pointer that outlives the call.
const std::shared_ptr<Sprite> kNoSprite;
}

Sprite::Sprite(std::string name, std::shared_ptr<Texture> texture, Vec4 rectPixels, Vec4 border)
    : _name(std::move(name)), _texture(std::move(texture)), _rect(rectPixels), _border(border) {
  // A missing or zero-sized texture counts as 1 pixel to avoid dividing by zero. On a 256 by 128
  // texture, the rectangle {64, 32, 64, 32} maps to (0.25, 0.25) and (0.5, 0.5).
  float tw = _texture && _texture->Width() > 0 ? static_cast<float>(_texture->Width()) : 1;
  float th = _texture && _texture->Height() > 0 ? static_cast<float>(_texture->Height()) : 1;
  _uvMin = {_rect.x / tw, _rect.y / th};
  _uvMax = {(_rect.x + _rect.z) / tw, (_rect.y + _rect.w) / th};
}

std::shared_ptr<Sprite> Sprite::FromTexture(std::shared_ptr<Texture> texture, std::string name) {
  Vec4 r{0, 0, texture ? static_cast<float>(texture->Width()) : 1,
         texture ? static_cast<float>(texture->Height()) : 1};
  return std::make_shared<Sprite>(std::move(name), std::move(texture), r);
}

std::shared_ptr<SpriteAtlas> SpriteAtlas::FromJson(std::string_view json, std::shared_ptr<Texture> texture,
                                                   std::string_view source) {
  auto atlas = std::make_shared<SpriteAtlas>();
  atlas->_texture = texture;
  Json doc;
  // Failure gives an empty atlas, not null; Load uses the result without a check.
  if (!ParseJson(json, source, doc)) return atlas;
  const Json* list = doc.is_object() && doc.contains("Sprites") ? &doc["Sprites"] : nullptr;
  if (!list || !list->is_array()) {
    Log::Error("SpriteAtlas", std::string(source) + ": no \"Sprites\" array");
    return atlas;
  }
  float th = texture ? static_cast<float>(texture->Height()) : 0;
  auto numbers = [](const Json& j, float out[4]) {
    if (!j.is_array() || j.size() != 4) return false;
    for (int i = 0; i < 4; ++i) {
      if (!j[i].is_number()) return false;
      out[i] = j[i].get<float>();
    }
    return true;
  };
  for (size_t i = 0; i < list->size(); ++i) {
    const Json& e = (*list)[i];
    float r[4], b[4] = {0, 0, 0, 0};
    if (!e.is_object() || !e.contains("Name") || !e["Name"].is_string() || !e.contains("Rect") ||
        !numbers(e["Rect"], r) || (e.contains("Border") && !numbers(e["Border"], b))) {
      Log::Error("SpriteAtlas", std::string(source) + ": /Sprites/" + std::to_string(i) +
                                    " needs \"Name\" and \"Rect\": [x, y, w, h]");
      // The rejected entry takes no slot, so sprites after it get lower indices than their array
      // positions.
      continue;
    }
    // Rectangles are given from the top-left; textures keep rows bottom-up.
    Vec4 rect{r[0], th - r[1] - r[3], r[2], r[3]};
    // With a 256 pixel high texture, [10, 20, 30, 40] gets y = 256 - 20 - 40 = 196.
    atlas->_sprites.push_back(
        std::make_shared<Sprite>(e["Name"].get<std::string>(), texture, rect, Vec4{b[0], b[1], b[2], b[3]}));
  }
  return atlas;
}

std::shared_ptr<SpriteAtlas> SpriteAtlas::Load(const std::string& assetPath) {
  std::string text;
  if (!Files::ReadAll(Paths::Asset(assetPath), text)) {
    Log::Error("SpriteAtlas", "cannot read " + assetPath);
    return nullptr;
  }
  std::shared_ptr<Texture> texture;
  if (auto doc = TryParseJson(text, assetPath);
      doc && doc->is_object() && doc->contains("Texture") && (*doc)["Texture"].is_string()) {
    std::string texPath = (*doc)["Texture"].get<std::string>();
    std::string bytes;
    if (Files::ReadAll(Paths::Asset(texPath), bytes))
      texture = Texture::FromImageBytes(bytes.data(), bytes.size(), texPath);
    else
      Log::Error("SpriteAtlas", assetPath + ": cannot read texture " + texPath);
  }
  // Reached when no texture is named, its file can't be read or decoding yields null; the sprites
  // are then built on this fallback.
  if (!texture) texture = Texture::White();
  auto atlas = FromJson(text, texture, assetPath);
  atlas->SetAssetPath(assetPath);
  return atlas;
}

const std::shared_ptr<Sprite>& SpriteAtlas::At(int index) const {
  // Negative indices are expected: ResolveSprite passes on the -1 that IndexOf gives for an
  // unknown name.
  if (index < 0 || static_cast<size_t>(index) >= _sprites.size()) return kNoSprite;
  return _sprites[index];
}

const std::shared_ptr<Sprite>& SpriteAtlas::Find(std::string_view name) const {
  int i = IndexOf(name);
  return i < 0 ? kNoSprite : _sprites[i];
}

int SpriteAtlas::IndexOf(std::string_view name) const {
  // Linear search; among duplicate names the first entry wins.
  for (size_t i = 0; i < _sprites.size(); ++i)
    if (_sprites[i]->Name() == name) return static_cast<int>(i);
  return -1;
}

}  // namespace zarn
