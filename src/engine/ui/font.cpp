#include "engine/ui/font.h"

#include <stb_truetype.h>

#include <algorithm>

#include "engine/log/log.h"
#include "engine/render/texture.h"

namespace zarn {

struct Font::Impl {
  stbtt_fontinfo info;
  std::vector<unsigned char> scratch;
};

Font::~Font() = default;

std::shared_ptr<Font> Font::FromTtfBytes(std::string bytes, std::string_view source) {
  std::shared_ptr<Font> font(new Font());
  font->_bytes = std::move(bytes);
  font->_impl = std::make_unique<Impl>();
  auto* data = reinterpret_cast<const unsigned char*>(font->_bytes.data());
  int offset = font->_bytes.size() >= 12 ? stbtt_GetFontOffsetForIndex(data, 0) : -1;
  if (offset < 0 || !stbtt_InitFont(&font->_impl->info, data, offset)) {
    Log::Error("Font", std::string(source) + ": not a TrueType font");
    return nullptr;
  }
  int a, d, g;
  stbtt_GetFontVMetrics(&font->_impl->info, &a, &d, &g);
  if (a - d <= 0) {
    Log::Error("Font", std::string(source) + ": bad vertical metrics");
    return nullptr;
  }
  font->_ascent = static_cast<float>(a);
  font->_descent = static_cast<float>(d);
  font->_lineGap = static_cast<float>(g);
  font->_unitScale = 1.0f / static_cast<float>(a - d);
  font->_pixels.assign(static_cast<size_t>(kAtlasSize) * kAtlasSize * 4, 0);
  for (size_t i = 0; i < font->_pixels.size(); i += 4)
    font->_pixels[i] = font->_pixels[i + 1] = font->_pixels[i + 2] = 255;
  font->_texture = std::make_shared<Texture>(kAtlasSize, kAtlasSize, font->_pixels);
  font->_texture->SetWrap(TextureWrap::Clamp);
  font->_dirty = false;
  font->SetAssetPath(std::string(source));
  return font;
}

int Font::GlyphIndex(uint32_t codepoint) const {
  auto it = _glyphIndex.find(codepoint);
  if (it != _glyphIndex.end()) return it->second;
  int g = stbtt_FindGlyphIndex(&_impl->info, static_cast<int>(codepoint));
  _glyphIndex.emplace(codepoint, g);
  return g;
}

bool Font::HasGlyph(uint32_t codepoint) const { return GlyphIndex(codepoint) != 0; }

float Font::Advance(uint32_t codepoint, float size) const {
  int adv, lsb;
  stbtt_GetGlyphHMetrics(&_impl->info, GlyphIndex(codepoint), &adv, &lsb);
  return adv * Scale(size);
}

float Font::Kerning(uint32_t left, uint32_t right, float size) const {
  return stbtt_GetGlyphKernAdvance(&_impl->info, GlyphIndex(left), GlyphIndex(right)) * Scale(size);
}

void Font::ClearAtlas() {
  for (size_t i = 3; i < _pixels.size(); i += 4) _pixels[i] = 0;
  _glyphs.clear();
  _penX = _penY = 1;
  _rowHeight = 0;
  _dirty = true;
  ++_generation;
}

const GlyphEntry& Font::Glyph(uint32_t codepoint, int pixelSize) {
  pixelSize = std::clamp(pixelSize, 1, 256);
  uint64_t key = (static_cast<uint64_t>(codepoint) << 16) | static_cast<uint64_t>(pixelSize);
  if (auto it = _glyphs.find(key); it != _glyphs.end()) return it->second;

  int g = GlyphIndex(codepoint);
  float scale = stbtt_ScaleForPixelHeight(&_impl->info, static_cast<float>(pixelSize));
  int x0, y0, x1, y1;
  stbtt_GetGlyphBitmapBox(&_impl->info, g, scale, scale, &x0, &y0, &x1, &y1);
  int w = x1 - x0, h = y1 - y0;
  GlyphEntry e;
  e.box = {static_cast<float>(x0), static_cast<float>(-y1), static_cast<float>(x1), static_cast<float>(-y0)};
  if (w <= 0 || h <= 0 || w > kAtlasSize - 2 || h > kAtlasSize - 2)
    return _glyphs.emplace(key, e).first->second;

  if (_penX + w + 1 > kAtlasSize) {
    _penX = 1;
    _penY += _rowHeight + 1;
    _rowHeight = 0;
  }
  if (_penY + h + 1 > kAtlasSize) {
    Log::Info("Font", "glyph atlas full; cleared");
    ClearAtlas();
  }
  auto& scratch = _impl->scratch;
  scratch.assign(static_cast<size_t>(w) * h, 0);
  stbtt_MakeGlyphBitmap(&_impl->info, scratch.data(), w, h, w, scale, scale, g);
  for (int row = 0; row < h; ++row) {
    int texRow = kAtlasSize - 1 - (_penY + row);  // the texture keeps rows bottom-up
    uint8_t* dst = &_pixels[(static_cast<size_t>(texRow) * kAtlasSize + _penX) * 4];
    for (int col = 0; col < w; ++col) dst[col * 4 + 3] = scratch[static_cast<size_t>(row) * w + col];
  }
  float inv = 1.0f / kAtlasSize;
  e.uvMin = {_penX * inv, (kAtlasSize - _penY - h) * inv};
  e.uvMax = {(_penX + w) * inv, (kAtlasSize - _penY) * inv};
  e.empty = false;
  _penX += w + 1;
  _rowHeight = std::max(_rowHeight, h);
  _dirty = true;
  return _glyphs.emplace(key, e).first->second;
}

const std::shared_ptr<Texture>& Font::AtlasTexture() {
  if (_dirty) {
    _texture->SetPixels(kAtlasSize, kAtlasSize, _pixels);
    _dirty = false;
  }
  return _texture;
}

}  // namespace zarn
