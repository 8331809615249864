/*
 * Turns a comma-separated text of level numbers and ranges into one flat list. ParseLevelList cuts
 * the text at the commas and hands each trimmed item to ParseItem, which appends to the shared
 * list. The first bad item ends the parse: Fail writes the reason and returns false, and the
 * levels gathered so far are dropped.
 */
#include "app/level_list.h"

#include <charconv>
#include <cstdint>

namespace zarn {

namespace {

// A range longer than this is a typo, not a soak run.
constexpr int64_t kMaxLevels = 100000;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A whole signed 32-bit number; "-" alone, "+1", "1x" and overflow are not numbers.
std::optional<int> ParseInt(std::string_view s) {
  if (s.empty() || s.front() == '+') return std::nullopt;
  int value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

bool Fail(std::string* error, std::string_view item, std::string_view why) {
  if (error) {
    std::string text;
    text.reserve(item.size() + why.size() + 3);
    text.push_back('\'');
    text.append(item);
    text.push_back('\'');
    text.push_back(' ');
    text.append(why);
    *error = std::move(text);
  }
  return false;
}

// One item: a number, or two numbers joined by the '-' that follows the first number's digits.
bool ParseItem(std::string_view item, std::vector<int>& out, std::string* error) {
  if (item.empty()) return Fail(error, item, "is an empty item");
  if (std::optional<int> single = ParseInt(item)) {
    out.push_back(*single);
    return true;
  }
  // A leading minus belongs to the first number, so the search starts after it: in "-3--1" it
  // finds index 2, which splits the item into "-3" and "-1".
  size_t dash = item.find('-', item.front() == '-' ? 1 : 0);
  if (dash == std::string_view::npos || dash == 0) return Fail(error, item, "is not a level number or range");
  std::optional<int> first = ParseInt(Trim(item.substr(0, dash)));
  std::optional<int> last = ParseInt(Trim(item.substr(dash + 1)));
  if (!first || !last) return Fail(error, item, "is not a level number or range");
  if (*first > *last) return Fail(error, item, "runs backwards");
  // Levels already in the list count too, so 0-99999 fits only into an empty list. The 64-bit sum
  // cannot overflow, even for the full int range.
  if (static_cast<int64_t>(*last) - *first + 1 + static_cast<int64_t>(out.size()) > kMaxLevels)
    return Fail(error, item, "is too long a range");
  // An int counter would overflow when the range ends at 2147483647.
  for (int64_t l = *first; l <= *last; ++l) out.push_back(static_cast<int>(l));
  return true;
}

}  // namespace

std::optional<std::vector<int>> ParseLevelList(std::string_view text, std::string* error) {
  std::vector<int> levels;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    std::string_view item =
        Trim(text.substr(start, comma == std::string_view::npos ? text.size() - start : comma - start));
    if (!ParseItem(item, levels, error)) return std::nullopt;
    if (comma == std::string_view::npos) break;
    // After a trailing comma `start` equals text.size(), so the next item is empty and is refused.
    start = comma + 1;
  }
  return levels;
}

}  // namespace zarn
