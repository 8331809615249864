// Lays parsed rich text out in a rectangle: greedy line breaking at spaces (or inside a word that is
// wider than the line), per-line height from the largest size on the line, the nine alignments, and
// an optional auto size that picks the largest font size in a range that fits. Output is in the
// rectangle's space with the origin at its lower-left corner, y up.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/grid_layout.h"
#include "engine/ui/rich_text.h"

namespace zarn {

class Font;
class SpriteAtlas;

struct TextSettings {
  float fontSize = 36;
  UiAlignment alignment = UiAlignment::UpperLeft;
  bool wrap = true;
  float lineSpacing = 1;  ///< factor of the line height
  Vec2 rectSize;
  float pixelsPerUnit = 1;   ///< screen pixels per layout unit, for the glyph raster size
  bool measureOnly = false;  ///< only contentSize and lineCount (rasterises nothing)
};

struct LaidItem {
  Vec2 min, max;          // drawn quad
  Vec2 cellMin, cellMax;  // the advance box from descender to ascender (hit tests)
  uint32_t codepoint = 0;
  int pixelSize = 0;  // glyph raster size
  int sprite = -1;    // sprite index in the atlas, -1 for a glyph
  int element = 0;    // index into RichText::elements
  int link = -1;
};

struct TextLayoutResult {
  std::vector<LaidItem> items;  // only drawable items (no spaces, no breaks)
  std::vector<LaidItem> cells;  // every glyph and sprite cell, spaces too (link hit tests)
  Vec2 contentSize;
  float fontSize = 0;  // the size used (auto size)
  int lineCount = 0;
  void Clear();
};

/// Lays `text` out. `atlas` resolves sprites (missing sprites take no space).
void LayoutRichText(const RichText& text, Font& font, const SpriteAtlas* atlas, const TextSettings& settings,
                    TextLayoutResult& out);
/// Largest size in [minSize, maxSize] whose layout fits the rectangle (minSize when none does).
float FitFontSize(const RichText& text, Font& font, const SpriteAtlas* atlas, TextSettings settings,
                  float minSize, float maxSize, TextLayoutResult& scratch);

}  // namespace zarn
