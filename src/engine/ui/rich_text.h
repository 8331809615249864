// Rich text markup: the tags UI texts use, parsed into a flat list of glyphs, inline sprites and
// line breaks that each carry their style.
//   <sprite=N>  <sprite=N color=RRGGBB>  <sprite=N tint=RRGGBB>  <sprite name="gem" tint=RRGGBB>
//   <size=125%> <size=40> </size>   <color=#RRGGBB> <color=#RRGGBBAA> <color=yellow> </color>
//   <link="id">...</link>   <br>   <noparse>literal</noparse>   and "\n"
// A tag that is not one of these, or is malformed, stays in the text as literal characters. A
// closing tag with nothing open is dropped. Invalid UTF-8 reads as U+FFFD. Nothing here throws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace zarn {

struct RichElement {
  enum class Kind : uint8_t { Glyph, Sprite, LineBreak };
  Kind kind = Kind::Glyph;
  bool hasColor = false;      // colour from a tag (glyphs) or a color/tint attribute (sprites)
  bool sizeAbsolute = false;  // size is a font size, not a factor of the text's size
  bool tintWithText = false;  // sprite drawn in the text's colour (tint=1)
  uint32_t codepoint = 0;
  int sprite = -1;      // sprite index, or -1 when named
  int spriteName = -1;  // index into RichText::spriteNames
  int link = -1;        // index into RichText::links
  float size = 1;
  Color32 color;
};

struct RichText {
  std::vector<RichElement> elements;
  std::vector<std::string> links;
  std::vector<std::string> spriteNames;
  void Clear();
};

/// Parses `text` into `out` (cleared first; its buffers are reused).
void ParseRichText(std::string_view text, RichText& out);
/// "#RRGGBB", "#RRGGBBAA", "RRGGBB", "RRGGBBAA" or a colour name (yellow, cyan, gray, ...).
bool ParseUiColor(std::string_view text, Color32& out);
/// The text with the tags removed (what a reader sees).
std::string StripRichText(std::string_view text);

}  // namespace zarn
