// The GameAnalytics stand-in: the game only initialises it.
#pragma once

namespace zarn::sdk {

class GameAnalyticsSdk {
 public:
  static void Initialize();
  static bool IsInitialized();
};

}  // namespace zarn::sdk
