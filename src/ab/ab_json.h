// How the A/B engine reads remote JSON: a missing member reads as empty text, 0 or false; numbers
// may be JSON numbers or numeric text and integer reads drop the fraction; a boolean is false for
// JSON false, the text "false" in any letter case, or empty text, and true for anything else.
// Structural faults (a definition that is not an object, "groups" that is not an array...) are
// AbJsonError, which the engine catches per definition.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zarn::abjson {

struct AbJsonError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// The member, or null when `obj` is not an object or has no such member.
const nlohmann::json* Member(const nlohmann::json& obj, std::string_view name);
/// The member as an object; null when missing; AbJsonError when present but not an object.
const nlohmann::json* ObjectMember(const nlohmann::json& obj, std::string_view name);
std::string Text(const nlohmann::json* node);
float Float(const nlohmann::json* node);
int Int(const nlohmann::json* node);
bool Bool(const nlohmann::json* node);

}  // namespace zarn::abjson
