/*
 * Turns marked-up text into styled elements in one left-to-right pass. The scanning loop hands the
 * inside of a possible tag to a splitter and then to a handler, which either changes a style
 * stack, emits an element or refuses it, in which case the loop emits the '<' as a character and
 * goes on from the next one. Elements copy the current stack tops when they are created, so a
 * later closing tag does not affect them. The stacks live for one parse, so a style left open runs
 * to the end of the text. Stripping uses the same parse, so both agree on what counts as a tag.
 */
#include "engine/ui/rich_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

#include "engine/core/utf8.h"

namespace zarn {

// The three lists are emptied together because elements hold indices into the other two.
void RichText::Clear() {
  elements.clear();
  links.clear();
  spriteNames.clear();
}

namespace {

constexpr size_t kMaxTagLength = 128;
constexpr int kMaxDepth = 32;

bool Hex(char c, int& v) {
  if (c >= '0' && c <= '9')
    v = c - '0';
  else if (c >= 'a' && c <= 'f')
    v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    v = c - 'A' + 10;
  else
    return false;
  return true;
}

struct NamedColor {
  const char* name;
  Color32 color;
};
// Names here must be lower case: the lookup folds only the input before comparing.
constexpr NamedColor kNamed[] = {
    {"black", {0, 0, 0, 255}},           {"white", {255, 255, 255, 255}}, {"red", {255, 0, 0, 255}},
    {"green", {0, 255, 0, 255}},         {"blue", {0, 0, 255, 255}},      {"yellow", {255, 255, 0, 255}},
    {"cyan", {0, 255, 255, 255}},        {"magenta", {255, 0, 255, 255}}, {"gray", {128, 128, 128, 255}},
    {"grey", {128, 128, 128, 255}},      {"orange", {255, 128, 0, 255}},  {"purple", {160, 32, 240, 255}},
    {"lightblue", {173, 216, 230, 255}}, {"lime", {0, 255, 0, 255}},      {"brown", {165, 42, 42, 255}},
};

// A stack whose depth can exceed what it stores, so closing tags stay balanced.
template <class T>
struct StyleStack {
  T items[kMaxDepth];
  int depth = 0;
  void Push(T v) {
    // Past the limit only the depth grows. With 33 colours open, Top() still gives the 32nd, and
    // the first closing tag brings the depth back to 32 without losing a stored style.
    if (depth < kMaxDepth) items[depth] = v;
    ++depth;
  }
  bool Pop() {
    if (depth == 0) return false;
    --depth;
    return true;
  }
  bool Empty() const { return depth == 0; }
  // Needs a non-empty stack; at depth 0 the index would be -1.
  const T& Top() const { return items[(depth < kMaxDepth ? depth : kMaxDepth) - 1]; }
};

struct Size {
  float value;
  bool absolute;
};

// Reads the tag body "name=value key=value key="quoted"" into name, value and attributes.
struct TagParts {
  std::string_view name, value;
  bool hasValue = false;
  struct Attr {
    std::string_view key, value;
  } attrs[4];
  int attrCount = 0;
};

// Reads one value at `i` and moves `i` past it. A quoted value may be empty or hold spaces; an
// unquoted one ends at a space, quote or '=' and must not be empty, so "color=" is refused.
bool ReadValue(std::string_view s, size_t& i, std::string_view& out) {
  if (i < s.size() && s[i] == '"') {
    size_t end = s.find('"', i + 1);
    if (end == std::string_view::npos) return false;
    out = s.substr(i + 1, end - i - 1);
    i = end + 1;
    return true;
  }
  size_t start = i;
  while (i < s.size() && s[i] != ' ' && s[i] != '"' && s[i] != '=') ++i;
  out = s.substr(start, i - start);
  return !out.empty();
}

// Splits "sprite=3 tint=1" into name "sprite", value "3" and one attribute, tint with "1". The
// views point into `s`, so the parts must not outlive the text. Trailing spaces are accepted, but
// a fifth attribute or one without '=' refuses the whole tag.
bool SplitTag(std::string_view s, TagParts& t) {
  size_t i = 0;
  while (i < s.size() && (std::isalpha(static_cast<unsigned char>(s[i])) || (i == 0 && s[i] == '/'))) ++i;
  t.name = s.substr(0, i);
  if (t.name.empty() || t.name == "/") return false;
  if (i < s.size() && s[i] == '=') {
    ++i;
    if (!ReadValue(s, i, t.value)) return false;
    t.hasValue = true;
  }
  while (i < s.size()) {
    if (s[i] != ' ') return false;
    while (i < s.size() && s[i] == ' ') ++i;
    if (i == s.size()) break;
    size_t k = i;
    while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) ++i;
    if (i == k || i >= s.size() || s[i] != '=' || t.attrCount == 4) return false;
    auto& a = t.attrs[t.attrCount++];
    a.key = s.substr(k, i - k);
    ++i;
    if (!ReadValue(s, i, a.value)) return false;
  }
  return true;
}

bool ParseNumber(std::string_view s, float& out) {
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  // The whole string has to be consumed, so "12abc" fails instead of reading as 12.
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && out == out;  // rejects NaN
}

bool ParseIndex(std::string_view s, int& out) {
  if (s.empty() || s.size() > 6) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && out >= 0;
}

// Decodes one codepoint at `i`, which must be inside `s`, and advances by at least one byte even
// on bad input, so the callers' loops end. Example: E2 82 AC starts as 0x2, becomes 0x82, then
// 0x20AC.
uint32_t DecodeUtf8(std::string_view s, size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    ++i;
    return b;
  }
  int len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  uint32_t cp = b & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) {
      // Only the lead byte is skipped, so a valid character right after a broken sequence
      // survives: C3 41 gives U+FFFD and then 'A'.
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  // Smallest codepoint that needs each length. C0 80 decodes to 0, below 0x80, so this overlong
  // form becomes one U+FFFD with both bytes consumed.
  static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  i += len;
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  return cp;
}

}  // namespace

bool ParseUiColor(std::string_view s, Color32& out) {
  if (!s.empty() && s[0] == '#')
    s.remove_prefix(1);
  else {
    for (const auto& n : kNamed)
      if (s.size() == std::strlen(n.name) && std::equal(s.begin(), s.end(), n.name, [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == b;
          })) {
        out = n.color;
        return true;
      }
  }
  // Hex needs six or eight digits, with alpha 255 when it is left out: "FF8000" gives 255, 128, 0,
  // 255. `out` is written only on success.
  if (s.size() != 6 && s.size() != 8) return false;
  uint8_t ch[4] = {0, 0, 0, 255};
  for (size_t k = 0; k < s.size(); k += 2) {
    int hi, lo;
    if (!Hex(s[k], hi) || !Hex(s[k + 1], lo)) return false;
    ch[k / 2] = static_cast<uint8_t>(hi * 16 + lo);
  }
  out = {ch[0], ch[1], ch[2], ch[3]};
  return true;
}

namespace {

struct Parser {
  RichText& out;
  StyleStack<Color32> colors;
  StyleStack<Size> sizes;
  StyleStack<int> links;

  // Only the innermost entry counts, so nested sizes do not multiply: a 50% inside a 50% is still
  // 0.5.
  RichElement Styled(RichElement::Kind kind) const {
    RichElement e;
    e.kind = kind;
    if (!colors.Empty()) {
      e.hasColor = true;
      e.color = colors.Top();
    }
    if (!sizes.Empty()) {
      e.size = sizes.Top().value;
      e.sizeAbsolute = sizes.Top().absolute;
    }
    e.link = links.Empty() ? -1 : links.Top();
    return e;
  }

  // True when `body` is a tag this markup knows and it was applied.
  bool Apply(std::string_view body) {
    TagParts t;
    if (!SplitTag(body, t)) return false;
    if (t.name[0] == '/') {
      if (t.hasValue || t.attrCount) return false;
      if (t.name == "/color")
        colors.Pop();
      else if (t.name == "/size")
        sizes.Pop();
      else if (t.name == "/link")
        links.Pop();
      else
        return false;
      return true;
    }
    if (t.name == "br" && !t.hasValue && !t.attrCount) {
      out.elements.push_back(Styled(RichElement::Kind::LineBreak));
      return true;
    }
    if (t.name == "color" && t.hasValue && !t.attrCount) {
      Color32 c;
      if (!ParseUiColor(t.value, c)) return false;
      colors.Push(c);
      return true;
    }
    if (t.name == "size" && t.hasValue && !t.attrCount) {
      std::string_view v = t.value;
      // "125%" becomes the factor 1.25, while "40" and "40px" both become an absolute 40.
      bool percent = !v.empty() && v.back() == '%';
      if (percent)
        v.remove_suffix(1);
      else if (v.size() > 2 && v.substr(v.size() - 2) == "px")
        v.remove_suffix(2);
      float n;
      // The upper bound also turns away infinity, which from_chars accepts.
      if (!ParseNumber(v, n) || n <= 0 || n > 10000) return false;
      sizes.Push(percent ? Size{n / 100.0f, false} : Size{n, true});
      return true;
    }
    if (t.name == "link" && !t.attrCount) {
      if (out.links.size() >= 0xFFFF) return false;
      // Each opening tag adds its own entry, even for a repeated id, so two links with the same id
      // have different indices. The id is copied and does not depend on the input text.
      out.links.emplace_back(t.hasValue ? t.value : std::string_view{});
      links.Push(static_cast<int>(out.links.size() - 1));
      return true;
    }
    if (t.name == "sprite") {
      RichElement e = Styled(RichElement::Kind::Sprite);
      e.hasColor = false;  // sprites keep their own colours unless told
      bool named = false;
      if (t.hasValue && !ParseIndex(t.value, e.sprite)) return false;
      for (int k = 0; k < t.attrCount; ++k) {
        const auto& a = t.attrs[k];
        // A sprite is chosen by index or by one name. Giving both, or a second name, falls through
        // to the refusal below.
        if (a.key == "name" && !t.hasValue && !named) {
          named = true;
          out.spriteNames.emplace_back(a.value);
          e.spriteName = static_cast<int>(out.spriteNames.size() - 1);
        } else if (a.key == "color" || a.key == "tint") {
          if (a.key == "tint" && (a.value == "0" || a.value == "1")) {
            // tint=1 draws the sprite in the text's colour.
            e.tintWithText = a.value == "1";
            if (e.tintWithText && !colors.Empty()) {
              e.hasColor = true;
              e.color = colors.Top();
            }
            continue;
          }
          if (!ParseUiColor(a.value, e.color)) return false;
          e.hasColor = true;
        } else {
          return false;
        }
      }
      if (!t.hasValue && !named) return false;
      out.elements.push_back(e);
      return true;
    }
    return false;
  }

  void Run(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
      char c = text[i];
      if (c == '<' && text.substr(i, 9) == "<noparse>") {
        // Literal up to the closing tag (or the end): typed text shows as typed.
        size_t end = text.find("</noparse>", i + 9);
        // Tags in here are not interpreted, but the characters still take the styles open around
        // the block.
        std::string_view body =
            text.substr(i + 9, end == std::string_view::npos ? std::string_view::npos : end - i - 9);
        for (size_t k = 0; k < body.size();) {
          RichElement e = Styled(RichElement::Kind::Glyph);
          e.codepoint = DecodeUtf8(body, k);
          out.elements.push_back(e);
        }
        i = end == std::string_view::npos ? text.size() : end + 10;
        continue;
      }
      if (c == '<') {
        // Only a short window is searched, so a text full of '<' stays linear.
        std::string_view window = text.substr(i + 1, kMaxTagLength + 1);
        size_t end = window.find('>');
        // A '<' inside the candidate refuses it, so in "1<2<br>" the first '<' stays literal and
        // the break is still found.
        if (end != std::string_view::npos && window.substr(0, end).find('<') == std::string_view::npos &&
            Apply(window.substr(0, end))) {
          // Skips '<', the body and '>': for "<br>" `end` is 2 and `i` moves by 4.
          i += end + 2;
          continue;
        }
      }
      if (c == '\n') {
        out.elements.push_back(Styled(RichElement::Kind::LineBreak));
        ++i;
        continue;
      }
      // Dropped so that "\r\n" makes one line break, not two.
      if (c == '\r') {
        ++i;
        continue;
      }
      RichElement e = Styled(RichElement::Kind::Glyph);
      e.codepoint = DecodeUtf8(text, i);
      if (e.codepoint == '\t') e.codepoint = ' ';
      out.elements.push_back(e);
    }
  }
};

}  // namespace

void ParseRichText(std::string_view text, RichText& out) {
  out.Clear();
  Parser p{out, {}, {}, {}};
  p.Run(text);
}

std::string StripRichText(std::string_view text) {
  RichText rt;
  ParseRichText(text, rt);
  std::string s;
  // Sprites leave nothing behind, and character changes made by the parse remain: outside noparse
  // a tab comes out as a space.
  for (const auto& e : rt.elements) {
    if (e.kind == RichElement::Kind::LineBreak) {
      s += '\n';
      continue;
    }
    if (e.kind != RichElement::Kind::Glyph) continue;
    AppendUtf8(s, e.codepoint);
  }
  return s;
}

}  // namespace zarn
