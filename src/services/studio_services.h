// Starts the studio's outside services the way the boot sequence does, for tests and tools that run
// without the boot scene: the "Analytics" hub, "KovelFirebase" (and its Init), "Tenjin", the bundled
// remote-configuration defaults and the crash-report log. The objects go into the active scene.
// PrepareBoot is the part the boot scene needs before its loader runs.
#pragma once

#include "services/service_task.h"

namespace zarn {

class StudioServices {
 public:
  /// Creates the three service objects; the task is Firebase's start-up.
  static ServiceTaskPtr Start();
  /// What comes before any boot: the crash-report log attached, the bundled remote defaults.
  static void PrepareBoot();
};

}  // namespace zarn
