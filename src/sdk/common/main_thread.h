// Answers of the outside services arrive on the main thread, in a later frame than the call that
// asked for them, as the real SDKs deliver theirs. Stand-ins post their answers here; the queue runs
// at the start of a frame (before Update) once their delay of unscaled seconds has passed. Posting
// from a worker thread is allowed through PostFromWorker.
#pragma once

#include <cstddef>
#include <functional>

namespace zarn::sdk {

class MainThread {
 public:
  using Task = std::function<void()>;

  /// Runs `task` in a later frame, no earlier than `delaySeconds` of unscaled time from now.
  /// Main thread only; attaches the queue to the current engine.
  static void Post(Task task, double delaySeconds = 0);
  /// From any thread: runs `task` at the start of the next main-thread frame.
  static void PostFromWorker(Task task);
  static size_t PendingCount();
  /// Drops everything queued (tests).
  static void Clear();
};

}  // namespace zarn::sdk
