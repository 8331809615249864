// Runs the engine's routines: one entry per started routine, resumed in the frame phase (after
// Update), after each physics step, or at the end of the frame, depending on what it waits for and
// on its segment. Entries are recycled, so steady play allocates nothing here.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/routine.h"
#include "engine/core/time.h"

namespace zarn {

class Component;

struct RoutineEntry {
  uint32_t index = 0;
  uint32_t generation = 0;
  bool inUse = false;
  Component* host = nullptr;   // hosts stop their routines before they go away
  bool stopsOnDisable = true;  // false: runs while its host exists, enabled or not
  Segment segment = Segment::Frame;
  Routine root;
  std::coroutine_handle<> leaf;
  WaitKind wait = WaitKind::None;
  double until = 0;
  uint64_t suspendTick = 0;  // frame or pass counter at suspension
  std::shared_ptr<AsyncOperation> op;
  std::function<bool()> predicate;
  bool running = false;
  bool stopRequested = false;
  bool finished = false;
  bool failed = false;
};

class RoutineScheduler {
 public:
  explicit RoutineScheduler(const TimeState& time) : _time(time) {}
  ~RoutineScheduler();

  /// `host` null: the engine owns the routine. `stopsOnDisable` false: only the host's destruction
  /// (or the handle) stops it.
  RoutineHandle Start(Routine routine, Component* host, Segment segment, bool stopsOnDisable = true);
  void Stop(RoutineHandle handle);
  /// Every routine of `host`; when it is only being disabled, those that survive that stay.
  void StopAllOf(Component* host, bool disabling = false);
  void StopAll();
  bool IsRunning(RoutineHandle handle) const;
  size_t RunningCount() const { return _live; }

  void RunFramePhase();
  void RunPhysicsPhase();
  void RunEndOfFramePhase();

  /// Called by the built-in waits from inside a routine.
  void Suspend(RoutineEntry& entry, const struct WaitAwaiter& wait, std::coroutine_handle<> leaf);

 private:
  enum class Phase { Frame, Physics, EndOfFrame };
  void RunPhase(Phase phase);
  bool Ready(const RoutineEntry& e, Phase phase) const;
  void Resume(RoutineEntry& e);
  void Release(uint32_t index);
  RoutineEntry* Lookup(RoutineHandle h) const;

  const TimeState& _time;
  std::vector<std::unique_ptr<RoutineEntry>> _entries;
  std::vector<uint32_t> _free;
  std::vector<uint32_t> _order;  // live entries in start order; released ones compacted out
  std::vector<uint32_t> _releasedInPass;
  size_t _live = 0;
  uint64_t _physicsPass = 0;
  uint64_t _endPass = 0;
  int _phaseDepth = 0;
};

}  // namespace zarn
