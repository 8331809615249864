// Connects the install-attribution service when the game starts and whenever it returns from pause.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "sdk/attribution/attribution_client.h"

namespace zarn {

class KovelTenjin : public Component {
  ZARN_COMPONENT(KovelTenjin)
 public:
  /// The API key (a build setting); replace it before the client is first used.
  static std::string Key;
  static void Init(std::string_view key) { Key = std::string(key); }
  /// The client, created with Key on first use.
  static sdk::AttributionClient& Instance();

  void Start() override;
  void OnApplicationPause(bool paused) override;
};

}  // namespace zarn
