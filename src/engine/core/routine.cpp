/*
 * Drives coroutines by pairing a stack of nested frames with one scheduler entry. Start binds the
 * root frame to an entry and runs it; a wait records its condition in the entry through Suspend,
 * and a later RunPhase asks Ready and resumes the innermost frame, the leaf. Awaiting a nested
 * routine moves the leaf down, finishing it moves the leaf back up, and the end of the root or an
 * exception marks the entry for Release. Entries released during a pass keep their place in the
 * order list until the outermost pass ends.
 */
#include <algorithm>
#include <string>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/routine_scheduler.h"
#include "engine/log/log.h"

namespace zarn {

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (_h) _h.destroy();
    _h = o._h;
    o._h = {};
  }
  return *this;
}

Routine::~Routine() {
  if (_h) _h.destroy();
}

// Ends one level of nesting. A child that finished normally hands control straight to its parent.
// After a failure the parent is not resumed: the entry is marked finished, control returns to
// Resume, and the whole chain is released.
std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  promise_type& p = h.promise();
  if (p.continuation && p.entry && !p.entry->failed) {
    p.entry->leaf = p.continuation;
    return p.continuation;
  }
  if (p.entry) p.entry->finished = true;
  return std::noop_coroutine();
}

// Logs and absorbs the exception, so awaiting parents cannot catch it. The failed flag is what
// stops the final awaiter from continuing them.
void Routine::promise_type::unhandled_exception() {
  std::string what = "unknown exception";
  try {
    throw;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  Log::Error("Routine", "routine ended by an exception: " + what);
  if (entry) entry->failed = true;
}

// The child shares its parent's entry, so a wait at any depth suspends the one started routine.
// Returning the child's handle starts it immediately.
std::coroutine_handle<> Routine::NestedAwaiter::await_suspend(Handle parent) {
  RoutineEntry* entry = parent.promise().entry;
  child.promise().entry = entry;
  child.promise().continuation = parent;
  if (entry) entry->leaf = child;
  return child;
}

void WaitAwaiter::await_suspend(Routine::Handle h) {
  RoutineEntry* entry = h.promise().entry;
  if (entry) Engine::Get().Routines().Suspend(*entry, *this, h);
}

RoutineScheduler::~RoutineScheduler() { StopAll(); }

RoutineHandle RoutineScheduler::Start(Routine routine, Component* host, Segment segment,
                                      bool stopsOnDisable) {
  if (!routine.Valid() || routine.Done()) return {};
  uint32_t index;
  if (!_free.empty()) {
    index = _free.back();
    _free.pop_back();
  } else {
    index = static_cast<uint32_t>(_entries.size());
    _entries.push_back(std::make_unique<RoutineEntry>());
    _entries.back()->index = index;
  }
  RoutineEntry& e = *_entries[index];
  // Release increments this too, so a first use gets 1, its release makes it 2 and the next use
  // gets 3; a handle holding 1 then no longer matches.
  ++e.generation;
  e.inUse = true;
  e.host = host;
  e.stopsOnDisable = stopsOnDisable;
  e.segment = segment;
  e.root = std::move(routine);
  // Must precede the first resume, because waits and nested routines find the scheduler entry
  // through the promise.
  e.root.GetHandle().promise().entry = &e;
  e.leaf = e.root.GetHandle();
  e.wait = WaitKind::None;
  e.stopRequested = e.finished = e.failed = false;
  _order.push_back(index);
  ++_live;
  if (host) ++host->_routineCount;
  // Taken before the first run: a routine that ends without waiting is released inside Resume, and
  // the caller gets a handle that is already stale.
  RoutineHandle handle{index, e.generation};
  Resume(e);
  return handle;
}

RoutineEntry* RoutineScheduler::Lookup(RoutineHandle h) const {
  if (!h || h.index >= _entries.size()) return nullptr;
  RoutineEntry* e = _entries[h.index].get();
  return e->inUse && e->generation == h.generation ? e : nullptr;
}

bool RoutineScheduler::IsRunning(RoutineHandle h) const { return Lookup(h) != nullptr; }

void RoutineScheduler::Stop(RoutineHandle h) {
  RoutineEntry* e = Lookup(h);
  if (!e) return;
  if (e->running) {
    // A coroutine frame must not be destroyed while it executes.
    e->stopRequested = true;  // released when it next suspends
  } else {
    Release(e->index);
  }
}

void RoutineScheduler::StopAllOf(Component* host, bool disabling) {
  for (size_t i = 0; i < _order.size() && host->_routineCount > 0; ++i) {
    RoutineEntry& e = *_entries[_order[i]];
    if (!e.inUse || e.host != host || (disabling && !e.stopsOnDisable)) continue;
    if (e.running) {
      e.stopRequested = true;
    } else {
      Release(e.index);
      if (_phaseDepth == 0) --i;  // Release erased this slot of _order
    }
  }
}

void RoutineScheduler::StopAll() {
  for (auto& e : _entries)
    if (e->inUse && !e->running) Release(e->index);
}

void RoutineScheduler::Release(uint32_t index) {
  RoutineEntry& e = *_entries[index];
  if (!e.inUse) return;
  // Cleared first, so a destructor that reaches this entry again returns early.
  e.inUse = false;
  ++e.generation;
  if (e.host) --e.host->_routineCount;
  e.host = nullptr;
  e.leaf = {};
  e.op.reset();
  e.predicate = nullptr;
  --_live;
  if (_phaseDepth > 0) {
    // Erasing now would shift the indices RunPhase is walking, and freeing now could put the same
    // index in the order list twice.
    _releasedInPass.push_back(index);
  } else {
    auto it = std::find(_order.begin(), _order.end(), index);
    if (it != _order.end()) _order.erase(it);
    _free.push_back(index);
  }
  // Destroying the frame last: destructors of its locals may stop other routines.
  Routine dead = std::move(e.root);
}

void RoutineScheduler::Suspend(RoutineEntry& e, const WaitAwaiter& w, std::coroutine_handle<> leaf) {
  e.leaf = leaf;
  e.wait = w.kind;
  e.op = w.op;
  e.predicate = w.predicate;
  // Picks the counter that Ready will compare for this wait. A wait begun in physics pass 5 stores
  // 5 and can end from pass 6 on.
  bool physicsChecked = w.kind == WaitKind::NextPhysicsStep ||
                        (e.segment == Segment::PhysicsStep && w.kind != WaitKind::EndOfFrame);
  if (w.kind == WaitKind::EndOfFrame) {
    e.suspendTick = _endPass;
  } else if (physicsChecked) {
    e.suspendTick = _physicsPass;
  } else {
    e.suspendTick = _time.frameCount;
  }
  // Physics-step routines measure scaled time on the fixed clock: a 0.5 second wait begun at
  // fixedTime 2.0 ends at 2.5.
  double scaledNow = e.segment == Segment::PhysicsStep ? _time.fixedTime : _time.time;
  if (w.kind == WaitKind::ScaledSeconds) e.until = scaledNow + w.seconds;
  if (w.kind == WaitKind::RealSeconds) e.until = _time.unscaledTime + w.seconds;
}

bool RoutineScheduler::Ready(const RoutineEntry& e, Phase phase) const {
  if (!e.inUse || e.running) return false;
  constexpr double eps = 1e-6;  // frame times summed in floating point land a hair early or late
  auto condition = [&](double scaledNow) {
    switch (e.wait) {
      case WaitKind::ScaledSeconds:
        return scaledNow + eps >= e.until;
      case WaitKind::RealSeconds:
        return _time.unscaledTime + eps >= e.until;
      case WaitKind::NextFrame:
        return true;
      case WaitKind::Async:
        // A missing operation or predicate counts as fulfilled, so such a wait ends at the next
        // eligible pass.
        return !e.op || e.op->IsDone();
      case WaitKind::Predicate:
        return !e.predicate || e.predicate();
      default:
        return false;
    }
  };
  switch (phase) {
    case Phase::EndOfFrame:
      return e.wait == WaitKind::EndOfFrame && _endPass > e.suspendTick;
    case Phase::Physics:
      // No segment test here: a frame routine may also wait for a physics step, and then continues
      // inside the physics phase.
      if (e.wait == WaitKind::NextPhysicsStep) return _physicsPass > e.suspendTick;
      return e.segment == Segment::PhysicsStep && e.wait != WaitKind::EndOfFrame &&
             _physicsPass > e.suspendTick && condition(_time.fixedTime);
    case Phase::Frame:
      // The counter is tested before the condition, so a predicate is not called in the frame that
      // began the wait.
      return e.segment == Segment::Frame && e.wait != WaitKind::EndOfFrame &&
             e.wait != WaitKind::NextPhysicsStep && _time.frameCount > e.suspendTick && condition(_time.time);
  }
  return false;
}

void RoutineScheduler::Resume(RoutineEntry& e) {
  e.running = true;
  e.wait = WaitKind::None;
  // Copied because the running routine may change the entry's leaf by nesting or waiting.
  std::coroutine_handle<> leaf = e.leaf;
  leaf.resume();
  e.running = false;
  if (e.finished || e.failed || e.stopRequested) Release(e.index);
}

void RoutineScheduler::RunPhase(Phase phase) {
  ++_phaseDepth;
  // Routines started during the pass are appended beyond this count and already had their first
  // run in Start, so the pass does not visit them.
  size_t n = _order.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineEntry& e = *_entries[_order[i]];
    if (Ready(e, phase)) Resume(e);
  }
  if (--_phaseDepth == 0 && !_releasedInPass.empty()) {
    std::erase_if(_order, [this](uint32_t idx) { return !_entries[idx]->inUse; });
    _free.insert(_free.end(), _releasedInPass.begin(), _releasedInPass.end());
    _releasedInPass.clear();
  }
}

void RoutineScheduler::RunFramePhase() { RunPhase(Phase::Frame); }

void RoutineScheduler::RunPhysicsPhase() {
  ++_physicsPass;
  RunPhase(Phase::Physics);
}

void RoutineScheduler::RunEndOfFramePhase() {
  ++_endPass;
  RunPhase(Phase::EndOfFrame);
}

}  // namespace zarn
