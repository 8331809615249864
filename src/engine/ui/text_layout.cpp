/*
 * Measures each element, splits the run into lines, then positions quads and hit-test cells line
 * by line from the top. The passes share element indices, so measured must hold one entry per
 * element, breaks included. Measure-only calls stop before positioning, which lets FitFontSize try
 * many sizes without rasterising glyphs. Its trials leave no items behind, so a caller must lay
 * out again at the size it returns.
 */
#include "engine/ui/text_layout.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/font.h"
#include "engine/ui/sprite.h"

namespace zarn {

void TextLayoutResult::Clear() {
  items.clear();
  cells.clear();
  contentSize = {};
  lineCount = 0;
}

namespace {

struct Measured {
  float size;
  float advance;
  int sprite;  // resolved sprite index, -1 none
  bool space;
};

struct Line {
  int start, end;  // element range
  float width;     // without trailing spaces
  float ascent, descent, height;
};

int ResolveSprite(const RichText& text, const RichElement& e, const SpriteAtlas* atlas) {
  if (!atlas) return -1;
  // A name takes precedence over an index. Checking through At turns both an unknown name and an
  // out-of-range index into -1.
  int index = e.spriteName >= 0 ? atlas->IndexOf(text.spriteNames[e.spriteName]) : e.sprite;
  return atlas->At(index) ? index : -1;
}

}  // namespace

void LayoutRichText(const RichText& text, Font& font, const SpriteAtlas* atlas, const TextSettings& s,
                    TextLayoutResult& out) {
  out.Clear();
  out.fontSize = s.fontSize;
  // Scratch kept between calls: laying out a steady UI allocates nothing.
  static thread_local std::vector<Measured> measured;
  static thread_local std::vector<Line> lines;
  measured.clear();
  lines.clear();

  const auto& els = text.elements;
  const int n = static_cast<int>(els.size());
  for (int i = 0; i < n; ++i) {
    const RichElement& e = els[i];
    // Relative sizes are factors: 0.5 at a font size of 36 gives 18. Absolute sizes ignore
    // s.fontSize, so FitFontSize can't shrink them.
    Measured m{e.sizeAbsolute ? e.size : s.fontSize * e.size, 0, -1, false};
    m.size = std::clamp(m.size, 0.0f, 4096.0f);
    if (e.kind == RichElement::Kind::Glyph) {
      m.advance = font.Advance(e.codepoint, m.size);
      if (i > 0 && els[i - 1].kind == RichElement::Kind::Glyph && measured[i - 1].size == m.size)
        m.advance += font.Kerning(els[i - 1].codepoint, e.codepoint, m.size);
      m.space = e.codepoint == ' ' || e.codepoint == 0x3000;
    } else if (e.kind == RichElement::Kind::Sprite) {
      m.sprite = ResolveSprite(text, e, atlas);
      if (m.sprite >= 0) {
        const auto& sp = atlas->At(m.sprite);
        float aspect = sp->Height() > 0 ? sp->Width() / sp->Height() : 1;
        m.advance = m.size * aspect;
      }
    }
    measured.push_back(m);
  }

  auto closeLine = [&](int start, int end) {
    Line l{start, end, 0, 0, 0, 0};
    // Trailing spaces and the break are left out of the width, so they don't shift centred or
    // right-aligned lines.
    int lastInk = end - 1;
    while (lastInk >= start && (measured[lastInk].space || els[lastInk].kind == RichElement::Kind::LineBreak))
      --lastInk;
    float maxSize = 0;
    for (int i = start; i < end; ++i) {
      if (els[i].kind == RichElement::Kind::LineBreak) continue;
      if (i <= lastInk) l.width += measured[i].advance;
      maxSize = std::max(maxSize, measured[i].size);
    }
    if (maxSize <= 0) maxSize = s.fontSize;
    l.ascent = font.Ascent(maxSize);
    l.descent = font.Descent(maxSize);
    l.height = font.LineHeight(maxSize) * s.lineSpacing;
    lines.push_back(l);
  };

  // The slack keeps rounding errors from wrapping a line that exactly fills the width.
  const float limit = s.rectSize.x + 1e-3f;
  int lineStart = 0, lastSpace = -1;
  float x = 0;
  for (int i = 0; i < n; ++i) {
    if (els[i].kind == RichElement::Kind::LineBreak) {
      closeLine(lineStart, i + 1);
      lineStart = i + 1;
      x = 0;
      lastSpace = -1;
      continue;
    }
    const Measured& m = measured[i];
    // Spaces never cause a wrap. With a limit of 50 and advances of 10, "ab cdef" overflows at e:
    // the line closes after the space and x restarts at 20 for c and d. With no space to break at,
    // the line ends just before element i. The i > lineStart test leaves an element wider than the
    // limit alone on its line, which also ends the loop.
    while (s.wrap && !m.space && i > lineStart && x + m.advance > limit) {
      if (lastSpace >= lineStart) {
        closeLine(lineStart, lastSpace + 1);
        lineStart = lastSpace + 1;
        lastSpace = -1;
        x = 0;
        for (int k = lineStart; k < i; ++k) x += measured[k].advance;
      } else {
        closeLine(lineStart, i);
        lineStart = i;
        x = 0;
      }
    }
    if (m.space) lastSpace = i;
    x += m.advance;
  }
  // The test order matters: empty text has no lines, so els[n - 1] is not evaluated when n is 0.
  // Empty text still yields one line, and "a" plus a break yields two.
  if (lineStart < n || lines.empty() || els[n - 1].kind == RichElement::Kind::LineBreak)
    closeLine(lineStart, n);

  float total = 0, widest = 0;
  for (const Line& l : lines) {
    total += l.height;
    widest = std::max(widest, l.width);
  }
  out.contentSize = {widest, total};
  out.lineCount = static_cast<int>(lines.size());
  if (s.measureOnly) return;

  int a = static_cast<int>(s.alignment);
  // Needs the alignments numbered row by row from the upper left: value 4 gives 0.5 and 0.5, the
  // centre. The division a / 3 must stay an integer one.
  float fx = (a % 3) * 0.5f, fy = (a / 3) * 0.5f;
  float top = s.rectSize.y - (s.rectSize.y - total) * fy;
  for (const Line& l : lines) {
    // Descent is negative. With ascent 30, descent -10 and height 48, the spare 8 is halved and
    // the baseline lies 34 below top.
    float baseline = top - l.ascent - (l.height - (l.ascent - l.descent)) * 0.5f;
    float pen = (s.rectSize.x - l.width) * fx;
    for (int i = l.start; i < l.end; ++i) {
      const RichElement& e = els[i];
      const Measured& m = measured[i];
      if (e.kind == RichElement::Kind::LineBreak) continue;
      LaidItem item;
      item.element = i;
      item.link = e.link;
      item.cellMin = {pen, baseline + font.Descent(m.size)};
      item.cellMax = {pen + m.advance, baseline + font.Ascent(m.size)};
      if (e.kind == RichElement::Kind::Glyph) {
        item.codepoint = e.codepoint;
        item.pixelSize = std::max(1, static_cast<int>(std::lround(m.size * s.pixelsPerUnit)));
        const GlyphEntry& g = font.Glyph(e.codepoint, item.pixelSize);
        // Scales glyph boxes from raster pixels back to layout units. Size 18 at 1.5 pixels per
        // unit rasterises at 27, so 9 pixels become 6 units. The minimum raster size of 1 prevents
        // a division by zero.
        float k = m.size / item.pixelSize;
        item.min = {pen + g.box.x * k, baseline + g.box.y * k};
        item.max = {pen + g.box.z * k, baseline + g.box.w * k};
        out.cells.push_back(item);
        if (!g.empty && !m.space) out.items.push_back(item);
      } else if (m.sprite >= 0) {
        item.sprite = m.sprite;
        item.min = {pen, baseline + font.Descent(m.size)};
        item.max = {pen + m.advance, item.min.y + m.size};
        out.cells.push_back(item);
        out.items.push_back(item);
      }
      pen += m.advance;
    }
    top -= l.height;
  }
}

float FitFontSize(const RichText& text, Font& font, const SpriteAtlas* atlas, TextSettings s, float minSize,
                  float maxSize, TextLayoutResult& scratch) {
  if (maxSize < minSize) std::swap(minSize, maxSize);
  s.measureOnly = true;
  auto fits = [&](float size) {
    s.fontSize = size;
    LayoutRichText(text, font, atlas, s, scratch);
    return scratch.contentSize.y <= s.rectSize.y + 0.5f && scratch.contentSize.x <= s.rectSize.x + 0.5f;
  };
  if (fits(maxSize)) return maxSize;
  // lo starts at minSize, untested, and afterwards holds only sizes that fitted. From 18 to 72 the
  // gap drops below 0.25 after eight halvings.
  float lo = minSize, hi = maxSize;
  for (int k = 0; k < 10 && hi - lo > 0.25f; ++k) {
    float mid = (lo + hi) * 0.5f;
    if (fits(mid))
      lo = mid;
    else
      hi = mid;
  }
  return std::floor(lo * 4) / 4;
}

}  // namespace zarn
