/*
 * Runs callbacks later as engine routines. The public helpers only choose a wait, a clock and a
 * kind of callback, then hand one of four private coroutines to StartRoutine on the host
 * component. The realtime variants use the same coroutine bodies as the others and differ only in
 * the flag that Pause reads.
 */
#include "util/kovel_coroutine.h"

#include "engine/core/time.h"

namespace zarn {
namespace {

WaitAwaiter Pause(float seconds, bool realtime) {
  return realtime ? WaitForSecondsRealtime(seconds) : WaitForSeconds(seconds);
}

// Parameters are taken by value so that the coroutine frame owns them. The callback runs after the
// starting call may have returned, when a reference to the caller's argument could already dangle.
Routine Delayed(float delay, bool realtime, KovelCoroutine::Action func) {
  if (delay > 0) co_await Pause(delay, realtime);
  func();
}

// The factory is called only after the delay, and its routine is awaited, so this routine ends
// when the nested one has finished.
Routine DelayedNested(float delay, bool realtime, KovelCoroutine::RoutineFactory func) {
  if (delay > 0) co_await Pause(delay, realtime);
  co_await func();
}

// With startDelay 1, interval 2, repeatCount 3 and an action that takes no time, the work runs at
// about 1, 3 and 5 seconds and the routine ends at about 7. A repeatCount of 0 waits for the start
// delay and then runs nothing.
Routine Repeated(float startDelay, float interval, bool realtime, KovelCoroutine::Action action,
                 KovelCoroutine::RoutineFactory factory, int repeatCount) {
  if (startDelay > 0) co_await Pause(startDelay, realtime);
  for (int repetition = 0; repeatCount < 0 || repetition < repeatCount; ++repetition) {
    // Taken before the work, so that the check below can tell whether the work itself let a frame
    // pass.
    uint64_t frame = Time::FrameCount();
    if (factory) {
      co_await factory();
    } else {
      action();
    }
    if (interval > 0) {
      co_await Pause(interval, realtime);
    } else if (repeatCount < 0 && Time::FrameCount() == frame) {
      // Without this wait an endless repeat whose work never pauses would spin here for ever. A
      // counted repeat skips it: three actions with interval 0 run back to back in one frame.
      co_await NextFrame();
    }
  }
}

// One of action and factory must be set. The helpers pass nullptr for the other, which becomes an
// empty std::function; an empty factory selects the action, and calling an empty action would
// throw.
Routine AfterWait(WaitAwaiter wait, KovelCoroutine::Action action, KovelCoroutine::RoutineFactory factory) {
  co_await std::move(wait);
  if (factory) {
    co_await factory();
  } else {
    action();
  }
}

}  // namespace

RoutineHandle KovelCoroutine::RunDelayed(Component* b, float delay, Action func) {
  return b->StartRoutine(Delayed(delay, false, std::move(func)));
}
RoutineHandle KovelCoroutine::RunDelayedCoroutine(Component* b, float delay, RoutineFactory func) {
  return b->StartRoutine(DelayedNested(delay, false, std::move(func)));
}
RoutineHandle KovelCoroutine::RunRepeated(Component* b, float startDelay, float interval, Action func,
                                          int repeatCount) {
  return b->StartRoutine(Repeated(startDelay, interval, false, std::move(func), nullptr, repeatCount));
}
RoutineHandle KovelCoroutine::RunRepeatedCoroutine(Component* b, float startDelay, float interval,
                                                   RoutineFactory func, int repeatCount) {
  return b->StartRoutine(Repeated(startDelay, interval, false, nullptr, std::move(func), repeatCount));
}
RoutineHandle KovelCoroutine::RunAtTheEndOfTheFrame(Component* b, RoutineFactory func) {
  return b->StartRoutine(AfterWait(EndOfFrame(), nullptr, std::move(func)));
}
RoutineHandle KovelCoroutine::RunNextFrame(Component* b, RoutineFactory func) {
  return b->StartRoutine(AfterWait(NextFrame(), nullptr, std::move(func)));
}
RoutineHandle KovelCoroutine::RunNextFrame(Component* b, Action func) {
  return b->StartRoutine(AfterWait(NextFrame(), std::move(func), nullptr));
}
RoutineHandle KovelCoroutine::RunNextFixedFrame(Component* b, Action func) {
  return b->StartRoutine(AfterWait(NextPhysicsStep(), std::move(func), nullptr));
}
RoutineHandle KovelCoroutine::AfterAsyncOperation(Component* b, std::shared_ptr<AsyncOperation> op,
                                                  Action func) {
  return b->StartRoutine(AfterWait(WaitFor(std::move(op)), std::move(func), nullptr));
}
RoutineHandle KovelCoroutine::RunDelayedRealtime(Component* b, float delay, Action func) {
  return b->StartRoutine(Delayed(delay, true, std::move(func)));
}
RoutineHandle KovelCoroutine::RunDelayedCoroutineRealtime(Component* b, float delay, RoutineFactory func) {
  return b->StartRoutine(DelayedNested(delay, true, std::move(func)));
}
RoutineHandle KovelCoroutine::RunRepeatedRealtime(Component* b, float startDelay, float interval, Action func,
                                                  int repeatCount) {
  return b->StartRoutine(Repeated(startDelay, interval, true, std::move(func), nullptr, repeatCount));
}
RoutineHandle KovelCoroutine::RunRepeatedCoroutineRealtime(Component* b, float startDelay, float interval,
                                                           RoutineFactory func, int repeatCount) {
  return b->StartRoutine(Repeated(startDelay, interval, true, nullptr, std::move(func), repeatCount));
}

}  // namespace zarn
