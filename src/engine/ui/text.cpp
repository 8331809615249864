/*
 * Keeps a text component's string, parsed form and laid-out result in step and turns them into
 * quads. Setting a new string only marks the parse stale; Layout later parses it, compares a key
 * of its inputs with the key of the cached result and lays out again on a difference. Drawing and
 * link lookup both call Layout first, so the element and link indices they read belong to the
 * current _parsed.
 */
#include "engine/ui/text.h"

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/font.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite.h"
#include "engine/ui/ui_assets.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(Text);

Text::Text() = default;
Text::~Text() = default;

void Text::SetText(std::string text) {
  if (text == _text) return;
  _text = std::move(text);
  _parsedDirty = true;
}

void Text::Awake() {
  if (!_font) _font = UiAssets::GetFont(_fontPath);
  if (!_spriteAtlas && !_atlasPath.empty()) _spriteAtlas = UiAssets::Atlas(_atlasPath);
}

void Text::VisitFields(FieldVisitor& v) {
  Graphic::VisitFields(v);
  std::string text = _text;
  Visit(v, "Text", text);
  // Goes through SetText so that a changed string marks the parse stale, which writing _text
  // directly would not do.
  if (v.Reading()) SetText(std::move(text));
  Visit(v, "Font", _fontPath);
  Visit(v, "SpriteAtlas", _atlasPath);
  Visit(v, "FontSize", FontSize);
  Visit(v, "AutoSize", AutoSize);
  Visit(v, "MinSize", MinSize);
  Visit(v, "MaxSize", MaxSize);
  Visit(v, "Alignment", Alignment);
  Visit(v, "Wrap", Wrap);
  Visit(v, "LineSpacing", LineSpacing);
  if (v.Reading()) {
    // An empty path loads nothing here; Awake or Layout then asks for the font if none is set.
    if (!_fontPath.empty()) _font = UiAssets::GetFont(_fontPath);
    if (!_atlasPath.empty()) _spriteAtlas = UiAssets::Atlas(_atlasPath);
  }
}

const TextLayoutResult& Text::Layout() {
  if (!_font) _font = UiAssets::GetFont(_fontPath);
  if (!_font) {
    _layout.Clear();
    return _layout;
  }
  if (_parsedDirty) {
    ParseRichText(_text, _parsed);
    _parsedDirty = false;
    // A default key has a null font while the key built below has a non-null one, so they can't
    // match and the new text is laid out.
    _key = Key{};
  }
  RectTransform* rt = Rect();
  Canvas* canvas = Canvas::Of(GetNode());
  Key key;
  key.fontSize = FontSize;
  key.minSize = MinSize;
  key.maxSize = MaxSize;
  key.lineSpacing = LineSpacing;
  key.ppu = canvas ? canvas->ScaleFactor() : 1;
  key.rect = rt ? rt->Size() : Vec2{};
  key.alignment = static_cast<int>(Alignment);
  key.wrap = Wrap;
  key.autoSize = AutoSize;
  key.generation = _font->Generation();
  key.font = _font.get();
  key.atlas = _spriteAtlas.get();
  if (key == _key) return _layout;

  TextSettings s;
  s.fontSize = FontSize;
  s.alignment = Alignment;
  s.wrap = Wrap;
  s.lineSpacing = LineSpacing;
  s.rectSize = key.rect;
  s.pixelsPerUnit = key.ppu;
  // _layout is only scratch during the size search; the real layout that follows overwrites it.
  if (AutoSize) s.fontSize = FitFontSize(_parsed, *_font, _spriteAtlas.get(), s, MinSize, MaxSize, _layout);
  LayoutRichText(_parsed, *_font, _spriteAtlas.get(), s, _layout);
  // Rasterising may have filled and cleared the atlas; the key then differs next time.
  key.generation = _font->Generation();
  _key = key;
  return _layout;
}

Vec2 Text::PreferredSize() {
  if (!_font) _font = UiAssets::GetFont(_fontPath);
  if (!_font) return {};
  // Needed here for its parsing; the layout it also makes stays cached.
  if (_parsedDirty) Layout();
  TextSettings s;
  s.fontSize = FontSize;
  s.wrap = Wrap;
  s.lineSpacing = LineSpacing;
  RectTransform* rt = Rect();
  // Without wrapping the width is practically unlimited, so the result is the natural size.
  // FontSize applies even when AutoSize is on.
  s.rectSize = {Wrap && rt ? rt->Size().x : 1e9f, 1e9f};
  s.measureOnly = true;
  TextLayoutResult r;
  LayoutRichText(_parsed, *_font, _spriteAtlas.get(), s, r);
  return r.contentSize;
}

int Text::FindIntersectingLinkIndex(Vec2 screen) {
  RectTransform* rt = Rect();
  if (!rt) return -1;
  const TextLayoutResult& l = Layout();
  Vec2 local = rt->ScreenToLocal(screen) - rt->Rect().Min();
  // Walks cells rather than items, so spaces inside a link respond too. Edges are inclusive, and
  // on a shared edge the earlier cell wins.
  for (const LaidItem& c : l.cells)
    if (c.link >= 0 && local.x >= c.cellMin.x && local.x <= c.cellMax.x && local.y >= c.cellMin.y &&
        local.y <= c.cellMax.y)
      return c.link;
  return -1;
}

std::string Text::FindIntersectingLink(Vec2 screen) {
  int i = FindIntersectingLinkIndex(screen);
  return i >= 0 ? _parsed.links[i] : std::string();
}

void Text::Populate(UiMeshBuilder& b) {
  RectTransform* rt = Rect();
  if (!rt) return;
  const TextLayoutResult& l = Layout();
  if (!_font || l.items.empty()) return;
  Vec2 o = rt->Rect().Min();
  Color base = DrawColor();
  auto styled = [&](const RichElement& e, bool sprite) {
    // Untinted sprites are white but still fade with the text. An element's own alpha multiplies
    // the text's: 0.5 on 0.5 gives 0.25.
    if (!e.hasColor) return sprite && !e.tintWithText ? Color{1, 1, 1, base.a} : base;
    Color c = e.color.ToColor();
    c.a *= base.a;
    return c;
  };
  // Glyphs first, then sprites: two batches however they interleave.
  b.SetTexture(_font->AtlasTexture().get());
  bool anySprite = false;
  for (const LaidItem& it : l.items) {
    if (it.sprite >= 0) {
      anySprite = true;
      continue;
    }
    const GlyphEntry& g = _font->Glyph(it.codepoint, it.pixelSize);
    b.Quad(it.min + o, it.max + o, g.uvMin, g.uvMax, styled(_parsed.elements[it.element], false));
  }
  if (!anySprite || !_spriteAtlas) return;
  b.SetTexture(_spriteAtlas->GetTexture().get());
  for (const LaidItem& it : l.items) {
    if (it.sprite < 0) continue;
    // Not null here: layout keeps only indices the atlas resolves, and a different atlas changes
    // the key and forces a new layout.
    const auto& sp = _spriteAtlas->At(it.sprite);
    b.Quad(it.min + o, it.max + o, sp->UvMin(), sp->UvMax(), styled(_parsed.elements[it.element], true));
  }
}

}  // namespace zarn
