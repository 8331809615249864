// Developer tools entry point (the console opens on developer builds).
#pragma once

namespace zarn {

struct DebugTools {
  static void Init() {}
};

}  // namespace zarn
