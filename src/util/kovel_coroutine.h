// Run a callback later without writing a routine: after a delay, repeatedly, at the next frame, at
// the end of the frame, at the next physics step, or after an async operation. Each helper starts one
// routine on the host component and returns its handle (stop it with host->StopRoutine). A routine
// runs to its first wait inside the call, so a delay of 0 or less runs the callback before returning.
//
// Repeats: the interval is a pause after each repetition's work (not a fixed rate), and it is also
// waited after the last counted repetition. A repeat count below 0 repeats until stopped; such an
// endless repeat with an interval of 0 or less waits one frame between repetitions whose work took
// no frame, so it can never hang a frame.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>

#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace zarn {

class KovelCoroutine {
 public:
  using Action = std::function<void()>;
  using RoutineFactory = std::function<Routine()>;

  static RoutineHandle RunDelayed(Component* behaviour, float delaySeconds, Action func);
  static RoutineHandle RunDelayedCoroutine(Component* behaviour, float delaySeconds, RoutineFactory func);
  static RoutineHandle RunRepeated(Component* behaviour, float startDelay, float interval, Action func,
                                   int repeatCount = -1);
  static RoutineHandle RunRepeatedCoroutine(Component* behaviour, float startDelay, float interval,
                                            RoutineFactory func, int repeatCount = -1);
  static RoutineHandle RunAtTheEndOfTheFrame(Component* behaviour, RoutineFactory func);
  static RoutineHandle RunNextFrame(Component* behaviour, RoutineFactory func);
  static RoutineHandle RunNextFrame(Component* behaviour, Action func);
  static RoutineHandle RunNextFixedFrame(Component* behaviour, Action func);
  static RoutineHandle AfterAsyncOperation(Component* behaviour, std::shared_ptr<AsyncOperation> op,
                                           Action func);
  static RoutineHandle RunDelayedRealtime(Component* behaviour, float delaySeconds, Action func);
  static RoutineHandle RunDelayedCoroutineRealtime(Component* behaviour, float delaySeconds,
                                                   RoutineFactory func);
  static RoutineHandle RunRepeatedRealtime(Component* behaviour, float startDelay, float interval,
                                           Action func, int repeatCount = -1);
  static RoutineHandle RunRepeatedCoroutineRealtime(Component* behaviour, float startDelay, float interval,
                                                    RoutineFactory func, int repeatCount = -1);

  /// Picks the overload by what the callable returns (a lambda converts to both std::functions).
  template <class F>
  requires(!std::is_same_v<std::decay_t<F>, Action> &&
           !std::is_same_v<std::decay_t<F>, RoutineFactory>) static RoutineHandle
      RunNextFrame(Component* behaviour, F&& func) {
    if constexpr (std::is_same_v<std::invoke_result_t<F>, Routine>) {
      return RunNextFrame(behaviour, RoutineFactory(std::forward<F>(func)));
    } else {
      return RunNextFrame(behaviour, Action(std::forward<F>(func)));
    }
  }
};

}  // namespace zarn
