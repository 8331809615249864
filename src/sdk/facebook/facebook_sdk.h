// The Facebook app-events stand-in: initialisation that completes on the main thread in a later
// frame, app activation, and events with an optional value to sum. What it receives goes to
// analytics.jsonl (a value to sum appears there as the parameter "_valueToSum"); events logged
// before initialisation are refused, as the SDK refuses them.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace zarn::sdk {

class FacebookSdk {
 public:
  struct Script {
    double initLatency = 0.4;
  };
  static Script& Scripted();

  static void Init(std::function<void()> onInitComplete);
  static bool IsInitialized();
  static void ActivateApp();
  /// `parameters`: a JSON object (or null for none).
  static void LogAppEvent(std::string_view name, std::optional<float> valueToSum = std::nullopt,
                          const nlohmann::json& parameters = nullptr);
};

}  // namespace zarn::sdk
