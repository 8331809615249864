/*
 * Loads a good font, then damages copies of it and checks that Font::FromTtfBytes returns null and
 * logs the expected reason. The helpers read and write big-endian numbers and look tables up in
 * the font's directory, so that each case can aim at one particular field. Every case starts from
 * a fresh copy of the good bytes, so their order does not matter.
 */
#include "engine/ui/font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "engine/assets/paths.h"
#include "engine/log/log.h"

namespace zarn {
namespace {

// Reads n bytes, at most 4, with the highest first: 01 2C gives 1 * 256 + 44 = 300. The unsigned
// cast keeps bytes above 127 from being sign-extended into the higher bits. The caller must keep
// at + n inside the string.
uint32_t Be(const std::string& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}
// Fills from the last byte backwards, and bits of v that do not fit into n bytes are dropped.
void PutBe(std::string& b, size_t at, int n, uint32_t v) {
  for (int i = n - 1; i >= 0; --i, v >>= 8) b[at + i] = static_cast<char>(v & 0xff);
}
// Where the directory record of table `tag` starts.
size_t Record(const std::string& b, const char* tag) {
  // The table count is at byte 4, and the 16-byte records follow the 12-byte header, so the third
  // record starts at 12 + 32 = 44.
  for (size_t i = 0, n = Be(b, 4, 2); i < n; ++i)
    if (std::memcmp(b.data() + 12 + 16 * i, tag, 4) == 0) return 12 + 16 * i;
  // This marks the test as failed without stopping it, and the caller goes on with offset 0.
  ADD_FAILURE() << "no table " << tag;
  return 0;
}
// In a record, byte 8 holds the table's offset from the start of the file and byte 12 its length.
size_t TableAt(const std::string& b, const char* tag) { return Be(b, Record(b, tag) + 8, 4); }

// stb_truetype follows every offset in a font unchecked: the loader checks them first, so a broken
// or hostile font is refused with the reason instead of read out of bounds.
TEST(Font, FontsWhoseOffsetsLeadOutsideAreRefused) {
  std::string good;
  ASSERT_TRUE(Files::ReadAll(std::string(ZARN_PROJECT_ASSETS) + "/Fonts/DejaVuSans.ttf", good));
  auto font = Font::FromTtfBytes(good, "Fonts/DejaVuSans.ttf");
  ASSERT_NE(font, nullptr);
  // The untouched font has to work first, otherwise a refusal below would prove nothing about the
  // damage.
  EXPECT_GT(font->Advance('A', 32), 0);
  EXPECT_FALSE(font->Glyph('A', 24).empty);

  // The reason only has to match the start of the logged text, so "glyph " fits whichever glyph is
  // named.
  struct Case {
    const char* name;
    std::function<void(std::string&)> change;
    const char* reason;
  };
  const Case cases[] = {
      {"short", [](std::string& b) { b.resize(11); }, "shorter than a font header"},
      {"collection", [](std::string& b) { b.replace(0, 4, "ttcf"); }, "not a single TrueType font"},
      {"directory past the end", [](std::string& b) { PutBe(b, 4, 2, 0xffff); },
       "table directory runs past the end"},
      {"table past the end", [](std::string& b) { PutBe(b, Record(b, "glyf") + 12, 4, 0xfffffff0); },
       "a table runs past the end"},
      {"no glyph locations", [](std::string& b) { b[Record(b, "loca") + 3] = 'b'; },
       "a required table is missing"},
      {"short head", [](std::string& b) { PutBe(b, Record(b, "head") + 12, 4, 20); }, "a table is too short"},
      {"no metrics", [](std::string& b) { PutBe(b, TableAt(b, "hhea") + 34, 2, 0); },
       "bad horizontal metrics"},
      {"more glyphs than metrics", [](std::string& b) { PutBe(b, TableAt(b, "maxp") + 4, 2, 0xffff); },
       "bad horizontal metrics"},
      {"cmap subtable outside", [](std::string& b) { PutBe(b, TableAt(b, "cmap") + 8, 4, 0x7fffffff); },
       "a cmap subtable lies outside the table"},
      {"cmap search fields",
       [](std::string& b) {
         const size_t cmap = TableAt(b, "cmap");
         for (size_t i = 0; i < Be(b, cmap + 2, 2); ++i) {
           // Subtable offsets count from the start of cmap, not of the file. They sit in the last
           // 4 bytes of each 8-byte record.
           const size_t sub = cmap + Be(b, cmap + 4 + 8 * i + 4, 4);
           if (Be(b, sub, 2) == 4) PutBe(b, sub + 12, 2, 0xfdff);  // rangeShift, found by font_fuzz
         }
       },
       "cmap format 4 search fields do not match its segments"},
      {"outline past the table",
       [](std::string& b) {
         // The last simple glyph claims 65536 points, more than the rest of the table holds.
         const size_t loca = TableAt(b, "loca"), glyf = TableAt(b, "glyf");
         // A nonzero value means 4-byte glyph locations; zero means 2-byte ones that store half
         // the offset, so an entry of 500 stands for byte 1000.
         const bool longLoca = Be(b, TableAt(b, "head") + 50, 2) != 0;
         auto start = [&](size_t g) {
           return longLoca ? Be(b, loca + 4 * g, 4) : 2 * Be(b, loca + 2 * g, 2);
         };
         // Walks back from the last glyph and has no lower bound, so the font must contain at
         // least one simple glyph. Reading start(g + 1) is fine even for the last one, as loca has
         // one entry more than there are glyphs.
         for (size_t g = Be(b, TableAt(b, "maxp") + 4, 2) - 1;; --g) {
           const size_t at = glyf + start(g);
           const int contours = static_cast<int16_t>(Be(b, at, 2));
           // Equal starts mean a glyph without an outline, and a negative contour count marks a
           // composite glyph.
           if (start(g) == start(g + 1) || contours <= 0) continue;
           // The end points of the contours follow the 10-byte glyph header, and the last of them
           // is the highest point index: 0xffff means 65536 points.
           PutBe(b, at + 10 + 2 * (contours - 1), 2, 0xffff);
           break;
         }
       },
       "glyph "},
      {"unknown cmap format",
       [](std::string& b) {
         const size_t cmap = TableAt(b, "cmap");
         PutBe(b, cmap + Be(b, cmap + 8, 4), 2, 2);
       },
       "cmap format 2 is not read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = good;
    c.change(bytes);
    // A new capture for each case keeps an earlier case's message from satisfying this check.
    LogCapture log;
    EXPECT_EQ(Font::FromTtfBytes(bytes, "Fonts/Bad.ttf"), nullptr);
    EXPECT_TRUE(log.Contains(std::string("[Font] Fonts/Bad.ttf: not a TrueType font (") + c.reason))
        << log.Text();
  }
}

}  // namespace
}  // namespace zarn
