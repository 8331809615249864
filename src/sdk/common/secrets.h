// Texts that must never reach a shared log or a mailed report in full: the ad-mediation SDK key,
// the ad-unit identifiers, the attribution key, the test devices' advertising identifiers (all from
// the build settings, known from the start) and the device's advertising identifier (added once the
// platform answers). Mask() rewrites every known secret in a text to its MaskSecret form; the
// crash-report log (what a mailed log report is made of) and analytics.jsonl pass through it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace zarn::sdk {

class Secrets {
 public:
  /// Registers a secret (ignored when shorter than 8 characters: too likely to hit plain text).
  static void Add(std::string_view secret);
  static std::string Mask(std::string_view text);
  /// Every string in `value` (keys and values), masked in place.
  static void MaskJson(nlohmann::json& value);
  /// Back to the build settings' secrets only (tests).
  static void Reset();
};

}  // namespace zarn::sdk
