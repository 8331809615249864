// One registered A/B test: its type, the values it controls with their defaults (the default's type
// fixes the key's type), the current values and the player's group state. The state and values are
// stored under the type ("cross_promo") and type + "_" + key; booleans as 1 or 0.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>

namespace zarn {

/// A controlled value: 32-bit float, text, 32-bit integer or boolean (64-bit integers only appear
/// through SetAbValue).
using AbValue = std::variant<float, std::string, int, bool, int64_t>;

std::string AbValueText(const AbValue& v);

struct AbTestData {
  static constexpr int NotDecided = -2;
  static constexpr int NotInTest = -1;
  static constexpr int Purged = -3;

  std::string Type;
  std::string EventName;
  int SelectedGroup = NotDecided;
  std::map<std::string, AbValue> DefaultValues;
  std::map<std::string, AbValue> ActualValues;

  /// Loads the group state and every default key's stored value.
  void Init();
  void ReadValue(const std::string& key);
  void SetGroup(int group);
  /// Sets and stores the group state, then writes every declared key of `values` (a JSON object or null).
  void EnterGroup(int group, const nlohmann::json* values);
  /// Converts `value` to the default's type, keeps and stores it; keys without a default are ignored.
  void WriteValue(const std::string& key, const nlohmann::json& value);
  /// Every default becomes the current value again, in memory and in the store.
  void Purge();

 private:
  void Store(const std::string& key, const AbValue& value) const;
};

}  // namespace zarn
