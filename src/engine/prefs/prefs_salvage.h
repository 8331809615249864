// Reading what can still be read from a store file that does not parse: a UTF-16 file is
// re-encoded, and the entries of the "int", "float" and "string" sections are picked out one by one
// from text that may be truncated or damaged anywhere. An entry is kept only when its key and its
// value both end before the damage: a number cut by the end of the file is not a smaller number.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace zarn {

/// The store's JSON: objects are std::maps, so a file of many keys parses in n log n (an
/// insertion-ordered object looks each new key up in a list, which a hostile file makes quadratic).
using StoreJson = nlohmann::json;

/// `text` as UTF-8 when it is UTF-16 (by its byte-order mark, or by the zero bytes of ASCII);
/// otherwise `text` unchanged.
std::string StoreTextAsUtf8(std::string_view text);

/// Calls `entry` for each entry found in a section ('i', 'f' or 's'), in file order, with its key
/// and its value as parsed alone; `dropped` for each one whose value cannot be read, with why.
void SalvageStoreEntries(
    std::string_view text,
    const std::function<void(char section, const std::string& key, const StoreJson& value)>& entry,
    const std::function<void(char section, const std::string& key, std::string why)>& dropped);

}  // namespace zarn
