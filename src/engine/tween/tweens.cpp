/*
 * Builds tweens by claiming a slot from the TweenManager, filling in its fields and returning the
 * Tween that refers to it. The public factories are thin: they pack their arguments into a Vec4
 * and pass a property tag and a name for log messages to a helper above them. Nothing is animated
 * or read from a node here, so the slot must hold all that the later steps need. Bad arguments are
 * logged and replaced or tolerated, so the caller gets a Tween to chain setters on either way.
 * Kills and queries look the manager up without creating it.
 */
#include "engine/tween/tweens.h"

#include <cmath>
#include <string>

#include "engine/log/log.h"
#include "engine/tween/tween_manager.h"

namespace zarn {
namespace {

// isfinite turns away NaN and both infinities, so later arithmetic on the slot's duration sees a
// finite number. Zero passes without a message; -1 is logged and becomes 0.
float CheckDuration(float duration, const char* what) {
  if (std::isfinite(duration) && duration >= 0) return duration;
  Log::Error("Tween", std::string(what) + ": duration must be finite and >= 0; using 0");
  return 0;
}

// Hands back two views of the new tween: `out` for the caller to return, and the slot itself for
// the helper to fill in. Create must come first, since its index is what finds the slot.
TweenSlot& Make(TweenManager& m, TweenProp prop, float duration, const char* what, Tween& out) {
  out = m.Create(prop);
  TweenSlot& s = m.SlotAt(out.Index());
  s.duration = CheckDuration(duration, what);
  return s;
}

// T fixes the type of the stored functions, while `kind` says how the Vec4 is to be read, so
// callers have to pass a matching pair. Fade is the deliberate exception.
template <class T>
Tween MakeCustom(std::function<T()> getter, std::function<void(T)> setter, Vec4 end, TweenKind kind,
                 float duration) {
  TweenManager& m = TweenManager::Get();
  Tween t;
  TweenSlot& s = Make(m, TweenProp::Custom, duration, "Tweens::To", t);
  // Tested before the functions are moved into the slot below, after which the parameters no
  // longer tell whether they were set. The tween is still built and returned.
  if (!getter || !setter)
    Log::Error("Tween", "Tweens::To needs a getter and a setter; the tween does nothing");
  s.kind = kind;
  s.end = end;
  // The slot owns the functions from here on, beyond this call, so what they capture by reference
  // must outlive the tween.
  s.access = TweenAccess<T>{std::move(getter), std::move(setter)};
  return t;
}

// A tween of a node property. A null node gives a tween that ends at its first step.
Tween MakeNode(Node* node, TweenProp prop, Vec4 end, float duration, const char* what,
               TweenSlot** slot = nullptr) {
  TweenManager& m = TweenManager::Get();
  Tween t;
  TweenSlot& s = Make(m, prop, duration, what, t);
  if (!node) Log::Error("Tween", std::string(what) + " without a node; the tween does nothing");
  // Set for a null node too, which keeps the slot distinct from a custom tween, where having no
  // node is normal.
  s.nodeBound = true;
  s.node = node;
  s.target = node;
  s.end = end;
  if (slot) *slot = &s;
  return t;
}

// `axis` is 0, 1 or 2 for x, y or z and picks the component of `end` that receives the value.
Tween MoveAxis(Node* node, TweenProp prop, int axis, float to, float duration, const char* what) {
  Vec4 end;
  (&end.x)[axis] = to;
  TweenSlot* s = nullptr;
  Tween t = MakeNode(node, prop, end, duration, what, &s);
  // One bit per axis: x gives 1, y gives 2, z gives 4. MakeNode fills in `s` on every path, a null
  // node included, so it needs no check here or in the helpers below.
  s->axisMask = static_cast<uint8_t>(1u << axis);
  return t;
}

Tween Rotation(Node* node, TweenProp prop, Vec3 euler, float duration, RotateMode mode, const char* what) {
  TweenSlot* s = nullptr;
  Tween t = MakeNode(node, prop, {euler.x, euler.y, euler.z, 0}, duration, what, &s);
  // RotationQuat uses the same property tags, so only the kind tells Euler degrees in `end` from a
  // quaternion.
  s->kind = TweenKind::Vec3;
  s->rotateMode = mode;
  return t;
}

// All four components of `end` count here, and they are stored as given, without normalizing. No
// rotate mode is set, as that applies to Euler angles.
Tween RotationQuat(Node* node, TweenProp prop, Quat to, float duration, const char* what) {
  TweenSlot* s = nullptr;
  Tween t = MakeNode(node, prop, {to.x, to.y, to.z, to.w}, duration, what, &s);
  s->kind = TweenKind::Quat;
  return t;
}

// Here `end` holds the offset of the swing, not a value to arrive at. Out-of-range settings are
// clamped without a message: vibrato -3 becomes 0, elasticity 1.5 becomes 1.
Tween Punch(Node* node, TweenProp prop, Vec3 punch, float duration, int vibrato, float elasticity,
            const char* what) {
  TweenSlot* s = nullptr;
  Tween t = MakeNode(node, prop, {punch.x, punch.y, punch.z, 0}, duration, what, &s);
  s->vibrato = std::max(vibrato, 0);
  s->shape = std::clamp(elasticity, 0.0f, 1.0f);
  return t;
}

Tween Shake(Node* node, TweenProp prop, float duration, Vec3 strength, int vibrato, float randomness,
            bool fadeOut, const char* what) {
  TweenSlot* s = nullptr;
  Tween t = MakeNode(node, prop, {strength.x, strength.y, strength.z, 0}, duration, what, &s);
  s->vibrato = std::max(vibrato, 0);
  // `shape` means something else for each property: an angle from 0 to 180 degrees for shakes, an
  // elasticity from 0 to 1 for punches.
  s->shape = std::clamp(randomness, 0.0f, 180.0f);
  s->fadeOut = fadeOut;
  // Uses the slot's duration, not the parameter, which may still be NaN or negative. Vibrato 10
  // over 0.5 seconds reserves 5 points; a zero duration still reserves 2. This only sets capacity;
  // no point is drawn yet.
  s->points.reserve(static_cast<size_t>(std::max(2, static_cast<int>(s->vibrato * s->duration))));
  return t;
}

// Passes an empty `end`, because the destination comes from the waypoints. An empty list only
// warns and still yields a tween.
Tween MakePath(Node* node, TweenProp prop, std::span<const Vec3> waypoints, float duration, int resolution,
               const char* what) {
  TweenSlot* s = nullptr;
  Tween t = MakeNode(node, prop, {}, duration, what, &s);
  if (waypoints.empty()) Log::Warning("Tween", std::string(what) + " without waypoints stays where it is");
  if (resolution < 1) {
    Log::Error("Tween", std::string(what) + ": resolution must be 1 or more; using 10");
    resolution = 10;
  }
  s->resolution = resolution;
  // Room for the start point and the length table, so starting allocates nothing more.
  s->points.reserve(waypoints.size() + 1);
  // Copies the waypoints, since a span does not own them and the caller's array may be gone before
  // the tween starts. assign keeps the larger capacity reserved above.
  s->points.assign(waypoints.begin(), waypoints.end());
  // With the start point added there are as many segments as waypoints: 3 waypoints at resolution
  // 10 need room for 31 lengths.
  s->lengths.reserve(waypoints.size() * static_cast<size_t>(resolution) + 1);
  return t;
}

}  // namespace

// The overloads differ only in how they spread the end value over the Vec4, padding unused
// components with zero, and in the kind that goes with it.
Tween Tweens::To(std::function<float()> g, std::function<void(float)> s, float end, float duration) {
  return MakeCustom<float>(std::move(g), std::move(s), {end, 0, 0, 0}, TweenKind::Float, duration);
}
Tween Tweens::To(std::function<Vec2()> g, std::function<void(Vec2)> s, Vec2 end, float duration) {
  return MakeCustom<Vec2>(std::move(g), std::move(s), {end.x, end.y, 0, 0}, TweenKind::Vec2, duration);
}
Tween Tweens::To(std::function<Vec3()> g, std::function<void(Vec3)> s, Vec3 end, float duration) {
  return MakeCustom<Vec3>(std::move(g), std::move(s), {end.x, end.y, end.z, 0}, TweenKind::Vec3, duration);
}
Tween Tweens::To(std::function<Quat()> g, std::function<void(Quat)> s, Quat end, float duration) {
  return MakeCustom<Quat>(std::move(g), std::move(s), {end.x, end.y, end.z, end.w}, TweenKind::Quat,
                          duration);
}
Tween Tweens::To(std::function<Color()> g, std::function<void(Color)> s, Color end, float duration) {
  return MakeCustom<Color>(std::move(g), std::move(s), {end.r, end.g, end.b, end.a}, TweenKind::Color,
                           duration);
}

// Interpolates a single number, hence the Float kind with the alpha in x, although the getter and
// setter deal in whole colors.
Tween Tweens::Fade(std::function<Color()> getter, std::function<void(Color)> setter, float endAlpha,
                   float duration) {
  Tween t = MakeCustom<Color>(std::move(getter), std::move(setter), {endAlpha, 0, 0, 0}, TweenKind::Float,
                              duration);
  // MakeCustom tagged the slot Custom; this tag marks the unusual pairing of a Float kind with
  // Color functions.
  TweenManager::Get().SlotAt(t.Index()).prop = TweenProp::Fade;
  return t;
}

// The start is known up front, so it is stored here and no getter is needed. The kind stays as
// Create left it.
Tween Tweens::Value(float from, float to, float duration, std::function<void(float)> onValue) {
  TweenManager& m = TweenManager::Get();
  Tween t;
  TweenSlot& s = Make(m, TweenProp::Value, duration, "Tweens::Value", t);
  s.start = {from, 0, 0, 0};
  s.end = {to, 0, 0, 0};
  s.onValue = std::move(onValue);
  return t;
}

Tween Tweens::Move(Node* n, Vec3 to, float d) {
  return MakeNode(n, TweenProp::Position, {to.x, to.y, to.z, 0}, d, "Tweens::Move");
}
Tween Tweens::MoveX(Node* n, float to, float d) {
  return MoveAxis(n, TweenProp::Position, 0, to, d, "Tweens::MoveX");
}
Tween Tweens::MoveY(Node* n, float to, float d) {
  return MoveAxis(n, TweenProp::Position, 1, to, d, "Tweens::MoveY");
}
Tween Tweens::MoveZ(Node* n, float to, float d) {
  return MoveAxis(n, TweenProp::Position, 2, to, d, "Tweens::MoveZ");
}
Tween Tweens::LocalMove(Node* n, Vec3 to, float d) {
  return MakeNode(n, TweenProp::LocalPosition, {to.x, to.y, to.z, 0}, d, "Tweens::LocalMove");
}
Tween Tweens::LocalMoveX(Node* n, float to, float d) {
  return MoveAxis(n, TweenProp::LocalPosition, 0, to, d, "Tweens::LocalMoveX");
}
Tween Tweens::LocalMoveY(Node* n, float to, float d) {
  return MoveAxis(n, TweenProp::LocalPosition, 1, to, d, "Tweens::LocalMoveY");
}
Tween Tweens::LocalMoveZ(Node* n, float to, float d) {
  return MoveAxis(n, TweenProp::LocalPosition, 2, to, d, "Tweens::LocalMoveZ");
}

Tween Tweens::Rotate(Node* n, Vec3 euler, float d, RotateMode mode) {
  return Rotation(n, TweenProp::Rotation, euler, d, mode, "Tweens::Rotate");
}
Tween Tweens::LocalRotate(Node* n, Vec3 euler, float d, RotateMode mode) {
  return Rotation(n, TweenProp::LocalRotation, euler, d, mode, "Tweens::LocalRotate");
}
Tween Tweens::RotateQuaternion(Node* n, Quat to, float d) {
  return RotationQuat(n, TweenProp::Rotation, to, d, "Tweens::RotateQuaternion");
}
Tween Tweens::LocalRotateQuaternion(Node* n, Quat to, float d) {
  return RotationQuat(n, TweenProp::LocalRotation, to, d, "Tweens::LocalRotateQuaternion");
}

// Forwards a uniform scale, so 2 becomes {2, 2, 2}, z included.
Tween Tweens::Scale(Node* n, float to, float d) { return Scale(n, Vec3{to, to, to}, d); }
Tween Tweens::Scale(Node* n, Vec3 to, float d) {
  return MakeNode(n, TweenProp::LocalScale, {to.x, to.y, to.z, 0}, d, "Tweens::Scale");
}

// Punches and shakes carry their own property tags, because their `end` is an offset or a strength
// and must not be taken for a destination.
Tween Tweens::PunchPosition(Node* n, Vec3 punch, float d, int vibrato, float elasticity) {
  return Punch(n, TweenProp::PunchPosition, punch, d, vibrato, elasticity, "Tweens::PunchPosition");
}
Tween Tweens::PunchScale(Node* n, Vec3 punch, float d, int vibrato, float elasticity) {
  return Punch(n, TweenProp::PunchScale, punch, d, vibrato, elasticity, "Tweens::PunchScale");
}
Tween Tweens::PunchRotation(Node* n, Vec3 punch, float d, int vibrato, float elasticity) {
  return Punch(n, TweenProp::PunchRotation, punch, d, vibrato, elasticity, "Tweens::PunchRotation");
}

Tween Tweens::ShakePosition(Node* n, float d, Vec3 strength, int vibrato, float randomness, bool fadeOut) {
  return Shake(n, TweenProp::ShakePosition, d, strength, vibrato, randomness, fadeOut,
               "Tweens::ShakePosition");
}
Tween Tweens::ShakePosition(Node* n, float d, float strength, int vibrato, float randomness, bool fadeOut) {
  return ShakePosition(n, d, Vec3{strength, strength, strength}, vibrato, randomness, fadeOut);
}
Tween Tweens::ShakeRotation(Node* n, float d, Vec3 strength, int vibrato, float randomness, bool fadeOut) {
  return Shake(n, TweenProp::ShakeRotation, d, strength, vibrato, randomness, fadeOut,
               "Tweens::ShakeRotation");
}
Tween Tweens::ShakeRotation(Node* n, float d, float strength, int vibrato, float randomness, bool fadeOut) {
  return ShakeRotation(n, d, Vec3{strength, strength, strength}, vibrato, randomness, fadeOut);
}

Tween Tweens::Path(Node* n, std::span<const Vec3> waypoints, float d, int resolution) {
  return MakePath(n, TweenProp::Path, waypoints, d, resolution, "Tweens::Path");
}
// The list's array lives only as long as the caller's expression, which is enough because MakePath
// copies it before returning.
Tween Tweens::Path(Node* n, std::initializer_list<Vec3> waypoints, float d, int resolution) {
  return MakePath(n, TweenProp::Path, {waypoints.begin(), waypoints.size()}, d, resolution, "Tweens::Path");
}
Tween Tweens::LocalPath(Node* n, std::span<const Vec3> waypoints, float d, int resolution) {
  return MakePath(n, TweenProp::LocalPath, waypoints, d, resolution, "Tweens::LocalPath");
}
Tween Tweens::LocalPath(Node* n, std::initializer_list<Vec3> waypoints, float d, int resolution) {
  return MakePath(n, TweenProp::LocalPath, {waypoints.begin(), waypoints.size()}, d, resolution,
                  "Tweens::LocalPath");
}

// Bypasses Make, as there is no duration to check.
Tween Tweens::Sequence() { return TweenManager::Get().Create(TweenProp::Sequence); }

// Queries and kills create no manager, and do nothing without an engine.
int Tweens::Kill(const void* target, bool complete) {
  TweenManager* m = TweenManager::Find();
  // Zero stands both for no manager and for no matching tween.
  return m ? m->KillTarget(target, complete) : 0;
}
int Tweens::KillAll(bool complete) {
  TweenManager* m = TweenManager::Find();
  return m ? m->KillAll(complete) : 0;
}
bool Tweens::IsTweening(const void* target) {
  TweenManager* m = TweenManager::Find();
  return m && m->IsTweening(target);
}
size_t Tweens::ActiveCount() {
  TweenManager* m = TweenManager::Find();
  return m ? m->ActiveCount() : 0;
}

}  // namespace zarn
