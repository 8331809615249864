// Text: a rich UI text (markup in rich_text.h) drawn in its node's rectangle with a TTF font and an
// optional sprite atlas for inline sprites. The layout is cached and redone only when the text,
// its settings, its rectangle, the canvas scale or the font's atlas change.
#pragma once

#include <memory>
#include <string>

#include "engine/ui/graphic.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/text_layout.h"

namespace zarn {

class Font;
class SpriteAtlas;

class Text : public Graphic {
  ZARN_COMPONENT(Text)
 public:
  Text();
  ~Text() override;

  const std::string& GetText() const { return _text; }
  void SetText(std::string text);

  float FontSize = 36;
  bool AutoSize = false;
  float MinSize = 18, MaxSize = 72;
  UiAlignment Alignment = UiAlignment::MiddleCenter;
  bool Wrap = true;
  float LineSpacing = 1;

  const std::shared_ptr<Font>& GetFont() const { return _font; }
  void SetFont(std::shared_ptr<Font> font) { _font = std::move(font); }
  const std::shared_ptr<SpriteAtlas>& GetSpriteAtlas() const { return _spriteAtlas; }
  void SetSpriteAtlas(std::shared_ptr<SpriteAtlas> atlas) { _spriteAtlas = std::move(atlas); }

  /// Id of the link under a screen point, or "" when there is none.
  std::string FindIntersectingLink(Vec2 screen);
  /// Index of that link in the parsed text, or -1.
  int FindIntersectingLinkIndex(Vec2 screen);
  /// Lays out now (if anything changed) and returns the result; positions from the rect's lower-left.
  const TextLayoutResult& Layout();
  const RichText& Parsed() const { return _parsed; }
  /// Size the text needs at its font size with the rectangle's width (height unbounded).
  Vec2 PreferredSize();

  void Awake() override;
  void Populate(UiMeshBuilder& builder) override;
  void VisitFields(FieldVisitor& v) override;

 private:
  std::string _text;
  std::string _fontPath, _atlasPath;  // scene data
  std::shared_ptr<Font> _font;
  std::shared_ptr<SpriteAtlas> _spriteAtlas;
  RichText _parsed;
  TextLayoutResult _layout;
  bool _parsedDirty = true;
  // What the cached layout was made for.
  struct Key {
    float fontSize = -1, minSize = 0, maxSize = 0, lineSpacing = 0, ppu = 0;
    Vec2 rect{-1, -1};
    int alignment = -1;
    bool wrap = false, autoSize = false;
    uint32_t generation = 0;
    const void* font = nullptr;
    const void* atlas = nullptr;
    bool operator==(const Key&) const = default;
  } _key;
};

}  // namespace zarn
