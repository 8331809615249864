/*
 * Reduces the simulation state after a step to hashes and explains where two runs part. Capture
 * hashes each physics body, folds those into one value and adds a world hash; the comparison
 * methods work on the steps the trace holds. They first find the step by its total hash and then
 * narrow it down to a body or to the world state, which is possible only for steps captured with
 * keepBodies. Names are stored once and referred to by number, and such numbers have meaning only
 * within their own trace.
 */
#include "game/recorder/state_hash.h"

#include <cinttypes>
#include <cstdio>

#include "engine/core/node.h"
#include "engine/core/random.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "game/flow/game_controller.h"
#include "game/runtime/level.h"
#include "play/hole/black_hole.h"

namespace zarn {

// FNV-1a: xor the byte in, then multiply. Passing the previous result as h chains several values
// into one hash, so their order matters.
uint64_t HashBytes(const void* data, size_t size, uint64_t h) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

namespace {
// Hashes the raw bytes of the value, so T must have no padding and hold no pointers. Equality is
// bitwise: 0.0 and -0.0 give different hashes.
template <class T>
uint64_t Mix(uint64_t h, const T& v) {
  return HashBytes(&v, sizeof v, h);
}
std::string Hex(uint64_t v) {
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016" PRIx64, v);
  return buf;
}
}  // namespace

// The id is the name's index in _names. With "Ball", "Cube", "Ball" the ids are 0, 1, 0, because
// emplace leaves an existing entry alone.
uint32_t RunTrace::NameId(const std::string& name) {
  auto [it, added] = _nameIds.emplace(name, static_cast<uint32_t>(_names.size()));
  if (added) _names.push_back(name);
  return it->second;
}

StepState RunTrace::Capture(bool keepBodies) {
  StepState s;
  uint64_t h = 1469598103934665603ull;
  Physics::ForEachBody([&](Rigidbody& body) {
    Node& n = body.GetNode();
    uint64_t b = 1469598103934665603ull;
    b = Mix(b, n.Position());
    b = Mix(b, n.Rotation());
    b = Mix(b, body.Velocity());
    b = Mix(b, body.AngularVelocity());
    const bool active = n.ActiveInHierarchy();
    b = Mix(b, active);
    // Folding body by body makes the total depend on the physics world's order, so the same bodies
    // visited in another order count as a difference.
    h = Mix(h, b);
    if (keepBodies) {
      s.bodyNames.push_back(NameId(n.Name()));
      s.bodyHashes.push_back(b);
    }
  });
  uint64_t w = 1469598103934665603ull;
  if (GameController* game = GameController::Instance()) {
    w = Mix(w, static_cast<int>(game->GameState()));
    if (Level* level = game->LevelRef.Get()) {
      w = Mix(w, level->BallZ);
      w = Mix(w, level->Speed);
      if (BlackHole* hole = level->BlackHoleRef.Get()) w = Mix(w, hole->GetNode().Position());
    }
  }
  // The number of random draws is included so that a run that drew once more is noticed even
  // before anything moves differently. Without a game controller it is the only input to the world
  // hash.
  w = Mix(w, Random::DrawCount());
  s.worldHash = w;
  s.hash = Mix(h, w);
  return s;
}

std::vector<uint64_t> RunTrace::Hashes() const {
  std::vector<uint64_t> out;
  out.reserve(_steps.size());
  for (const StepState& s : _steps) out.push_back(s.hash);
  return out;
}

// Returns an empty string when both runs agree in hashes and length. The overload for two traces
// tests for the words "first difference", so the wording must change in both places.
std::string RunTrace::FirstDifference(const std::vector<uint64_t>& expected,
                                      const std::vector<uint64_t>& actual) {
  const size_t n = std::min(expected.size(), actual.size());
  for (size_t i = 0; i < n; ++i)
    if (expected[i] != actual[i])
      return "first difference at step " + std::to_string(i) + ": hash " + Hex(actual[i]) + ", expected " +
             Hex(expected[i]);
  if (expected.size() != actual.size())
    return "the runs agree for " + std::to_string(n) +
           " steps, then one ends: " + std::to_string(expected.size()) + " steps expected, " +
           std::to_string(actual.size()) + " played";
  return {};
}

std::string RunTrace::DifferenceAt(int64_t index, uint64_t worldHash,
                                   const std::vector<uint32_t>& bodies) const {
  if (index < 0 || index >= static_cast<int64_t>(_steps.size()))
    return "the replay has no step " + std::to_string(index);
  const StepState& s = _steps[static_cast<size_t>(index)];
  const std::string at = "at step " + std::to_string(index) + " ";
  // The first few that differ, in the world's order, and how many: a moved hole drags bits along.
  std::string names;
  int differ = 0;
  for (size_t i = 0; i < s.bodyHashes.size() && i < bodies.size(); ++i) {
    // Recorded body hashes hold the low 32 bits only, so the full one is cut to match:
    // 8a1f0c3e5b7d9a21 compares as 5b7d9a21.
    if (static_cast<uint32_t>(s.bodyHashes[i]) == bodies[i]) continue;
    // Counts every differing body but names three at most; with five, the text says 5 and lists
    // the first three.
    if (++differ <= 3)
      names += (differ > 1 ? ", " : "") + std::to_string(i) + " (" + Name(s.bodyNames[i]) + ")";
  }
  if (differ > 0)
    return at + std::to_string(differ) + (differ == 1 ? " body differs: " : " bodies differ, first ") + names;
  if (s.bodyHashes.size() != bodies.size())
    return at + std::to_string(s.bodyHashes.size()) + " bodies against " + std::to_string(bodies.size()) +
           " recorded";
  if (s.worldHash != worldHash) return at + "the hole, the ball's place, the speed or the game state differ";
  return {};
}

std::string RunTrace::FirstDifference(const RunTrace& a, const RunTrace& b) {
  std::string d = FirstDifference(a.Hashes(), b.Hashes());
  if (d.empty() || d.rfind("first difference", 0) != 0) return d;
  // The search below needs no bound, because the prefix tested above guarantees a differing step
  // within the length both traces share.
  size_t step = 0;
  while (a._steps[step].hash == b._steps[step].hash) ++step;
  const StepState& x = a._steps[step];
  const StepState& y = b._steps[step];
  if (x.bodyHashes.size() != y.bodyHashes.size())
    return d + "; " + std::to_string(x.bodyHashes.size()) + " bodies against " +
           std::to_string(y.bodyHashes.size());
  for (size_t i = 0; i < x.bodyHashes.size(); ++i) {
    // Names are compared as text, since the two traces number them independently.
    if (x.bodyHashes[i] == y.bodyHashes[i] && a.Name(x.bodyNames[i]) == b.Name(y.bodyNames[i])) continue;
    return d + "; body " + std::to_string(i) + " (" + a.Name(x.bodyNames[i]) + ") differs";
  }
  if (x.worldHash != y.worldHash)
    return d + "; the hole, the ball's place, the speed or the game state differ";
  return d;
}

}  // namespace zarn
