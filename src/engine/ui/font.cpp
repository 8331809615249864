/*
 * Loads TrueType fonts, measures glyphs and draws them on demand into one atlas texture per font.
 * FromTtfBytes checks the file's structure before stb_truetype reads it, because that library
 * follows the offsets it finds without bounds checks. Glyph then rasterises each codepoint and
 * pixel size once and packs it into rows of the atlas, and AtlasTexture uploads the pixels if they
 * changed. When the atlas is full it is emptied and the generation goes up, so texture coordinates
 * handed out earlier no longer hold.
 */
#include "engine/ui/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/log/log.h"
#include "engine/render/texture.h"

namespace zarn {

// The stb info keeps a pointer into the font's _bytes, so those must stay unchanged for as long as
// the font is used. The scratch buffer is reused from glyph to glyph to save allocations.
struct Font::Impl {
  stbtt_fontinfo info;
  std::vector<unsigned char> scratch;
};

// Defined here, where Impl is a complete type, as destroying the unique_ptr to it requires.
Font::~Font() = default;

namespace {

// Reads an n-byte big-endian number, n up to 4, byte by byte, so alignment does not matter: 01 02
// gives 258. The caller must have checked that the bytes exist.
uint32_t Be(const unsigned char* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

// The lookups stb_truetype makes in one cmap subtable (at `s`, `room` bytes to the table's end) stay
// inside it. Empty when they do.
std::string CmapSubtableProblem(const unsigned char* s, uint64_t room) {
  // The caller guarantees 8 bytes at `s`, which covers the fields read before a format's own
  // length check.
  const uint32_t format = Be(s, 2);
  switch (format) {
    case 0:
      // A 6 byte header and 256 one-byte glyph ids.
      return room >= 262 ? "" : "cmap format 0 runs past the table";
    case 6: {
      if (room < 10) return "cmap format 6 runs past the table";
      // A 10 byte header, then two bytes per entry: 100 entries need 210 bytes.
      return 10 + uint64_t{Be(s + 8, 2)} * 2 <= room ? "" : "cmap format 6 runs past the table";
    }
    case 4: {
      const uint64_t length = Be(s + 2, 2);
      if (length > room || length < 16) return "cmap format 4 runs past the table";
      // The file stores twice the segment count, which is also the byte length of each of the four
      // segment arrays. The 16 bytes added below are the 14 byte header and 2 bytes of padding
      // between the arrays.
      const uint32_t segX2 = Be(s + 6, 2);
      if (segX2 == 0 || segX2 % 2 || 16 + uint64_t{segX2} * 4 > length)
        return "cmap format 4 segments run past it";
      // stb's binary search steps by these header fields: only their canonical values keep it inside.
      uint32_t power = 1, log = 0;
      while (power * 2 <= segX2 / 2) power *= 2, ++log;
      // For 39 segments segX2 is 78, the largest power of two that fits is 32 and its log is 5, so
      // the fields must read 64, 5 and 14.
      if (Be(s + 8, 2) != 2 * power || Be(s + 10, 2) != log || Be(s + 12, 2) != segX2 - 2 * power)
        return "cmap format 4 search fields do not match its segments";
      const unsigned char* ends = s + 14;
      // The extra 2 steps over the padding after the end codes. The range offsets follow the start
      // codes and the deltas, hence twice segX2 on the next line.
      const unsigned char* starts = ends + segX2 + 2;
      const unsigned char* ranges = starts + 2 * uint64_t{segX2};
      for (uint32_t k = 0; k < segX2; k += 2) {
        const uint32_t end = Be(ends + k, 2), start = Be(starts + k, 2), range = Be(ranges + k, 2);
        if (start > end) return "cmap format 4 segment runs backwards";
        // A range offset counts from its own position in the file, so the last id read for the
        // segment lies 2 * (end - start) bytes beyond that target and takes 2 bytes. Zero means
        // the ids come from the delta alone and nothing is looked up.
        if (range != 0 &&
            static_cast<uint64_t>(ranges + k - s) + range + 2 * uint64_t{end - start} + 2 > length)
          return "cmap format 4 glyph ids run past it";
      }
      return "";
    }
    case 12:
    case 13: {
      if (room < 16) return "cmap format 12 runs past the table";
      // A 16 byte header, then 12 bytes per group. The count is a full 32-bit number, so the
      // product is taken in 64 bits to keep it from wrapping.
      return 16 + uint64_t{Be(s + 12, 4)} * 12 <= room ? "" : "cmap format 12 groups run past the table";
    }
    default:
      return "cmap format " + std::to_string(format) + " is not read";
  }
}

// The outline stb reads for glyph `g` lies inside the glyph table (`glyf`, `length` bytes): the point
// flags and coordinates of a simple glyph, the parts of a composite one (and theirs, at most 4 deep,
// so a glyph made of itself cannot recurse for ever).
template <class Start>
std::string GlyphProblem(const unsigned char* glyf, uint64_t length, const Start& start, uint32_t glyphs,
                         uint32_t g, int depth, uint64_t& budget) {
  // The budget is shared by all glyphs of the font. The depth limit alone would not bound the
  // work, as each level can name many parts.
  if (budget-- == 0) return "outlines too complex to check";
  const uint64_t at = start(g);
  // Two equal neighbouring offsets mark a glyph without an outline, such as a space. Reading entry
  // g + 1 is valid because the caller checked for one entry more than there are glyphs.
  if (at == start(g + 1)) return {};  // no outline
  if (depth > 4) return "composite glyphs nested too deeply";
  if (at + 10 > length) return "outline header runs past the table";
  const unsigned char* p = glyf + at;
  const uint64_t room = length - at;
  // A signed count: positive is a simple glyph, negative a composite one, and zero has nothing
  // further to check.
  const int contours = static_cast<int16_t>(Be(p, 2));
  if (contours > 0) {
    // The 10 byte header and a 2 byte end index per contour. The last end index is the highest
    // point number, so the point count is one more: with two contours it sits at byte 12, and a
    // value of 7 means 8 points.
    uint64_t pos = 10 + uint64_t{2} * contours;
    if (pos + 2 > room) return "contour ends run past the table";
    const uint64_t points = uint64_t{Be(p + pos - 2, 2)} + 1;
    // Skips the instruction length and the instructions. This may move past the end, which the
    // check at the top of the flag loop catches before anything is read.
    pos += 2 + Be(p + pos, 2);  // instructions
    uint64_t xBytes = 0, yBytes = 0;
    for (uint64_t i = 0; i < points;) {
      if (pos >= room) return "point flags run past the table";
      const unsigned char flags = p[pos++];
      uint64_t repeat = 1;
      // Bit 8 says that the next byte holds how many more points share these flags.
      if (flags & 8) {
        if (pos >= room) return "point flags run past the table";
        repeat += p[pos++];
      }
      repeat = std::min(repeat, points - i);
      // A coordinate takes one byte when its short bit is set, none when it repeats the previous
      // value, and two otherwise. Flags alone decide the size, so the coordinates need not be
      // read.
      xBytes += repeat * ((flags & 2) ? 1 : (flags & 16) ? 0 : 2);
      yBytes += repeat * ((flags & 4) ? 1 : (flags & 32) ? 0 : 2);
      i += repeat;
    }
    if (pos + xBytes + yBytes > room) return "point coordinates run past the table";
  } else if (contours < 0) {
    uint64_t pos = 10;
    for (bool more = true; more;) {
      if (pos + 4 > room) return "composite part runs past the table";
      const uint32_t flags = Be(p + pos, 2), part = Be(p + pos + 2, 2);
      if (!(flags & 2)) return "composite part placed by matching points";  // stb asserts on those
      // Flags and part index take 4 bytes, the offsets 4 or 2, and the optional transform 2, 4 or
      // 8. A part with word offsets and a single scale takes 4 + 4 + 2 = 10 bytes.
      pos += 4 + ((flags & 1) ? 4 : 2) + ((flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0);
      if (pos > room) return "composite part runs past the table";
      // A part number beyond the glyph count is passed over, as stb finds no outline for it.
      if (part < glyphs)
        if (std::string why = GlyphProblem(glyf, length, start, glyphs, part, depth + 1, budget);
            !why.empty())
          return why;
      more = flags & 0x20;
    }
  }
  return {};
}

// stb_truetype trusts every offset in the file. The checks it skips, made first: the table directory
// and every table lie within the bytes, the tables it reads are there and long enough, and the
// cmap subtables and glyph locations point inside their tables. Empty when the font passes.
std::string TtfProblem(const unsigned char* d, size_t size) {
  if (size < 12) return "shorter than a font header";
  const uint32_t tag = Be(d, 4);
  if (tag != 0x00010000 && tag != 0x74727565 /* true */) return "not a single TrueType font";
  const uint32_t tables = Be(d + 4, 2);
  // The 12 byte header is followed by one 16 byte record per table.
  if (12 + size_t{16} * tables > size) return "table directory runs past the end";
  struct Table {
    uint32_t offset = 0, length = 0;
    bool found = false;
  };
  Table cmap, head, hhea, hmtx, loca, glyf, maxp;
  for (uint32_t i = 0; i < tables; ++i) {
    const unsigned char* r = d + 12 + 16 * i;
    // A record holds the name, a checksum, the offset and the length, four bytes each; the
    // checksum is not used.
    Table t{Be(r + 8, 4), Be(r + 12, 4), true};
    // Added in 64 bits, since two large 32-bit values could wrap around to a small sum that
    // passes.
    if (uint64_t{t.offset} + t.length > size) return "a table runs past the end";
    switch (Be(r, 4)) {
      case 0x636d6170:
        cmap = t;
        break;
      case 0x68656164:
        head = t;
        break;
      case 0x68686561:
        hhea = t;
        break;
      case 0x686d7478:
        hmtx = t;
        break;
      case 0x6c6f6361:
        loca = t;
        break;
      case 0x676c7966:
        glyf = t;
        break;
      case 0x6d617870:
        maxp = t;
        break;
      default:
        break;
    }
  }
  if (!cmap.found || !head.found || !hhea.found || !hmtx.found || !loca.found || !glyf.found || !maxp.found)
    return "a required table is missing";
  // These minimums cover the fixed fields read further down, such as the two bytes at 50 in head
  // and at 34 in hhea.
  if (head.length < 54 || hhea.length < 36 || maxp.length < 6 || cmap.length < 4)
    return "a table is too short";
  const uint32_t subtables = Be(d + cmap.offset + 2, 2);
  if (4 + uint64_t{8} * subtables > cmap.length) return "cmap records run past the table";
  for (uint32_t i = 0; i < subtables; ++i) {
    const uint32_t at = Be(d + cmap.offset + 4 + 8 * i + 4, 4);
    // Secures the 8 bytes that CmapSubtableProblem reads before its own checks.
    if (uint64_t{at} + 8 > cmap.length) return "a cmap subtable lies outside the table";
    if (std::string why = CmapSubtableProblem(d + cmap.offset + at, cmap.length - at); !why.empty())
      return why;
  }
  const uint32_t glyphs = Be(d + maxp.offset + 4, 2), metrics = Be(d + hhea.offset + 34, 2);
  // The first `metrics` glyphs store an advance and a bearing in 4 bytes, the rest only a 2 byte
  // bearing: 100 glyphs with 60 metrics need 240 + 80 = 320 bytes. Testing metrics > glyphs first
  // keeps the subtraction from wrapping.
  if (metrics > glyphs || metrics == 0 ||
      uint64_t{metrics} * 4 + uint64_t{glyphs - metrics} * 2 > hmtx.length)
    return "bad horizontal metrics";
  // The short form stores offsets halved in 2 bytes, so they are doubled when read; the long form
  // stores them as they are in 4.
  const bool longLoca = Be(d + head.offset + 50, 2) != 0;
  const uint32_t entry = longLoca ? 4 : 2;
  if ((uint64_t{glyphs} + 1) * entry > loca.length) return "glyph locations run past the table";
  // Includes the entry after the last glyph, which marks where that glyph ends. With the offsets
  // held to the table's length, the subtraction of `at` in GlyphProblem cannot wrap.
  for (uint32_t g = 0; g <= glyphs; ++g) {
    const uint64_t at = uint64_t{Be(d + loca.offset + g * entry, entry)} * (longLoca ? 1 : 2);
    if (at > glyf.length) return "a glyph lies outside the glyph table";
  }
  auto start = [&](uint32_t g) {
    return uint64_t{Be(d + loca.offset + g * entry, entry)} * (longLoca ? 1 : 2);
  };
  uint64_t budget = 1'000'000;  // glyph visits; composites are checked through their parts
  for (uint32_t g = 0; g < glyphs; ++g)
    if (std::string why = GlyphProblem(d + glyf.offset, glyf.length, start, glyphs, g, 0, budget);
        !why.empty())
      return "glyph " + std::to_string(g) + ": " + why;
  return {};
}

}  // namespace

// Returns null after logging the reason when the bytes are rejected. The order matters: the
// structure is checked before the first stb call.
std::shared_ptr<Font> Font::FromTtfBytes(std::string bytes, std::string_view source) {
  std::shared_ptr<Font> font(new Font());
  font->_bytes = std::move(bytes);
  font->_impl = std::make_unique<Impl>();
  // Taken after the move into _bytes, because a short string's characters change address when it
  // is moved.
  auto* data = reinterpret_cast<const unsigned char*>(font->_bytes.data());
  if (std::string why = TtfProblem(data, font->_bytes.size()); !why.empty()) {
    Log::Error("Font", std::string(source) + ": not a TrueType font (" + why + ")");
    return nullptr;
  }
  int offset = stbtt_GetFontOffsetForIndex(data, 0);
  if (offset < 0 || !stbtt_InitFont(&font->_impl->info, data, offset)) {
    Log::Error("Font", std::string(source) + ": not a TrueType font");
    return nullptr;
  }
  int a, d, g;
  stbtt_GetFontVMetrics(&font->_impl->info, &a, &d, &g);
  // Descent is normally negative, so the difference is the full height in font units. It must be
  // positive because the unit scale divides by it: 1600 and -400 give 1/2000.
  if (a - d <= 0) {
    Log::Error("Font", std::string(source) + ": bad vertical metrics");
    return nullptr;
  }
  font->_ascent = static_cast<float>(a);
  font->_descent = static_cast<float>(d);
  font->_lineGap = static_cast<float>(g);
  font->_unitScale = 1.0f / static_cast<float>(a - d);
  font->_pixels.assign(static_cast<size_t>(kAtlasSize) * kAtlasSize * 4, 0);
  // Colour stays white and only alpha varies, so multiplying by the vertex colour tints the text.
  // Later writes touch alpha alone and rely on this.
  for (size_t i = 0; i < font->_pixels.size(); i += 4)
    font->_pixels[i] = font->_pixels[i + 1] = font->_pixels[i + 2] = 255;
  font->_texture = std::make_shared<Texture>(kAtlasSize, kAtlasSize, font->_pixels);
  font->_texture->SetWrap(TextureWrap::Clamp);
  font->_dirty = false;
  font->SetAssetPath(std::string(source));
  return font;
}

// Caches missing codepoints as well, as glyph 0, so each is looked up in the font once.
int Font::GlyphIndex(uint32_t codepoint) const {
  auto it = _glyphIndex.find(codepoint);
  if (it != _glyphIndex.end()) return it->second;
  int g = stbtt_FindGlyphIndex(&_impl->info, static_cast<int>(codepoint));
  if (g < 0 || g >= _impl->info.numGlyphs) g = 0;  // a cmap may name glyphs the font does not have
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

// The Texture object stays the same and is refilled at the next AtlasTexture call. References
// returned by Glyph and the coordinates in them become invalid; the generation lets holders
// notice.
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
  // The clamped size fits in the low 16 bits, so keys cannot collide: codepoint 65 at size 32
  // gives 65 * 65536 + 32 = 4259872.
  uint64_t key = (static_cast<uint64_t>(codepoint) << 16) | static_cast<uint64_t>(pixelSize);
  if (auto it = _glyphs.find(key); it != _glyphs.end()) return it->second;

  int g = GlyphIndex(codepoint);
  float scale = stbtt_ScaleForPixelHeight(&_impl->info, static_cast<float>(pixelSize));
  int x0, y0, x1, y1;
  stbtt_GetGlyphBitmapBox(&_impl->info, g, scale, scale, &x0, &y0, &x1, &y1);
  int w = x1 - x0, h = y1 - y0;
  GlyphEntry e;
  // stb measures y downwards from the baseline, the UI upwards, so the two edges are negated and
  // swapped: -20 to 5 becomes -5 to 20.
  e.box = {static_cast<float>(x0), static_cast<float>(-y1), static_cast<float>(x1), static_cast<float>(-y0)};
  // Blank glyphs, and ones too large for the atlas, are cached without pixels or coordinates, so
  // they are not measured again.
  if (w <= 0 || h <= 0 || w > kAtlasSize - 2 || h > kAtlasSize - 2)
    return _glyphs.emplace(key, e).first->second;

  // Glyphs fill a row from left to right. When the next one does not fit, a new row starts below
  // the tallest glyph of this one, with a pixel of space so that filtering does not pick up a
  // neighbour.
  if (_penX + w + 1 > kAtlasSize) {
    _penX = 1;
    _penY += _rowHeight + 1;
    _rowHeight = 0;
  }
  if (_penY + h + 1 > kAtlasSize) {
    Log::Info("Font", "glyph atlas full; cleared");
    // Puts the pen back at 1, 1, where the glyph is sure to fit thanks to the size check above.
    // References and coordinates from earlier calls are lost here, even in the middle of a text.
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
  // The pen counts rows from the top while v starts at the bottom, so the glyph's lower edge gives
  // the smaller v.
  e.uvMin = {_penX * inv, (kAtlasSize - _penY - h) * inv};
  e.uvMax = {(_penX + w) * inv, (kAtlasSize - _penY) * inv};
  e.empty = false;
  _penX += w + 1;
  _rowHeight = std::max(_rowHeight, h);
  _dirty = true;
  return _glyphs.emplace(key, e).first->second;
}

// Uploads the whole atlas at most once for any number of new glyphs. Call it after the Glyph calls
// whose results are to be drawn, or the newest ones are missing from the texture.
const std::shared_ptr<Texture>& Font::AtlasTexture() {
  if (_dirty) {
    _texture->SetPixels(kAtlasSize, kAtlasSize, _pixels);
    _dirty = false;
  }
  return _texture;
}

}  // namespace zarn
