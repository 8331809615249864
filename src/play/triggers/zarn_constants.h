// Names shared by everything that handles swallowable objects.
#pragma once

namespace zarn {

struct ZarnConstants {
  static constexpr const char* TagZarn = "ZarnObject";
  static constexpr int LayerWall = 15;
  static constexpr const char* PoolRootName = "PoolRoot";
};

}  // namespace zarn
