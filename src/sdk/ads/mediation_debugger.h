// The test ad network's own debugging screen, as the mediation service offers one: a full-screen
// panel over the game listing the network's state (initialisation, consent, the ad units with
// their readiness, the banner, the scripted behaviour). A tap anywhere closes it.
#pragma once

#include <string>

namespace zarn::sdk {

class MediationDebugger {
 public:
  /// Opens the screen (again: refreshes it) as a root of the active scene.
  static void Show();
  static void Hide();
  static bool IsShown();
  /// What the screen lists.
  static std::string Text();
};

}  // namespace zarn::sdk
