/*
 * Keeps one test's group state and values in memory and mirrors them to Prefs under keys built
 * from the test's type. DefaultValues acts as the schema: it decides which keys exist, how JSON is
 * converted and which Prefs call is used. Init fills ActualValues from the store; EnterGroup and
 * Purge later change memory and store together, so the next Init can pick the values up.
 */
#include "ab/ab_test_data.h"

#include <cmath>
#include <cstdio>

#include "ab/ab_json.h"
#include "engine/log/log.h"
#include "engine/prefs/prefs.h"

namespace zarn {

std::string AbValueText(const AbValue& v) {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::string>) {
          return x;
        } else if constexpr (std::is_same_v<T, bool>) {
          // Has its own branch because std::to_string would print true as 1.
          return x ? "True" : "False";
        } else if constexpr (std::is_same_v<T, float>) {
          char buf[32];
          std::snprintf(buf, sizeof buf, "%g", static_cast<double>(x));
          return buf;
        } else {
          return std::to_string(x);
        }
      },
      v);
}

void AbTestData::Init() {
  ActualValues.clear();
  SelectedGroup = Prefs::GetInt(Type, NotDecided);
  for (const auto& [key, def] : DefaultValues) ReadValue(key);
}

void AbTestData::ReadValue(const std::string& key) {
  auto it = DefaultValues.find(key);
  if (it == DefaultValues.end()) return;
  const std::string storeKey = Type + "_" + key;
  const AbValue& def = it->second;
  // The default goes along as the second argument of the Prefs read. A boolean travels as an
  // integer, and only exactly 1 reads back as true.
  if (const float* f = std::get_if<float>(&def))
    ActualValues[key] = Prefs::GetFloat(storeKey, *f);
  else if (const std::string* s = std::get_if<std::string>(&def))
    ActualValues[key] = Prefs::GetString(storeKey, *s);
  else if (const int* i = std::get_if<int>(&def))
    ActualValues[key] = Prefs::GetInt(storeKey, *i);
  else if (const bool* b = std::get_if<bool>(&def))
    ActualValues[key] = Prefs::GetInt(storeKey, *b ? 1 : 0) == 1;
  else
    ActualValues[key] = def;  // 64-bit defaults have no stored form
}

void AbTestData::SetGroup(int group) {
  SelectedGroup = group;
  Prefs::SetInt(Type, group);
}

void AbTestData::EnterGroup(int group, const nlohmann::json* values) {
  SetGroup(group);
  // Without a values object the group is still entered and stored. Keys that the object leaves out
  // keep the value they had.
  if (!values || !values->is_object()) return;
  for (auto it = values->begin(); it != values->end(); ++it) WriteValue(it.key(), it.value());
}

void AbTestData::WriteValue(const std::string& key, const nlohmann::json& value) {
  auto it = DefaultValues.find(key);
  if (it == DefaultValues.end()) return;
  AbValue converted;
  const AbValue& def = it->second;
  if (std::holds_alternative<float>(def))
    converted = abjson::Float(&value);
  else if (std::holds_alternative<std::string>(def))
    converted = abjson::Text(&value);
  else if (std::holds_alternative<int>(def))
    converted = abjson::Int(&value);
  else if (std::holds_alternative<bool>(def))
    converted = abjson::Bool(&value);
  else
    return;
  // Text such as "1e39" reads as infinity and stops here, before memory or store is touched. Only
  // floats need this test, as Int clamps its result.
  if (const float* f = std::get_if<float>(&converted); f && !std::isfinite(*f)) {
    // No store can hold it and no tuning wants it: the value in use stays.
    Log::Error("KovelAB",
               Type + "/" + key + ": " + abjson::Text(&value) + " is no finite float; kept the old value");
    return;
  }
  ActualValues[key] = converted;
  Store(key, converted);
}

// Leaves SelectedGroup alone; the caller stores the Purged state itself.
void AbTestData::Purge() {
  for (const auto& [key, def] : DefaultValues) {
    ActualValues[key] = def;
    Store(key, def);
  }
}

// A 64-bit value matches no branch and is not stored, which fits ReadValue taking the default for
// such keys.
void AbTestData::Store(const std::string& key, const AbValue& value) const {
  const std::string storeKey = Type + "_" + key;
  if (const float* f = std::get_if<float>(&value))
    Prefs::SetFloat(storeKey, *f);
  else if (const std::string* s = std::get_if<std::string>(&value))
    Prefs::SetString(storeKey, *s);
  else if (const int* i = std::get_if<int>(&value))
    Prefs::SetInt(storeKey, *i);
  else if (const bool* b = std::get_if<bool>(&value))
    Prefs::SetInt(storeKey, *b ? 1 : 0);
}

}  // namespace zarn
