// Generated-level files: one LevelMeta graph in the .NET binary serialisation format, so files
// written by the original .NET build read back and ours read in .NET. The writer emits exactly the
// class form a .NET writer produces; the reader accepts the variants .NET writers produce (structs,
// List<T>, auto-property backing fields, shared references) and treats every count and length as
// hostile: checked against the bytes that remain, never used to size an allocation, nesting bounded.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/levels/level_meta.h"

namespace zarn {

/// Library name in the header of every file we write.
inline constexpr std::string_view kLevelFileLibraryName =
    "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

/// Largest level file the reader looks at; real ones are a few hundred bytes.
inline constexpr size_t kMaxLevelFileBytes = 1 << 20;

std::vector<uint8_t> EncodeLevelFile(const LevelMeta& level);

/// Reads one LevelMeta graph from the start of `bytes`; what follows its end record is ignored.
/// False with a one-line reason in `error` (the offset and what was wrong) on malformed input.
bool DecodeLevelFile(std::span<const uint8_t> bytes, LevelMeta& out, std::string& error);

}  // namespace zarn
