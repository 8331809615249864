// What a run of the game is started with: the scene, the data folder, a level to start at and a
// random seed. Plain data, so the runner's option parsing needs no engine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zarn {

struct SessionOptions {
  std::string scene = "Game";
  std::string dataDir;  ///< empty: the user's data folder
  /// Start at this level (stored before the scene loads); a negative one starts that bonus level,
  /// which the game would skip if it were only saved.
  std::optional<int> level;
  std::optional<uint32_t> seed;  ///< seeds the shared random generator
};

}  // namespace zarn
