// Analytics event parameters: an insertion-ordered map from name to value, as the services receive
// them. Values are integers, floats, text or (for one event) a reward type.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "util/game_types.h"

namespace zarn {

using AnalyticsValue = std::variant<int32_t, int64_t, float, double, std::string, RewardType>;

/// The value as text, the way logs show it.
std::string ToText(const AnalyticsValue& v);

class EventParams {
 public:
  EventParams() = default;
  EventParams(std::initializer_list<std::pair<std::string, AnalyticsValue>> items) {
    for (auto& [k, v] : items) Set(k, v);
  }
  /// Replaces the value of an existing key in place, else appends.
  void Set(std::string_view key, AnalyticsValue value) {
    for (auto& [k, v] : _items)
      if (k == key) {
        v = std::move(value);
        return;
      }
    _items.emplace_back(std::string(key), std::move(value));
  }
  const AnalyticsValue* Find(std::string_view key) const {
    for (auto& [k, v] : _items)
      if (k == key) return &v;
    return nullptr;
  }
  size_t Size() const { return _items.size(); }
  bool Empty() const { return _items.empty(); }
  auto begin() const { return _items.begin(); }
  auto end() const { return _items.end(); }
  bool operator==(const EventParams&) const = default;

 private:
  std::vector<std::pair<std::string, AnalyticsValue>> _items;
};

}  // namespace zarn
