// Generated-level files: one LevelMeta graph in the .NET binary serialisation format, so files
// written by the original .NET build read back and ours read in .NET. The writer emits exactly the
// class form a .NET writer produces; the reader accepts the variants .NET writers produce (structs,
// List<T>, auto-property backing fields, shared references) and treats every count and length as
// hostile: checked against the bytes that remain, never used to size an allocation, nesting bounded.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/json.h"
#include "game/levels/level_meta.h"

namespace zarn {

/// Library name in the header of every file we write.
inline constexpr std::string_view kLevelFileLibraryName =
    "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

/// Largest level file the reader looks at; real ones are a few hundred bytes.
inline constexpr size_t kMaxLevelFileBytes = 1 << 20;

std::vector<uint8_t> EncodeLevelFile(const LevelMeta& level);

/// A level file as written, nulls kept: .NET writers store a null array, element or field as null
/// records (ObjectNull, ObjectNullMultiple256, ObjectNullMultiple).
struct LevelFileContent {
  struct Piece {
    std::optional<std::string> Name;
    int DiffIndex = 0;
  };
  int Level = 0;
  std::optional<std::vector<std::optional<Piece>>> Pieces;
};

/// Reads one LevelMeta graph from the start of `bytes`; what follows its end record is ignored.
/// False with a one-line reason in `error` (the offset and what was wrong) on malformed input.
bool ReadLevelFileContent(std::span<const uint8_t> bytes, LevelFileContent& out, std::string& error);
/// The level of `content`; false with the reason when a piece or its name is null (a null Pieces
/// array reads as no pieces, which the game refuses as it refuses any level without pieces).
bool ToLevelMeta(const LevelFileContent& content, LevelMeta& out, std::string& error);
/// {"Level": n, "Pieces": [...]} with JSON null where the file holds null.
Json LevelFileContentJson(const LevelFileContent& content);
/// ReadLevelFileContent, then ToLevelMeta.
bool DecodeLevelFile(std::span<const uint8_t> bytes, LevelMeta& out, std::string& error);

}  // namespace zarn
