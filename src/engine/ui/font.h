// Font: a TrueType font read through stb_truetype, with a glyph atlas that fills on demand. Layout
// works in font-size units (a size is the pixel height from descender to ascender); glyph bitmaps
// are rasterised at the pixel size they are shown at, so text stays sharp at any canvas scale. When
// the atlas is full it is cleared and Generation() changes: texts lay themselves out again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/field_visitor.h"
#include "engine/core/math.h"

namespace zarn {

class Texture;

struct GlyphEntry {
  Vec2 uvMin, uvMax;
  /// Bitmap box in pixels relative to the pen on the baseline, y up (x0, y0, x1, y1).
  Vec4 box;
  bool empty = true;  // nothing to draw (space)
};

class Font : public Asset {
 public:
  ~Font() override;
  /// Parses TTF bytes; null (logged under `source`) when they are not a font.
  static std::shared_ptr<Font> FromTtfBytes(std::string bytes, std::string_view source);

  // Metrics for a font size, in the same units as the size.
  float Ascent(float size) const { return _ascent * Scale(size); }
  float Descent(float size) const { return _descent * Scale(size); }  ///< negative
  float LineHeight(float size) const { return (_ascent - _descent + _lineGap) * Scale(size); }
  float Advance(uint32_t codepoint, float size) const;
  float Kerning(uint32_t left, uint32_t right, float size) const;
  bool HasGlyph(uint32_t codepoint) const;

  /// The glyph at an integer pixel size, rasterised into the atlas on first use. Stays valid until
  /// the atlas is cleared (Generation changes).
  const GlyphEntry& Glyph(uint32_t codepoint, int pixelSize);
  /// The atlas texture; uploads the glyphs added since the last call.
  const std::shared_ptr<Texture>& AtlasTexture();
  uint32_t Generation() const { return _generation; }
  int AtlasSize() const { return kAtlasSize; }

 private:
  Font() = default;
  float Scale(float size) const { return size * _unitScale; }
  int GlyphIndex(uint32_t codepoint) const;
  void ClearAtlas();

  static constexpr int kAtlasSize = 1024;
  struct Impl;
  std::unique_ptr<Impl> _impl;
  std::string _bytes;
  float _ascent = 0, _descent = 0, _lineGap = 0;  // font units
  float _unitScale = 0;                           // font size 1 in font units
  std::unordered_map<uint64_t, GlyphEntry> _glyphs;
  mutable std::unordered_map<uint32_t, int> _glyphIndex;
  std::vector<uint8_t> _pixels;  // RGBA, rows bottom-up
  std::shared_ptr<Texture> _texture;
  bool _dirty = true;
  int _penX = 1, _penY = 1, _rowHeight = 0;  // shelf packing from the top-left of the image
  uint32_t _generation = 1;
};

}  // namespace zarn
