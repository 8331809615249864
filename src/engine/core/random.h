// The engine's one shared random generator (xoshiro128**), deterministic for a given seed on every
// platform. Seed it in tests and replays with InitState.
#pragma once

#include <cstdint>

namespace zarn {

class Random {
 public:
  static void InitState(uint32_t seed);
  /// Integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
  static int Range(int minInclusive, int maxExclusive);
  /// Float in [minInclusive, maxInclusive].
  static float Range(float minInclusive, float maxInclusive);
  /// Float in [0, 1].
  static float Value();
  static uint32_t NextUInt();
  /// How many numbers were drawn since the last InitState (tests check that nothing was drawn).
  static uint64_t DrawCount();
};

}  // namespace zarn
