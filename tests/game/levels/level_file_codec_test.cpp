/*
 * Checks the level file reader and writer against bytes laid out by hand in the .NET binary
 * serialization format, so that a mistake made the same way in both directions still shows. One
 * golden file serves as the expected output of EncodeLevelFile, as input for the reader, and as
 * the base that malformed cases patch at fixed offsets or cut short. Files the writer doesn't
 * produce are assembled with a chainable byte builder. The offsets are counted by hand, so
 * changing the example's names or number of pieces moves them. Two failure tests preset Level to
 * 77 to see that a refused file leaves the caller's level alone.
 */
#include "game/levels/level_file_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarn {
namespace {

// Builds files by hand, record by record, for the variants and the malformed cases.
struct Bytes {
  std::vector<uint8_t> b;
  // The builder methods return the object itself, so a file reads as one chain whose calls append
  // in file order.
  Bytes& U8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Bytes& I32(int32_t v) {
    // Low byte first, as the format requires. The cast to unsigned makes the shift plain for
    // negative values: -1 becomes FF FF FF FF.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return *this;
  }
  Bytes& Str(std::string_view s) {
    // The length is written as a single byte, which holds only up to 127; from 128 on the format
    // needs a second length byte.
    EXPECT_LT(s.size(), 128u);
    b.push_back(static_cast<uint8_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  Bytes& Raw(std::initializer_list<uint8_t> raw) {
    b.insert(b.end(), raw);
    return *this;
  }
  // Record 0 holds the root object's id, a header id of -1, then the version as major 1 and minor
  // 0. The root may be a record that comes later, as with Header(9) below.
  Bytes& Header(int32_t root = 1) { return U8(0).I32(root).I32(-1).I32(1).I32(0); }
  // The class and array records built below name library 2, so a file that uses them has to
  // declare that id before them.
  Bytes& Library(int32_t id = 2) { return U8(12).I32(id).Str(kLevelFileLibraryName); }
  // LevelMeta with a class-typed Pieces member; the caller writes the Pieces value next.
  Bytes& LevelMetaHead(int32_t id, int32_t level, std::string_view levelName = "Level",
                       std::string_view piecesName = "Pieces",
                       std::string_view piecesType = "LevelPieceMeta[]") {
    // The type bytes of both members come first (0 primitive, 4 class), followed by their details
    // in the same order. The detail for Level is the single byte 8, Int32; the one for Pieces is a
    // type name and a library id.
    U8(5).I32(id).Str("LevelMeta").I32(2).Str(levelName).Str(piecesName).U8(0).U8(4).U8(8);
    // The first 2 is the library of the Pieces type, the second the library of LevelMeta itself.
    // Values follow in the order of the member names, so Level comes first.
    return Str(piecesType).I32(2).I32(2).I32(level);
  }
  // A LevelPieceMeta class record with its metadata; the name as an inline string record.
  Bytes& PieceWithTypes(int32_t id, int32_t nameId, std::string_view name, int32_t diff, uint8_t code = 5) {
    // Member type 1 is a string and has no further detail, so the lone 8 belongs to DiffIndex. A
    // later record with code 1 can give this object's id to reuse these types, and then repeats
    // neither names nor type bytes.
    U8(code).I32(id).Str("LevelPieceMeta").I32(2).Str("Name").Str("DiffIndex").U8(1).U8(0).U8(8);
    // Only a class record with code 5 closes its metadata with a library id; the system class
    // records (code 4) used for lists below go straight to the values.
    if (code == 5) I32(2);
    return U8(6).I32(nameId).Str(name).I32(diff);
  }
  Bytes& ArrayHead(int32_t id, int32_t length) {
    // After the id come the array kind (0 for a single array), the rank, the length and the
    // element type with its library. The caller must then fill exactly that many slots, where one
    // null run record can cover several.
    return U8(7).I32(id).U8(0).I32(1).I32(length).U8(4).Str("LevelPieceMeta").I32(2);
  }
  Bytes& End() { return U8(11); }
};

// Two pieces are the fewest that make the writer emit both a class record with its types and a
// short one that borrows them.
LevelMeta Example() {
  LevelMeta m;
  m.Level = 12;
  m.Pieces = {{"Easy_01", 0}, {"Hard_03", 2}};
  return m;
}

std::vector<uint8_t> Hex(std::string_view hex) {
  std::vector<uint8_t> out;
  // Two digits make one byte, and blanks between groups are stepped over singly. Testing i + 1
  // keeps the last substr from taking half a pair.
  for (size_t i = 0; i + 1 < hex.size();) {
    if (hex[i] == ' ' || hex[i] == '\n') {
      ++i;
      continue;
    }
    out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    i += 2;
  }
  return out;
}

std::vector<uint8_t> Ascii(std::string_view s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The file a .NET writer makes for the example, spelled out record by record.
std::vector<uint8_t> GoldenExample() {
  // Ids run level by level: 1 the root, 2 the library, 3 the array, 4 and 5 the pieces, 6 and 7
  // their names. The array therefore holds only references (09) to pieces written after it, and
  // the second piece (01) takes its types from object 4. String lengths are single bytes in hex:
  // 46 is 70 for the library name, 0E is 14 for LevelPieceMeta.
  return Cat({Hex("00 01000000 FFFFFFFF 01000000 00000000"),
              Hex("0C 02000000 46"),
              Ascii(kLevelFileLibraryName),
              Hex("05 01000000 09"),
              Ascii("LevelMeta"),
              Hex("02000000 05"),
              Ascii("Level"),
              Hex("06"),
              Ascii("Pieces"),
              Hex("00 04 08 10"),
              Ascii("LevelPieceMeta[]"),
              Hex("02000000 02000000 0C000000 09 03000000"),
              Hex("07 03000000 00 01000000 02000000 04 0E"),
              Ascii("LevelPieceMeta"),
              Hex("02000000 09 04000000 09 05000000"),
              Hex("05 04000000 0E"),
              Ascii("LevelPieceMeta"),
              Hex("02000000 04"),
              Ascii("Name"),
              Hex("09"),
              Ascii("DiffIndex"),
              Hex("01 00 08 02000000"),
              Hex("06 06000000 07"),
              Ascii("Easy_01"),
              Hex("00000000"),
              Hex("01 05000000 04000000"),
              Hex("06 07000000 07"),
              Ascii("Hard_03"),
              Hex("02000000 0B")});
}

LevelMeta Decode(const std::vector<uint8_t>& bytes) {
  LevelMeta out;
  std::string error;
  // EXPECT is needed here because ASSERT returns without a value, which doesn't compile in a
  // function that returns one.
  EXPECT_TRUE(DecodeLevelFile(bytes, out, error)) << error;
  return out;
}

TEST(LevelFileCodec, WriterMatchesTheDotNetBytesOfTheExample) {
  std::vector<uint8_t> golden = GoldenExample();
  // Checked first, since a wrong size means the bytes above were miscounted and the patch offsets
  // further down no longer hold.
  ASSERT_EQ(golden.size(), 296u);
  EXPECT_EQ(EncodeLevelFile(Example()), golden);
  EXPECT_EQ(Decode(golden), Example());
}

TEST(LevelFileCodec, RoundTrips) {
  LevelMeta empty;
  empty.Level = 7;
  LevelMeta bonus;
  bonus.Level = -4;
  // Equal pieces must stay separate entries, and an empty name must come back as an empty string
  // and not be refused as a null one is.
  bonus.Pieces = {{"Gems_A", 4}, {"Gems_A", 4}, {"", 4}};
  LevelMeta longNames;
  longNames.Level = 2147483647;
  // 128 is the first length that takes two prefix bytes. The prefix counts bytes and not
  // characters: in UTF-8 the accented name has 7 characters but 11 bytes.
  longNames.Pieces = {{std::string(300, 'x'), 1}, {"Ünïcödé", 3}, {std::string(128, 'y'), 2}};
  for (const LevelMeta& m : {empty, bonus, longNames, Example()}) EXPECT_EQ(Decode(EncodeLevelFile(m)), m);
}

TEST(LevelFileCodec, LengthPrefixUsesSevenBitGroups) {
  LevelMeta m;
  m.Pieces = {{std::string(300, 'n'), 0}};
  std::vector<uint8_t> bytes = EncodeLevelFile(m);
  // The low seven bits of 300 are 0x2C, sent first with the high bit set to mean that more
  // follows: 0xAC. The rest, 300 >> 7 = 2, ends the prefix. The string has id 5 because root,
  // library, array and the one piece take 1 to 4.
  std::vector<uint8_t> expected = {0x06, 0x05, 0, 0, 0, 0xAC, 0x02};  // string record id 5, length 300
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), expected.begin(), expected.end()), bytes.end());
}

TEST(LevelFileCodec, IgnoresBytesAfterTheEnd) {
  std::vector<uint8_t> bytes = GoldenExample();
  // These bytes would fail as records, since 0xFF is no record type, so the test passes only if
  // reading stops at the end record.
  bytes.insert(bytes.end(), {0xFF, 0x00, 0x05, 0x07});
  EXPECT_EQ(Decode(bytes), Example());
}

TEST(LevelFileCodec, ReadsWhatOtherDotNetWritersProduce) {
  struct Case {
    const char* name;
    Bytes file;
    LevelMeta expected;
  };
  LevelMeta two = Example();
  LevelMeta none;
  none.Level = 3;
  LevelMeta shared;
  shared.Level = 5;
  // Three equal values, though the file holds a single object: sharing in the file becomes copies
  // in the level.
  shared.Pieces = {{"Easy_01", 0}, {"Easy_01", 0}, {"Easy_01", 0}};

  // In each file a piece with code 1 is followed by its own id and the id of the piece whose types
  // it reuses, so -6, -4 means object -6 shaped like object -4. References may point forwards,
  // which means they can be resolved only after the records they name have been read. Where a
  // record sits inline, the outer one resumes right after it: in the last case the first closing 2
  // is the DiffIndex of Hard_03 and the second is the list's _size.
  std::vector<Case> cases;
  // Struct elements are written inline in the array's slots, with negative ids.
  cases.push_back({"struct elements",
                   Bytes()
                       .Header()
                       .Library()
                       .LevelMetaHead(1, 12)
                       .U8(9)
                       .I32(3)
                       .ArrayHead(3, 2)
                       .PieceWithTypes(-4, 5, "Easy_01", 0)
                       .U8(1)
                       .I32(-6)
                       .I32(-4)
                       .U8(6)
                       .I32(7)
                       .Str("Hard_03")
                       .I32(2)
                       .End(),
                   two});
  // List<LevelPieceMeta>: the count is _size, the backing array is longer and padded with nulls.
  cases.push_back(
      {"List<T> with spare capacity",
       Bytes()
           .Header()
           .Library()
           .LevelMetaHead(1, 12, "Level", "Pieces", "System.Collections.Generic.List`1[[LevelPieceMeta]]")
           .U8(9)
           .I32(3)
           .U8(4)
           .I32(3)
           .Str("System.Collections.Generic.List`1[[LevelPieceMeta, Assembly-CSharp]]")
           .I32(3)
           .Str("_items")
           .Str("_size")
           .Str("_version")
           .U8(4)
           .U8(0)
           .U8(0)
           .Str("LevelPieceMeta[]")
           .I32(2)
           .U8(8)
           .U8(8)
           .U8(9)
           .I32(4)
           .I32(2)
           .I32(2)
           .ArrayHead(4, 4)
           .U8(9)
           .I32(5)
           .U8(9)
           .I32(6)
           .U8(13)
           .U8(2)
           .PieceWithTypes(5, 7, "Easy_01", 0)
           .U8(1)
           .I32(6)
           .I32(5)
           .U8(6)
           .I32(8)
           .Str("Hard_03")
           .I32(2)
           .End(),
       two});
  // Auto-properties; Pieces null; a library declared just before the record that needs it.
  cases.push_back({"backing fields and null Pieces",
                   Bytes()
                       .Header()
                       .Library(2)
                       .LevelMetaHead(1, 3, "<Level>k__BackingField", "<Pieces>k__BackingField")
                       .U8(10)
                       .End(),
                   none});
  // One element referenced from three slots, its name shared by id.
  cases.push_back({"shared references",
                   Bytes()
                       .Header()
                       .Library()
                       .LevelMetaHead(1, 5)
                       .U8(9)
                       .I32(3)
                       .ArrayHead(3, 3)
                       .U8(9)
                       .I32(4)
                       .U8(9)
                       .I32(4)
                       .U8(9)
                       .I32(4)
                       .PieceWithTypes(4, 6, "Easy_01", 0)
                       .End(),
                   shared});
  // The array inline in the member slot after a library record; the root is not the first object;
  // the second name reuses an earlier string by id.
  cases.push_back({"inline array, late root",
                   Bytes()
                       .Header(9)
                       .Library(2)
                       .U8(6)
                       .I32(20)
                       .Str("Hard_03")
                       .LevelMetaHead(9, 12)
                       .Library(30)
                       .ArrayHead(3, 2)
                       .U8(9)
                       .I32(4)
                       .U8(9)
                       .I32(5)
                       .PieceWithTypes(4, 6, "Easy_01", 0)
                       .U8(1)
                       .I32(5)
                       .I32(4)
                       .U8(9)
                       .I32(20)
                       .I32(2)
                       .End(),
                   two});
  // Every record nested in its parent's slot: new class metadata appears while the outer records
  // are still being read.
  cases.push_back({"all inline",
                   Bytes()
                       .Header()
                       .Library()
                       .LevelMetaHead(1, 12, "Level", "Pieces", "L")
                       .U8(4)
                       .I32(3)
                       .Str("System.Collections.Generic.List`1[[LevelPieceMeta]]")
                       .I32(2)
                       .Str("_items")
                       .Str("_size")
                       .U8(4)
                       .U8(0)
                       .Str("LevelPieceMeta[]")
                       .I32(2)
                       .U8(8)
                       .ArrayHead(4, 2)
                       .PieceWithTypes(-5, 6, "Easy_01", 0)
                       .U8(1)
                       .I32(-7)
                       .I32(-5)
                       .U8(6)
                       .I32(8)
                       .Str("Hard_03")
                       .I32(2)
                       .I32(2)
                       .End(),
                   two});
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.file.b), c.expected);
  }
}

TEST(LevelFileCodec, RejectsMalformedFiles) {
  auto golden = GoldenExample();
  // Overwrites bytes in a copy and never changes the length, so the offsets stay true and cases
  // don't affect each other. The new bytes must fit before the end of the file.
  auto patched = [&](size_t at, std::initializer_list<uint8_t> with) {
    auto b = golden;
    std::copy(with.begin(), with.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
  };
  // Offsets into the golden file: 0 header, 17 library, 93 LevelMeta, 162 array, 206 first element.
  const size_t kLevelMeta = 93, kArray = 162, kElement = 206;
  // The byte after this one is the low byte of the referenced id, so patching kPiecesRef + 1
  // points Pieces at another object: 0x33 gives the unused id 51, 6 the first name.
  const size_t kPiecesRef = kLevelMeta + 64;  // the 09 of the Pieces member
  // Some offsets are sums of field sizes. kElement + 47 is the id of the first name, turned from 6
  // into 4, which the piece around it already has. kElement + 51 is that name's length: 127 bytes
  // are claimed where 38 are left. kLevelMeta + 56, written as a sum of the fields before it, is
  // the library id of LevelMeta.
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    // A part of the error text, so that a case can't pass by failing for some other reason.
    const char* message;
  };
  // With an array length of 0x7FFFFFFF the slots take the two references, then both piece records
  // as inline values, and the fifth slot meets the end record: hence "type 11" rather than a
  // complaint about the length. In the string length cases, four prefix bytes carry 28 bits and
  // the fifth has room for 4 more, so 0x10 there would set bit 32, and a fifth byte with its high
  // bit set asks for a sixth.
  std::vector<Case> cases = {
      {"empty", {}, "file ends"},
      {"no header", std::vector<uint8_t>(golden.begin() + 17, golden.end()), "no header record"},
      {"version 2.0", patched(9, {2}), "format version 2.0"},
      {"second header", Bytes().Header().Header().End().b, "second header"},
      {"class without types", Bytes().Header().U8(3).I32(1).Str("LevelMeta").I32(0).End().b,
       "without member types"},
      {"system class without types", Bytes().Header().U8(2).I32(1).Str("X").I32(0).End().b,
       "without member types"},
      {"method call", Bytes().Header().U8(21).End().b, "unexpected record type 21"},
      {"unknown code", Bytes().Header().U8(0x30).End().b, "unexpected record type 48"},
      {"missing end", std::vector<uint8_t>(golden.begin(), golden.end() - 1), "no end record"},
      {"jagged array", patched(kArray + 5, {1}), "not a single array"},
      {"rank 2", patched(kArray + 6, {2}), "rank 2"},
      {"dangling reference", patched(kPiecesRef + 1, {0x33}), "missing id 51"},
      {"duplicate id", patched(kElement + 47, {4}), "duplicate id 4"},
      {"id shared with the library", patched(kLevelMeta + 1, {2}), "duplicate id 2"},
      {"reference to a library", patched(kPiecesRef + 1, {2}), "reference to library 2"},
      {"Pieces pointing at a string", patched(kPiecesRef + 1, {6}), "neither an array nor a list"},
      {"element pointing at the root", patched(kArray + 34 + 1, {1}), "not a LevelPieceMeta"},
      {"root is a string", patched(1, {6}), "not a LevelMeta"},
      {"class of undeclared library", patched(kLevelMeta + 1 + 4 + 10 + 4 + 6 + 7 + 3 + 17 + 4, {9}),
       "library 9 not declared"},
      {"string longer than the file", patched(kElement + 46 + 5, {0x7F}), "runs past the end"},
      {"six-byte length", Bytes().Header().U8(6).I32(3).Raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}).End().b,
       "longer than five bytes"},
      {"fifth length byte too large",
       Bytes().Header().U8(6).I32(3).Raw({0x80, 0x80, 0x80, 0x80, 0x10}).End().b, "longer than five bytes"},
      {"huge array length", patched(kArray + 10, {0xFF, 0xFF, 0xFF, 0x7F}), "unexpected record type 11"},
      {"negative array length", patched(kArray + 10, {0xFF, 0xFF, 0xFF, 0xFF}), "negative array length"},
      {"huge member count", patched(kLevelMeta + 15, {0xFF, 0xFF, 0xFF, 0x7F}), "exceeds the file"},
      {"negative member count", patched(kLevelMeta + 15, {0, 0, 0, 0x80}), "negative member count"},
      {"null run past the array",
       Bytes().Header().Library().LevelMetaHead(1, 0).U8(9).I32(3).ArrayHead(3, 2).U8(13).U8(3).End().b,
       "null run past"},
      {"null run outside an array", Bytes().Header().Library().LevelMetaHead(1, 0).U8(13).U8(1).End().b,
       "null run outside"},
      {"List size past capacity",
       Bytes()
           .Header()
           .Library()
           .LevelMetaHead(1, 0, "Level", "Pieces", "L")
           .U8(9)
           .I32(3)
           .U8(4)
           .I32(3)
           .Str("System.Collections.Generic.List`1[[LevelPieceMeta]]")
           .I32(2)
           .Str("_items")
           .Str("_size")
           .U8(4)
           .U8(0)
           .Str("LevelPieceMeta[]")
           .I32(2)
           .U8(8)
           .U8(9)
           .I32(4)
           .I32(5)
           .ArrayHead(4, 1)
           .U8(10)
           .End()
           .b,
       "_size is out of range"},
      {"Level as a string",
       Bytes()
           .Header()
           .Library()
           .U8(5)
           .I32(1)
           .Str("LevelMeta")
           .I32(2)
           .Str("Level")
           .Str("Pieces")
           .U8(1)
           .U8(4)
           .Str("LevelPieceMeta[]")
           .I32(2)
           .I32(2)
           .U8(6)
           .I32(3)
           .Str("12")
           .U8(10)
           .End()
           .b,
       "Level is not an Int32"},
      {"unknown primitive type", patched(kLevelMeta + 34, {4}), "unknown primitive type 4"},
      {"unknown member type", patched(kLevelMeta + 32, {9}), "unknown member type 9"},
  };
  // Nesting deeper than any level needs: arrays inside arrays inside object slots.
  Bytes deep;
  deep.Header().Library().LevelMetaHead(1, 0);
  // Each array has a single slot, and the next array sits in it, so 40 levels are open at once.
  // The first lies in the Pieces slot.
  for (int i = 0; i < 40; ++i) deep.U8(16).I32(100 + i).I32(1);
  // A null fills the innermost slot, which leaves the depth as the reason for the refusal.
  deep.U8(10).End();
  cases.push_back({"deep nesting", deep.b, "nested too deeply"});

  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    LevelMeta out;
    // None of the files holds 77, so even a partly filled result would show.
    out.Level = 77;
    std::string error;
    EXPECT_FALSE(DecodeLevelFile(c.file, out, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // rfind with position 0 matches only at the start: an error about malformed bytes has to begin
    // with where it happened.
    EXPECT_EQ(error.rfind("offset ", 0), 0u) << error;
    EXPECT_EQ(out.Level, 77);  // untouched on failure
  }
}

// .NET writes nulls as their own records: a null Pieces array, null elements alone or in runs, and a
// null field. The reader keeps them (the decode tool shows JSON null); a level made of them is refused.
TEST(LevelFileCodec, NullRecordsReadAsNullAndNullPiecesAreRefused) {
  // The name takes id 9 to stay clear of the array (3) and the piece (4). Returning the builder
  // lets End follow.
  auto piece = [](Bytes& b, int32_t id) -> Bytes& { return b.PieceWithTypes(id, 9, "P", 1); };
  Bytes nullArray, oneNull, run256, run, nullName;
  nullArray.Header().Library().LevelMetaHead(1, 3).U8(10).End();
  // The null record (10) fills slot 0 and the reference slot 1; the piece it names is then written
  // after the array.
  piece(oneNull.Header().Library().LevelMetaHead(1, 3).U8(9).I32(3).ArrayHead(3, 2).U8(10).U8(9).I32(4), 4)
      .End();
  // Code 13 has a one-byte count. The run of 2 and one reference fill the three slots.
  piece(run256.Header().Library().LevelMetaHead(1, 3).U8(9).I32(3).ArrayHead(3, 3).U8(13).U8(2).U8(9).I32(4),
        4)
      .End();
  // Code 14 has a four-byte count. One reference and a run of 3 fill the four slots, this time
  // with the nulls last.
  piece(run.Header().Library().LevelMetaHead(1, 3).U8(9).I32(3).ArrayHead(3, 4).U8(9).I32(4).U8(14).I32(3), 4)
      .End();
  nullName.Header().Library().LevelMetaHead(1, 3).U8(9).I32(3).ArrayHead(3, 1).U8(9).I32(4);
  // Spelled out because PieceWithTypes always writes a string record for the name. Here the Name
  // slot gets a null record on the next line, followed by DiffIndex 1.
  nullName.U8(5).I32(4).Str("LevelPieceMeta").I32(2).Str("Name").Str("DiffIndex").U8(1).U8(0).U8(8).I32(2);
  nullName.U8(10).I32(1).End();
  const std::string p = R"({"Name":"P","DiffIndex":1})";
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    std::string json;
    const char* refusal;  // nullptr: the level reads, with no pieces
  };
  for (const Case& c : {
           Case{"null array", nullArray.b, R"({"Level":3,"Pieces":null})", nullptr},
           Case{"ObjectNull", oneNull.b, R"({"Level":3,"Pieces":[null,)" + p + "]}", "piece 0 is null"},
           Case{"ObjectNullMultiple256", run256.b, R"({"Level":3,"Pieces":[null,null,)" + p + "]}",
                "piece 0 is null"},
           Case{"ObjectNullMultiple", run.b, R"({"Level":3,"Pieces":[)" + p + ",null,null,null]}",
                "piece 1 is null"},
           Case{"null Name", nullName.b, R"({"Level":3,"Pieces":[{"Name":null,"DiffIndex":1}]})",
                "piece 0 has no name"},
       }) {
    SCOPED_TRACE(c.name);
    LevelFileContent content;
    std::string error;
    // Reading the content and making a level of it are separate steps: this one accepts all five
    // files, even those that DecodeLevelFile refuses below.
    ASSERT_TRUE(ReadLevelFileContent(c.file, content, error)) << error;
    EXPECT_EQ(DumpJson(LevelFileContentJson(content)), c.json);
    LevelMeta level;
    level.Level = 77;
    EXPECT_EQ(DecodeLevelFile(c.file, level, error), c.refusal == nullptr);
    if (c.refusal) {
      // Compared whole: these refusals concern a piece and not a place in the file, so they carry
      // no "offset" prefix. Of several null pieces the first is named.
      EXPECT_EQ(error, c.refusal);
      EXPECT_EQ(level.Level, 77);
    } else {
      // A null array counts as a level without pieces, unlike a null inside the array.
      EXPECT_EQ(level.Level, 3);
      EXPECT_TRUE(level.Pieces.empty());
    }
  }
}

TEST(LevelFileCodec, EveryTruncationIsRejected) {
  auto golden = GoldenExample();
  // The end record is the golden file's last byte, so every shorter prefix, from 0 to 295 bytes,
  // lacks it. Cutting at each length also ends the file inside every kind of field it has.
  for (size_t n = 0; n < golden.size(); ++n) {
    LevelMeta out;
    std::string error;
    EXPECT_FALSE(DecodeLevelFile(std::span(golden.data(), n), out, error)) << n;
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace zarn
