/*
 * Holds one generator state shared by all callers and turns its raw 32-bit draws into integer and
 * float ranges.
 */
#include "engine/core/random.h"

namespace zarn {
namespace {

struct RandomState {
  uint32_t s[4];
  uint64_t draws = 0;
  RandomState() { Seed(0x5eed1234u); }
  void Seed(uint32_t seed) {
    // splitmix32 expands the seed so that nearby seeds give unrelated streams.
    for (uint32_t& v : s) {
      seed += 0x9e3779b9u;
      uint32_t z = seed;
      z = (z ^ (z >> 16)) * 0x85ebca6bu;
      z = (z ^ (z >> 13)) * 0xc2b2ae35u;
      v = z ^ (z >> 16);
    }
    draws = 0;
  }
};

RandomState& State() {
  static RandomState state;
  return state;
}

uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

}  // namespace

void Random::InitState(uint32_t seed) { State().Seed(seed); }

uint32_t Random::NextUInt() {
  RandomState& st = State();
  uint32_t* s = st.s;
  uint32_t result = Rotl(s[1] * 5, 7) * 9;
  uint32_t t = s[1] << 9;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = Rotl(s[3], 11);
  ++st.draws;
  return result;
}

int Random::Range(int minInclusive, int maxExclusive) {
  // An empty range returns without drawing, so the sequence and DrawCount stay unchanged.
  if (maxExclusive <= minInclusive) return minInclusive;
  // Widened to 64 bits because the distance between two ints can exceed the int range.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  // Scales the draw by multiply and shift: for Range(0, 6), a draw of 0x80000000 gives 3, and the
  // top value is 5.
  return static_cast<int>(minInclusive + static_cast<int64_t>((NextUInt() * span) >> 32));
}

// Keeps 24 bits, which a float holds exactly; dividing by the largest such value makes 1
// reachable.
float Random::Value() { return static_cast<float>(NextUInt() >> 8) / static_cast<float>(0xFFFFFF); }

float Random::Range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * Value();
}

uint64_t Random::DrawCount() { return State().draws; }

}  // namespace zarn
