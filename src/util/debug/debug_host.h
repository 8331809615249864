// What the developer console's commands need from the layers above the utilities: the A/B engine
// held by the game controller and the hole's fever controller. The game registers an implementation
// (a static Current); without one those commands log that nothing is there to change.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <variant>

namespace zarn {

using DebugAbValue = std::variant<float, std::string, int, bool>;

class IDebugHost {
 public:
  static inline IDebugHost* Current = nullptr;
  virtual ~IDebugHost() = default;

  /// KovelAB.Log().
  virtual void ListAb() = 0;
  virtual void SetAbWithPartialKey(const std::string& partialKey, int value) = 0;
  virtual void SetAbValue(const std::string& key, const DebugAbValue& value) = 0;
  /// `_feverEnterCount`, `FeverDecrementAmount`, `FeverSeconds`, `FeverStopWarningSeconds`; each
  /// only when given.
  virtual void SetFeverTuning(const std::array<std::optional<float>, 4>& values) = 0;
};

}  // namespace zarn
