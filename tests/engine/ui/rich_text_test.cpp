/*
 * Checks the rich text parser and the text layout built on it. Describe turns a parsed RichText
 * back into a compact string, so a parser case is one input and one expected line, and a tag that
 * stayed literal comes back unchanged. The layout tests put a Text with the shipped font on the
 * fixture's canvas, change its fields and read Layout() again, so they also check that changes are
 * picked up. The last test gives the font loader bytes it must refuse.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/log/log.h"
#include "engine/render/texture.h"
#include "engine/ui/font.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_assets.h"
#include "ui_fixture.h"

namespace zarn {
namespace {

// One token per element, with the style written only where it changes:
// {c=RRGGBBAA} colour, {s=1.25} size factor, {s=40px} absolute size, {l=id} link, "-" for none;
// [N] or [name] a sprite (#RRGGBBAA when it has a colour), | a line break.
std::string Describe(const RichText& t) {
  std::string out, color = "-", size = "1", link = "-";
  char buf[32];
  auto hex = [&](Color32 c) {
    std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X", c.r, c.g, c.b, c.a);
    return std::string(buf);
  };
  for (const RichElement& e : t.elements) {
    // Only glyphs can change the running colour: a sprite or line break repeats the current one,
    // so a sprite's own colour shows up in its brackets and never as {c=...}.
    std::string c = e.kind == RichElement::Kind::Glyph && e.hasColor
                        ? hex(e.color)
                        : (e.kind == RichElement::Kind::Glyph ? "-" : color);
    std::snprintf(buf, sizeof buf, e.sizeAbsolute ? "%gpx" : "%g", e.size);
    std::string s = buf, l = e.link >= 0 ? t.links[e.link] : "-";
    if (c != color) out += "{c=" + (color = c) + "}";
    if (s != size) out += "{s=" + (size = s) + "}";
    if (l != link) out += "{l=" + (link = l) + "}";
    switch (e.kind) {
      case RichElement::Kind::LineBreak:
        out += "|";
        break;
      case RichElement::Kind::Sprite:
        out += "[" + (e.spriteName >= 0 ? t.spriteNames[e.spriteName] : std::to_string(e.sprite));
        if (e.hasColor) out += "#" + hex(e.color);
        out += "]";
        break;
      case RichElement::Kind::Glyph:
        // Outside ASCII the code point is written in decimal, so U+00E9 comes out as U+233.
        if (e.codepoint < 0x80)
          out += static_cast<char>(e.codepoint);
        else
          out += "U+" + std::to_string(e.codepoint);
    }
  }
  return out;
}

// Closing a tag restores the enclosing style and not the default: after the inner gray closes, c
// is cyan again. Percent sizes are taken from the base and do not multiply, so 200% inside 50%
// gives 2, not 1.
TEST(RichTextParse, TagsTheScreensUse) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"<sprite=0>12", "[0]12"},
      {"<sprite=1 color=FFFFFF> WATCH", "[1#FFFFFFFF] WATCH"},
      {"<sprite=0 tint=985318> Watch 1/3", "[0#985318FF] Watch 1/3"},
      {"<size=125%><sprite name=\"gem_pink\" tint=FFFFFF>40", "{s=1.25}[gem_pink#FFFFFFFF]40"},
      {"<color=#00FF00>ok</color>!", "{c=00FF00FF}ok{c=-}!"},
      {"<color=#11223344>x", "{c=11223344}x"},
      {"<color=yellow>[KovelAb]</color> go", "{c=FFFF00FF}[KovelAb]{c=-} go"},
      {"<color=cyan>a<color=gray>b</color>c", "{c=00FFFFFF}a{c=808080FF}b{c=00FFFFFF}c"},
      {"<link=\"https://a.b/c\">here</link> x", "{l=https://a.b/c}here{l=-} x"},
      {"Level\n5", "Level|5"},
      {"a<br>b", "a|b"},
      {"<size=50%>a<size=200%>b</size>c</size>d", "{s=0.5}a{s=2}b{s=0.5}c{s=1}d"},
      {"<size=40>a", "{s=40px}a"},
      {"<noparse><b></noparse>", "<b>"},
  };
  // One RichText serves all the cases, so elements or styles left over from the previous parse
  // would show up in the next result.
  RichText t;
  for (const auto& c : cases) {
    ParseRichText(c.text, t);
    EXPECT_EQ(Describe(t), c.expected) << c.text;
  }
}

// A literal result equals the input character for character, with no style token and no sprite, so
// a tag with one bad part has no partial effect.
TEST(RichTextParse, MalformedAndUnknownTagsStayLiteral) {
  const char* literal[] = {
      "<color=#GGHHII>x",
      "<unknown>x",
      "<sprite>",
      "<sprite=-1>",
      "<sprite=1 glow=2>",
      "<size=abc>",
      "<size=0%>",
      "<color=#FFF>",
      "<b",
      "a<",
      "<>",
      "< color=red>",
      "<color=red",
      "<link=\"x>",
      "</bold>",
      "<sprite name=\"a\" name=\"b\">",
  };
  RichText t;
  for (const char* s : literal) {
    ParseRichText(s, t);
    EXPECT_EQ(Describe(t), s) << s;
  }
  // The first < opens no tag, and the parser must still see the tag that starts right after it.
  ParseRichText("<<color=red>x", t);
  EXPECT_EQ(Describe(t), "<{c=FF0000FF}x");
  ParseRichText("</color></size></link>x", t);  // closing what was never opened: dropped
  EXPECT_EQ(Describe(t), "x");
  ParseRichText("\xFF\xC3\xA9", t);  // a stray byte, then a valid "é"
  EXPECT_EQ(Describe(t), "U+65533U+233");
  EXPECT_EQ(StripRichText("<color=red>Hi</color> <sprite=0><link=\"a\">you</link>"), "Hi you");
}

// Names are matched without regard to case, eight digits carry their own alpha, and five digits or
// an unknown name are refused through the return value.
TEST(RichTextParse, NamedAndHexColours) {
  Color32 c;
  EXPECT_TRUE(ParseUiColor("yellow", c));
  EXPECT_EQ(c, (Color32{255, 255, 0, 255}));
  EXPECT_TRUE(ParseUiColor("GRAY", c));
  EXPECT_EQ(c, (Color32{128, 128, 128, 255}));
  EXPECT_TRUE(ParseUiColor("#98531880", c));
  EXPECT_EQ(c, (Color32{0x98, 0x53, 0x18, 0x80}));
  EXPECT_FALSE(ParseUiColor("#98531", c));
  EXPECT_FALSE(ParseUiColor("mauve", c));
}

// Text layout with the shipped font (the build copies DejaVu Sans into the assets).
class TextLayoutTest : public test::UiFixture {
 protected:
  // The base SetUp comes first because AddText hangs its nodes under the root it creates. A failed
  // ASSERT here makes GoogleTest skip the test body, so no test runs with a null font.
  void SetUp() override {
    UiFixture::SetUp();
    font = UiAssets::GetFont();
    ASSERT_TRUE(font) << "assets/Fonts/DejaVuSans.ttf missing";
  }
  Text* AddText(const char* content, test::RectSpec spec) {
    Text* t = test::AddRect(engine, root, "text", spec)->GetNode().AddComponent<Text>();
    t->SetFont(font);
    t->SetText(content);
    return t;
  }
  std::shared_ptr<Font> font;
};

TEST_F(TextLayoutTest, WrapsAtSpacesAndBreaksWordsLongerThanTheLine) {
  Text* t = AddText("aaaa aaaa", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1000, 400}});
  t->FontSize = 40;
  EXPECT_EQ(t->Layout().lineCount, 1);
  // Four advances give the width of one word, so a rectangle 1.5 words wide holds one word a line,
  // or six single letters: 13 letters then split 6 + 6 + 1.
  float oneWord = font->Advance('a', 40) * 4;
  t->GetNode().GetComponent<RectTransform>()->SetSizeDelta({oneWord * 1.5f, 400});
  EXPECT_EQ(t->Layout().lineCount, 2);
  EXPECT_NEAR(t->Layout().contentSize.x, oneWord, 0.5f);  // the breaking space takes no width
  t->SetText("aaaaaaaaaaaaa");                            // six to a line
  EXPECT_EQ(t->Layout().lineCount, 3);
  t->Wrap = false;
  EXPECT_EQ(t->Layout().lineCount, 1);
}

TEST_F(TextLayoutTest, AlignmentPlacesLinesInTheRectangle) {
  struct Case {
    UiAlignment align;
    float fx, fy;  // where the content's centre sits, as fractions of the rectangle
  } cases[] = {{UiAlignment::UpperLeft, 0, 1},
               {UiAlignment::MiddleCenter, 0.5f, 0.5f},
               {UiAlignment::LowerRight, 1, 0}};
  Text* t = AddText("Hi", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 300}});
  t->FontSize = 50;
  for (const auto& c : cases) {
    t->Alignment = c.align;
    const TextLayoutResult& l = t->Layout();
    ASSERT_FALSE(l.cells.empty());
    float left = l.cells.front().cellMin.x, right = l.cells.back().cellMax.x;
    float w = right - left, h = l.contentSize.y;
    // The free width, 600 - w, is shared out by fx: the centre is at w / 2 for left, 300 for
    // middle and 600 - w / 2 for right.
    EXPECT_NEAR((left + right) / 2, w / 2 + (600 - w) * c.fx, 0.5f);
    // Layout y grows upwards from the rectangle's bottom, so the first line's top is expected at
    // 300 for upper, 150 + h / 2 for middle and h for lower.
    EXPECT_NEAR(l.cells.front().cellMax.y, 300 - (300 - h) * (1 - c.fy), h * 0.5f);
  }
}

TEST_F(TextLayoutTest, AutoSizeShrinksLongTextToFit) {
  Text* t = AddText("The quick brown fox jumps over the lazy dog again and again",
                    {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 120}});
  t->AutoSize = true;
  t->MinSize = 10;
  t->MaxSize = 80;
  const TextLayoutResult& l = t->Layout();
  EXPECT_LT(l.fontSize, 80);
  EXPECT_GT(l.fontSize, 10);
  EXPECT_LE(l.contentSize.y, 120.5f);
  // Short text goes back to MaxSize, so the earlier shrink must not stick.
  t->SetText("Hi");
  EXPECT_EQ(t->Layout().fontSize, 80);
}

TEST_F(TextLayoutTest, InlineSpritesTakeTheirWidthAndTint) {
  // The atlas needs no file: 4 x 2 pixels of 4 bytes, all 255, with both sprites cut from the same
  // texture.
  auto tex = std::make_shared<Texture>(4, 2, std::vector<uint8_t>(4 * 2 * 4, 255));
  auto atlas = SpriteAtlas::FromJson(
      R"({"Sprites": [{"Name": "wide", "Rect": [0, 0, 4, 2]}, {"Name": "gem_pink", "Rect": [0, 0, 2, 2]}]})",
      tex, "test");
  ASSERT_EQ(atlas->Count(), 2u);
  Text* t = AddText("<sprite=0>1<sprite name=\"gem_pink\" tint=FF0000>",
                    {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {800, 200}});
  t->SetSpriteAtlas(atlas);
  t->FontSize = 40;
  t->Alignment = UiAlignment::MiddleLeft;
  const TextLayoutResult& l = t->Layout();
  ASSERT_EQ(l.cells.size(), 3u);
  EXPECT_EQ(l.cells[0].sprite, 0);
  // A sprite is as tall as the font size and keeps its proportions: 40 * 4 / 2 = 80.
  EXPECT_NEAR(l.cells[0].cellMax.x - l.cells[0].cellMin.x, 80, 0.01f);  // twice as wide as tall
  EXPECT_NEAR(l.cells[1].cellMin.x, 80, 0.01f);                         // the digit follows it
  EXPECT_EQ(l.cells[2].sprite, 1);
  EXPECT_EQ(t->Parsed().elements[2].color, (Color32{255, 0, 0, 255}));
  t->SetText("<sprite=7>x");  // an index the atlas lacks takes no room
  EXPECT_NEAR(t->Layout().cells.at(0).cellMin.x, 0, 0.01f);
}

TEST_F(TextLayoutTest, LinkHitTestFindsTheLinkUnderAScreenPoint) {
  SetScreen(540, 960);  // scale 0.5: screen points differ from canvas units
  Text* t = AddText("<link=\"one\">AAAA</link> and <link=\"two\">BBBB</link>",
                    {{0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {100, 0}, {1500, 200}});
  t->FontSize = 60;
  t->Wrap = false;
  t->Alignment = UiAlignment::MiddleLeft;
  canvas->Layout();
  const TextLayoutResult& l = t->Layout();
  float s = canvas->ScaleFactor();
  float y = 960 / 2.0f;
  // The rectangle is pinned by its left edge 100 units in, so at scale 0.5 the text starts at
  // pixel 50; the link samples lie 3 pixels inside either end.
  float left = 100 * s, right = (100 + l.contentSize.x) * s;
  EXPECT_EQ(t->FindIntersectingLink({left + 3, y}), "one");
  EXPECT_EQ(t->FindIntersectingLink({right - 3, y}), "two");
  EXPECT_EQ(t->FindIntersectingLink({(left + right) / 2, y}), "");  // on " and "
  EXPECT_EQ(t->FindIntersectingLink({left + 3, y + 200 * s}), "");  // above the line
  EXPECT_EQ(t->FindIntersectingLink({left - 10, y}), "");
}

TEST(FontLoad, RejectsBytesThatAreNotAFont) {
  // The capture must exist before the load to catch the message, which has to name the file.
  LogCapture log;
  EXPECT_EQ(Font::FromTtfBytes("not a font at all", "bad.ttf"), nullptr);
  EXPECT_TRUE(log.Contains("bad.ttf"));
}

}  // namespace
}  // namespace zarn
