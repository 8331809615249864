// The platform's advertising identifier, asked for asynchronously as on a phone; everything that
// needs it (the console's test-device check, the cross-promotion query) asks here, so all see one
// id. The desktop stand-in answers with ZARN_ADVERTISING_ID when it is set (a tester's device),
// else with one random identifier per install kept in the prefs store, after a short latency; tests
// set the latency, the identifier or make the request fail. The identifier is a secret for logs: it
// is registered with Secrets as soon as it is known.
#pragma once

#include <functional>
#include <optional>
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
  /// Answers with `id` (even an empty one) instead of the environment's or the stored one.
  static void SetIdForTests(std::optional<std::string> id);
  static void Reset();
};

}  // namespace zarn::sdk
