// The platform's advertising identifier, asked for asynchronously as on a phone. The desktop
// stand-in makes one random identifier per install (kept in the prefs store) and answers after a
// short latency; tests set the latency or make the request fail. The identifier is a secret for
// logs: it is registered with Secrets as soon as it is known.
#pragma once

#include <functional>
#include <string>

namespace zarn::sdk {

class AdvertisingId {
 public:
  static constexpr const char* PrefKey = "zarn_advertising_id";
  using Answer = std::function<void(const std::string& id, bool trackingEnabled, const std::string& error)>;

  /// Answers on the main thread in a later frame.
  static void RequestAsync(Answer answer);
  static void SetLatencyForTests(double seconds);
  static void SetFailureForTests(std::string error);
  static void Reset();
};

}  // namespace zarn::sdk
