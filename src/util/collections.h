// Small shared helpers: a two-field record, random picks over the engine's shared generator, and a
// colour from a packed 0xRRGGBBAA integer.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/random.h"

namespace zarn {

template <class T, class K>
struct Pair {
  T first{};
  K second{};
  Pair() = default;
  Pair(T t, K k) : first(std::move(t)), second(std::move(k)) {}
};

struct CollectionExtensions {
  /// A uniformly drawn element; an empty source gives the empty value and draws nothing.
  template <class T>
  static T PickRandom(const std::vector<T>& source) {
    if (source.empty()) return T{};
    return source[Random::Range(0, static_cast<int>(source.size()))];
  }
  template <class T, size_t N>
  static T PickRandom(const std::array<T, N>& source) {
    if constexpr (N == 0) {
      return T{};
    } else {
      return source[Random::Range(0, static_cast<int>(N))];
    }
  }
  static constexpr Color32 IntColor(uint32_t aCol) {
    return {static_cast<uint8_t>(aCol >> 24), static_cast<uint8_t>(aCol >> 16),
            static_cast<uint8_t>(aCol >> 8), static_cast<uint8_t>(aCol)};
  }
};

}  // namespace zarn
