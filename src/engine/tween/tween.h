// Tween: a small value handle (slot index + generation) to a running tween or sequence. It reads
// dead (IsActive() false) once the tween has ended or been killed; configuring or controlling a dead
// handle does nothing. Configure with the fluent setters right after creation: timing (delay, loops)
// is read when the tween starts, and a tween inside a sequence can no longer change its timing.
// Tweens are created with the factories in tweens.h and run in the engine's after-update phase.
#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>

#include "engine/core/object.h"
#include "engine/tween/ease.h"

namespace zarn {

class AnimationCurve;

/// Restart: each loop replays from the start. Yoyo: every second loop plays backwards.
/// Incremental: each loop continues from where the last one ended (offsets add up).
enum class LoopType : uint8_t { Restart, Yoyo, Incremental };

/// How rotation tweens reach their Euler angles. Fast: the shortest way to the target orientation.
/// FastBeyond360: each Euler angle goes from its start to the target value, so 360 turns fully.
/// WorldAxisAdd / LocalAxisAdd: turns by the angles about the world (local) axes, added to the start.
enum class RotateMode : uint8_t { Fast, FastBeyond360, WorldAxisAdd, LocalAxisAdd };

class Tween {
 public:
  Tween() = default;

  // Configuration.
  Tween SetEase(Ease ease) const;
  /// Back's overshoot (default 1.70158) or Elastic's amplitude and period (defaults 1, 0.3).
  Tween SetEase(Ease ease, float overshootOrAmplitude, float period = 0) const;
  /// The curve is copied; it runs over [0, its last key's time].
  Tween SetEase(const AnimationCurve& curve) const;
  Tween SetEase(std::function<float(float)> ease) const;
  /// Seconds before the first loop starts (only once, not per loop).
  Tween SetDelay(float seconds) const;
  /// loops: how many times it plays; -1 (or any negative) repeats until killed; 0 counts as 1.
  Tween SetLoops(int loops, LoopType type = LoopType::Restart) const;
  /// true: advances by the unscaled (real-time) delta, ignoring the time scale.
  Tween SetUpdate(bool realtime) const;
  /// The end value is an offset added to the start value (moves, scales, custom values, rotations).
  Tween SetRelative(bool relative = true) const;
  /// Plays from the given value to the current one; sets the given value at once. Not for the
  /// axis-add rotation modes, which always turn away from the current rotation.
  Tween From(bool relative = false) const;
  /// false: a completed tween stays (at its end, not playing) until killed, so it can be restarted.
  Tween SetAutoKill(bool autoKill) const;
  /// The target that Tweens::Kill(target) finds. An Object target (node, component) also bounds the
  /// tween's life: once it is destroyed the tween ends silently.
  template <class T>
  Tween SetTarget(T* target) const {
    if constexpr (std::is_base_of_v<Object, T>) {
      return SetTargetImpl(static_cast<const void*>(target), target);
    } else {
      return SetTargetImpl(static_cast<const void*>(target), nullptr);
    }
  }
  /// After every step in which the tween advanced (values already applied).
  Tween OnUpdate(std::function<void()> f) const;
  /// Once the last loop has ended (also when completed by Complete or Kill(true)).
  Tween OnComplete(std::function<void()> f) const;
  /// When killed, by handle, by target, or after completing; not when its target was destroyed.
  Tween OnKill(std::function<void()> f) const;
  /// At the end of every loop.
  Tween OnStepComplete(std::function<void()> f) const;

  // Sequences (on a handle from Tweens::Sequence(), before the sequence has started). Added tweens
  // must be fresh: not started, not in another sequence; their delay shifts them inside the sequence,
  // endless loops count as one. Nested tweens are driven by the sequence and cannot be controlled.
  Tween Append(Tween t) const;
  /// At the same time as the last appended or inserted tween.
  Tween Join(Tween t) const;
  Tween Insert(float atSeconds, Tween t) const;
  Tween AppendCallback(std::function<void()> f) const;
  Tween InsertCallback(float atSeconds, std::function<void()> f) const;
  Tween AppendInterval(float seconds) const;
  /// Moves everything already in the sequence later by `seconds`.
  Tween PrependInterval(float seconds) const;

  // Control (root tweens and sequences only).
  void Pause() const;
  void Play() const;
  /// Back to the start values, then plays again from the start, delay included.
  void Restart() const;
  /// Jumps to the end values and fires OnComplete (and ends it unless auto-kill is off). Does nothing
  /// for endless loops.
  void Complete() const;
  /// complete: Complete() first (endless loops just stop). OnKill fires.
  void Kill(bool complete = false) const;

  bool IsActive() const;
  /// Active, not paused and not completed.
  bool IsPlaying() const;
  /// Completed and kept alive by SetAutoKill(false).
  bool IsComplete() const;
  /// One loop's length in seconds (a sequence's total), or with loops and delay; -1 when endless.
  float Duration(bool includeLoops = false) const;
  /// Seconds played since creation, delay included.
  float Elapsed() const;

  uint32_t Index() const { return _index; }
  uint32_t Generation() const { return _generation; }
  bool operator==(const Tween&) const = default;

 private:
  friend class TweenManager;
  Tween(uint32_t index, uint32_t generation) : _index(index), _generation(generation) {}
  Tween SetTargetImpl(const void* target, const Object* life) const;

  uint32_t _index = 0;
  uint32_t _generation = 0;  // 0: empty handle
};

}  // namespace zarn
