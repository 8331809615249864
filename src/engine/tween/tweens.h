// Factories for tweens of the current engine, and kill-by-target. Every factory returns a playing
// Tween (configure it with the fluent setters in tween.h). Start values are read when the tween
// starts (after its delay; inside a sequence, when the sequence reaches it), so a move appended after
// another move starts where the first one ended. A tween created before a frame's tween phase
// advances by that frame's delta in it; one created during the phase (in a tween callback) first
// advances in the next frame.
// Node tweens target their node and end silently once it is destroyed. Custom tweens reach any value
// through a getter and a setter; give them SetTarget(owner) so Kill(owner) finds them.
#pragma once

#include <functional>
#include <initializer_list>
#include <span>

#include "engine/core/math.h"
#include "engine/core/node.h"
#include "engine/tween/tween.h"

namespace zarn {

class Tweens {
 public:
  // Custom getter/setter tweens to an end value.
  static Tween To(std::function<float()> getter, std::function<void(float)> setter, float end,
                  float duration);
  static Tween To(std::function<Vec2()> getter, std::function<void(Vec2)> setter, Vec2 end, float duration);
  static Tween To(std::function<Vec3()> getter, std::function<void(Vec3)> setter, Vec3 end, float duration);
  /// Slerps to `end`.
  static Tween To(std::function<Quat()> getter, std::function<void(Quat)> setter, Quat end, float duration);
  static Tween To(std::function<Color()> getter, std::function<void(Color)> setter, Color end,
                  float duration);
  /// Tweens only the alpha; red, green and blue are read back at every step.
  static Tween Fade(std::function<Color()> getter, std::function<void(Color)> setter, float endAlpha,
                    float duration);
  /// A private float from `from` to `to`, handed to `onValue` at every step (which may be empty).
  static Tween Value(float from, float to, float duration, std::function<void(float)> onValue);

  // Node moves: world, local, and single axes (the other axes stay free for other tweens).
  static Tween Move(Node* node, Vec3 to, float duration);
  static Tween MoveX(Node* node, float to, float duration);
  static Tween MoveY(Node* node, float to, float duration);
  static Tween MoveZ(Node* node, float to, float duration);
  static Tween LocalMove(Node* node, Vec3 to, float duration);
  static Tween LocalMoveX(Node* node, float to, float duration);
  static Tween LocalMoveY(Node* node, float to, float duration);
  static Tween LocalMoveZ(Node* node, float to, float duration);

  // Node rotations: Euler degrees (see RotateMode) or a quaternion (slerp), world or local.
  static Tween Rotate(Node* node, Vec3 euler, float duration, RotateMode mode = RotateMode::Fast);
  static Tween LocalRotate(Node* node, Vec3 euler, float duration, RotateMode mode = RotateMode::Fast);
  static Tween RotateQuaternion(Node* node, Quat to, float duration);
  static Tween LocalRotateQuaternion(Node* node, Quat to, float duration);

  // Node local scale.
  static Tween Scale(Node* node, float to, float duration);
  static Tween Scale(Node* node, Vec3 to, float duration);

  // Punches swing the local value out by `punch` and back with `vibrato` swings per second
  // (at least one out and one back); elasticity 0..1 is how far the back swings pass the start.
  // They end exactly at the start value.
  static Tween PunchPosition(Node* node, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1);
  static Tween PunchScale(Node* node, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1);
  /// `punch` in Euler degrees, applied in local axes.
  static Tween PunchRotation(Node* node, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1);

  // Shakes jump the local value around the start within `strength` per axis, `vibrato` times per
  // second, each jump within `randomness` degrees of straight back; fadeOut shrinks them towards the
  // end. They end exactly at the start value. Random draws come from the engine's Random.
  static Tween ShakePosition(Node* node, float duration, Vec3 strength, int vibrato = 10,
                             float randomness = 90, bool fadeOut = true);
  static Tween ShakePosition(Node* node, float duration, float strength = 1, int vibrato = 10,
                             float randomness = 90, bool fadeOut = true);
  /// `strength` in Euler degrees.
  static Tween ShakeRotation(Node* node, float duration, Vec3 strength, int vibrato = 10,
                             float randomness = 90, bool fadeOut = true);
  static Tween ShakeRotation(Node* node, float duration, float strength = 90, int vibrato = 10,
                             float randomness = 90, bool fadeOut = true);

  // Catmull-Rom path from the node's position through `waypoints` at constant speed; `resolution`
  // samples per segment measure its length. SetRelative makes the waypoints offsets from the start.
  static Tween Path(Node* node, std::span<const Vec3> waypoints, float duration, int resolution = 10);
  static Tween Path(Node* node, std::initializer_list<Vec3> waypoints, float duration, int resolution = 10);
  static Tween LocalPath(Node* node, std::span<const Vec3> waypoints, float duration, int resolution = 10);
  static Tween LocalPath(Node* node, std::initializer_list<Vec3> waypoints, float duration,
                         int resolution = 10);

  /// An empty sequence; fill it with Append, Join, Insert and the callback and interval operations.
  static Tween Sequence();

  // By target (root tweens and sequences whose target is `target`; nested tweens go with their
  // sequence). complete: jump to the end values and fire OnComplete first. Returns how many.
  static int Kill(const void* target, bool complete = false);
  static int KillAll(bool complete = false);
  /// Any live, not yet completed tween with this target.
  static bool IsTweening(const void* target);
  /// Root tweens and sequences alive in the current engine.
  static size_t ActiveCount();
};

}  // namespace zarn
