// Resumable routines on C++20 coroutines. A routine is a function returning Routine that co_awaits
// the waits below; the engine resumes it when its wait has ended. Starting one runs it to its first
// wait inside the starting call. Waits never end in the frame (or physics step) that began them.
// Every routine has an owner and stops with it: a component (Component::StartRoutine: stops when it
// is disabled or destroyed; with a Segment: runs per frame or per physics step until it is
// destroyed) or the engine itself (Engine::StartRoutine, for its own machinery). A handle stops one.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace zarn {

struct RoutineEntry;

/// An engine operation that finishes later (scene load, asset load...).
class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;
  virtual bool IsDone() const { return _done; }
  virtual float Progress() const { return _done ? 1.0f : _progress; }
  void Finish() { _done = true; }
  void SetProgress(float p) { _progress = p; }

 private:
  bool _done = false;
  float _progress = 0;
};

/// The coroutine type. Owns its frame; moving transfers it.
class Routine {
 public:
  struct promise_type {
    RoutineEntry* entry = nullptr;
    std::coroutine_handle<> continuation;  // the routine awaiting this one, if nested
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : _h(h) {}
  Routine(Routine&& o) noexcept : _h(o._h) { o._h = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  bool Valid() const { return static_cast<bool>(_h); }
  bool Done() const { return !_h || _h.done(); }
  Handle GetHandle() const { return _h; }

  /// co_await nested: runs the child at once up to its first wait; the parent goes on when it ends.
  struct NestedAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(Handle parent);
    void await_resume() const noexcept {}
  };
  NestedAwaiter operator co_await() & { return {_h}; }
  NestedAwaiter operator co_await() && { return {_h}; }

 private:
  Handle _h;
};

/// Handle of a started routine; empty (false) when nothing was started.
struct RoutineHandle {
  uint32_t index = 0;
  uint32_t generation = 0;
  explicit operator bool() const { return generation != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

enum class Segment { Frame, PhysicsStep };

enum class WaitKind {
  None,
  ScaledSeconds,
  RealSeconds,
  NextFrame,
  EndOfFrame,
  NextPhysicsStep,
  Async,
  Predicate,
  Child
};

/// Base of the built-in waits: records what the current routine waits for.
struct WaitAwaiter {
  explicit WaitAwaiter(WaitKind k, double s = 0, std::shared_ptr<AsyncOperation> o = nullptr,
                       std::function<bool()> p = nullptr)
      : kind(k), seconds(s), op(std::move(o)), predicate(std::move(p)) {}
  WaitKind kind;
  double seconds = 0;
  std::shared_ptr<AsyncOperation> op;
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

/// N seconds of game time (stretched by the time scale).
inline WaitAwaiter WaitForSeconds(float s) { return WaitAwaiter(WaitKind::ScaledSeconds, s); }
/// N seconds of wall-clock time.
inline WaitAwaiter WaitForSecondsRealtime(float s) { return WaitAwaiter(WaitKind::RealSeconds, s); }
/// The next frame (in a physics-step segment routine: the next physics step).
inline WaitAwaiter NextFrame() { return WaitAwaiter(WaitKind::NextFrame); }
/// After the current frame has been rendered.
inline WaitAwaiter EndOfFrame() { return WaitAwaiter(WaitKind::EndOfFrame); }
/// After the next fixed physics step.
inline WaitAwaiter NextPhysicsStep() { return WaitAwaiter(WaitKind::NextPhysicsStep); }
/// Until the operation reports done.
inline WaitAwaiter WaitFor(std::shared_ptr<AsyncOperation> op) {
  return WaitAwaiter(WaitKind::Async, 0, std::move(op));
}
/// Until the predicate is true, checked once a frame.
inline WaitAwaiter WaitUntil(std::function<bool()> p) {
  return WaitAwaiter(WaitKind::Predicate, 0, nullptr, std::move(p));
}

}  // namespace zarn
