/*
 * Reads values out of remote JSON without failing on a missing or odd node. Member returns a
 * pointer into the document, or null, which the readers accept, so a lookup and a read chain with
 * no check between them. Float and Int both widen through Number to double and then narrow under
 * their own range rules.
 */
#include "ab/ab_json.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace zarn::abjson {
namespace {

// Accepts text only when all of it is one number, blanks around it aside: " 12 " gives 12, "12px"
// fails.
bool ParseNumber(const std::string& s, double& out) {
  if (s.empty()) return false;
  const char* begin = s.c_str();
  char* end = nullptr;
  out = std::strtod(begin, &end);
  while (end && *end && std::isspace(static_cast<unsigned char>(*end))) ++end;
  return end != begin && end && *end == '\0';
}

double Number(const nlohmann::json* node) {
  if (!node) return 0;
  if (node->is_number_integer())
    return node->is_number_unsigned() ? static_cast<double>(node->get<uint64_t>())
                                      : static_cast<double>(node->get<int64_t>());
  if (node->is_number()) return node->get<double>();
  if (node->is_string()) {
    double v = 0;
    return ParseNumber(node->get<std::string>(), v) ? v : 0;
  }
  return 0;
}

}  // namespace

const nlohmann::json* Member(const nlohmann::json& obj, std::string_view name) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(name);
  return it == obj.end() ? nullptr : &*it;
}

// A member that is present as JSON null throws too, since null is not an object.
const nlohmann::json* ObjectMember(const nlohmann::json& obj, std::string_view name) {
  const nlohmann::json* m = Member(obj, name);
  if (m && !m->is_object()) throw AbJsonError("\"" + std::string(name) + "\" is not an object");
  return m;
}

std::string Text(const nlohmann::json* node) {
  if (!node || node->is_null() || node->is_structured()) return {};
  if (node->is_string()) return node->get<std::string>();
  if (node->is_boolean()) return node->get<bool>() ? "true" : "false";
  return node->dump();
}

float Float(const nlohmann::json* node) {
  double v = Number(node);
  if (!std::isfinite(v)) return std::isnan(v) ? 0.0f : static_cast<float>(v);
  // Casting a double outside float's range is undefined in C++, so overflow is mapped by hand: the
  // text "1e39" reads as infinity.
  if (v > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (v < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

int Int(const nlohmann::json* node) {
  // The fraction goes first, then the range is clamped before the cast: 2.9 reads as 2, 3e9 as
  // 2147483647.
  double v = std::trunc(Number(node));
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

bool Bool(const nlohmann::json* node) {
  if (!node || node->is_null()) return false;
  if (node->is_boolean()) return node->get<bool>();
  if (node->is_string()) {
    std::string s = node->get<std::string>();
    if (s.empty()) return false;
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s != "false";
  }
  // Numbers, arrays and objects end here, so even 0 reads as true.
  return true;
}

}  // namespace zarn::abjson
