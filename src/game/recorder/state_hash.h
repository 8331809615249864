// The state of a run at one physics step, reduced to hashes: one per rigid body (position,
// rotation, linear and angular velocity, bit for bit) in the physics world's order, and one for the
// whole step that also covers the hole's position, the ball's place, the level's speed, the game
// state and the shared random generator's draw count. Two runs are the same run when every step's
// hash is equal; a RunTrace keeps the per-body hashes so that the first difference can name a body.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace zarn {

struct StepState {
  uint64_t hash = 0;
  std::vector<uint32_t> bodyNames;  ///< ids into the trace's name table
  std::vector<uint64_t> bodyHashes;
  uint64_t worldHash = 0;  ///< hole, ball, speed, game state, random draws
};

/// FNV-1a over raw bytes.
uint64_t HashBytes(const void* data, size_t size, uint64_t h = 1469598103934665603ull);

class RunTrace {
 public:
  /// The current engine's state, taken now; `keepBodies` keeps the per-body hashes.
  StepState Capture(bool keepBodies);
  void Add(StepState s) { _steps.push_back(std::move(s)); }
  const std::vector<StepState>& Steps() const { return _steps; }
  std::vector<uint64_t> Hashes() const;
  const std::string& Name(uint32_t id) const { return _names[id]; }

  /// "" when both have the same steps; otherwise where they first differ, naming the body (or
  /// the hole and game state) when both traces kept their bodies.
  static std::string FirstDifference(const RunTrace& a, const RunTrace& b);
  /// The same against plain per-step hashes (a recording's): names the step only.
  static std::string FirstDifference(const std::vector<uint64_t>& expected,
                                     const std::vector<uint64_t>& actual);

  /// Against a recording's checkpoint at step `index` (per-body hashes cut to 32 bits): the
  /// bodies that differ there (how many, the first three by this trace's names), or "" when it agrees.
  std::string DifferenceAt(int64_t index, uint64_t worldHash, const std::vector<uint32_t>& bodies) const;

 private:
  uint32_t NameId(const std::string& name);
  std::vector<StepState> _steps;
  std::vector<std::string> _names;
  std::unordered_map<std::string, uint32_t> _nameIds;
};

}  // namespace zarn
