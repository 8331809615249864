// The runner's level lists: comma-separated level numbers and inclusive ranges, negative numbers
// (bonus levels) allowed, in the order given. "0-4,-1,7" is 0 1 2 3 4 -1 7; a range's first end
// must not exceed its second, and "-3--1" is -3 -2 -1. Spaces around items are ignored.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarn {

/// The levels of `text`, or nothing with the reason in `error` (empty items, junk, a backward or
/// oversized range, numbers outside 32 bits).
std::optional<std::vector<int>> ParseLevelList(std::string_view text, std::string* error = nullptr);

}  // namespace zarn
