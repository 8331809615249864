// The install-attribution stand-in: one client per API key; Connect reports an app start (the real
// service attributes the install from it). Keys reach the log only masked.
#pragma once

#include <string>
#include <string_view>

namespace zarn::sdk {

class AttributionClient {
 public:
  /// The client for `apiKey`, created on first use.
  static AttributionClient& GetInstance(std::string_view apiKey);
  void Connect();
  int ConnectCount() const { return _connects; }
  const std::string& ApiKey() const { return _apiKey; }
  /// Forgets every client (tests).
  static void Reset();

 private:
  explicit AttributionClient(std::string apiKey) : _apiKey(std::move(apiKey)) {}
  std::string _apiKey;
  int _connects = 0;
};

}  // namespace zarn::sdk
