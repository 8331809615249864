// Answers of the outside services arrive on the main thread, in a later frame than the call that
// asked for them, as the real SDKs deliver theirs. Stand-ins post their answers here; the queue runs
// at the start of a frame (before Update) once their delay of unscaled seconds has passed. Each
// engine has its own queue, gone with it: an answer never reaches another engine. A worker thread
// posts through the queue it was given on the main thread, and must be stopped before its engine goes.
#pragma once

#include <cstddef>
#include <functional>

namespace zarn::sdk {

class MainThread {
 public:
  using Task = std::function<void()>;
  class Queue;

  /// Runs `task` in a later frame of the current engine, no earlier than `delaySeconds` of unscaled
  /// time from now. Main thread only; nothing runs when no engine is.
  static void Post(Task task, double delaySeconds = 0);
  /// The current engine's queue (main thread only), for a worker to post into; null without an engine.
  static Queue* Current();
  /// From any thread: runs `task` at the start of `queue`'s engine's next frame.
  static void PostFromWorker(Queue* queue, Task task);
  /// Tasks waiting in the current engine's queue.
  static size_t PendingCount();
};

}  // namespace zarn::sdk
