/*
 * Moves pieces by handing their bodies to the physics engine. OnGenerate arms a piece: a triggered
 * one is frozen as kinematic and waits, an untriggered one starts at once. Trigger then frees the
 * bits and starts the motion, once per OnGenerate. The pushes run as coroutines that hold the body
 * through a Ref and look it up again each frame, because a freed body may not be back in the world
 * yet, or may be gone by the time the push is due.
 */
#include "play/animation/physics_animates.h"

#include <algorithm>

#include "engine/core/component_registry.h"
#include "engine/core/field_visitor.h"
#include "engine/core/node.h"
#include "engine/core/time.h"
#include "engine/physics/rigidbody.h"
#include "play/triggers/zarn_constants.h"
#include "util/kovel_coroutine.h"
#include "util/scene_object_extensions.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(ImpulseAnimate);
ZARN_REGISTER_COMPONENT(ForceOverTimeAnimate);
ZARN_REGISTER_COMPONENT(ExplodingAnimate);

// The header keeps its own copy of the wall layer number; the build stops here if the two drift
// apart.
static_assert(ForceOverTimeAnimate::WallLayer == ZarnConstants::LayerWall);

void ImpulseAnimate::VisitFields(FieldVisitor& v) {
  Visit(v, "Force", Force);
  Visit(v, "Direction", Direction);
  Visit(v, "IsTrigger", IsTrigger);
  Visit(v, "Delay", Delay);
  Visit(v, "Mode", Mode);
}

void ImpulseAnimate::OnGenerate() {
  _isTriggered = false;
  if (IsTrigger) SetEveryChildKinematic(&GetNode(), true);
  // Unit length leaves the strength to Force alone: {0, 0, 2} becomes {0, 0, 1}.
  Direction = Direction.Normalized();
  if (!IsTrigger) Apply();
}

void ImpulseAnimate::Trigger() {
  if (!IsTrigger || _isTriggered) return;
  _isTriggered = true;
  SetEveryChildKinematic(&GetNode(), false);
  Apply();
}

// A body just switched from kinematic rejoins the world at the next physics step; a push given
// before then would be lost, so it waits for that.
static Routine PushWhenInWorld(Ref<Rigidbody> body, Vec3 force, ForceMode mode) {
  // One look per frame, four at most; a body still outside the world after that gets no push, so
  // the routine cannot wait on it forever.
  for (int frames = 0; frames < 4; ++frames) {
    Rigidbody* b = body.Get();
    if (!b) co_return;
    if (b->InWorld()) {
      b->WakeUp();
      b->AddForce(force, mode);
      co_return;
    }
    co_await NextFrame();
  }
}

void ImpulseAnimate::Apply() {
  Rigidbody* body = PushedBody(GetNode());
  if (!body) return;
  Ref<Rigidbody> ref(body);
  // Force and mode are copied now, so changing the fields during the delay does not alter a push
  // already on its way.
  const Vec3 force = Direction * Force;
  const ForceMode mode = Mode;
  KovelCoroutine::RunDelayedCoroutine(this, std::max(Delay, 0.0f),
                                      [ref, force, mode] { return PushWhenInWorld(ref, force, mode); });
}

void ForceOverTimeAnimate::VisitFields(FieldVisitor& v) {
  Visit(v, "Force", Force);
  Visit(v, "Direction", Direction);
  Visit(v, "IsTrigger", IsTrigger);
  Visit(v, "TotalTime", TotalTime);
  Visit(v, "Delay", Delay);
}

void ForceOverTimeAnimate::OnGenerate() {
  _isTriggered = false;
  if (IsTrigger) SetEveryChildKinematic(&GetNode(), true);
  Direction = Direction.Normalized();
  if (!IsTrigger) Begin();
}

void ForceOverTimeAnimate::Trigger() {
  if (!IsTrigger || _isTriggered) return;
  _isTriggered = true;
  SetEveryChildKinematic(&GetNode(), false);
  Begin();
}

void ForceOverTimeAnimate::Begin() {
  _time = 0;
  // A piece generated again while still being pushed would otherwise have two routines advancing
  // the same _time.
  StopRoutine(_push);
  _push = KovelCoroutine::RunDelayedCoroutine(this, Delay, [this] { return Push(); });
}

Routine ForceOverTimeAnimate::Push() {
  Ref<Rigidbody> body(PushedBody(GetNode()));
  if (!body) co_return;
  // Starting from OnGenerate frees no bodies, so a wall piece that is kinematic is freed here;
  // forces do not move a kinematic body.
  if (GetNode().Layer() == WallLayer) body->SetKinematic(false);
  while (_time < TotalTime) {
    Rigidbody* b = body.Get();
    if (!b) co_return;
    if (b->InWorld()) {  // not while a switch from kinematic is pending
      const float dt = Time::DeltaTime();
      _time += dt;
      b->WakeUp();
      // Scaling by dt makes the total independent of frame rate: Force 50 over 1 s adds up to an
      // impulse of about 50.
      b->AddForce(Direction * (Force * dt), ForceMode::Impulse);
    }
    co_await NextFrame();
  }
}

void ExplodingAnimate::VisitFields(FieldVisitor& v) {
  Visit(v, "IsTrigger", IsTrigger);
  Visit(v, "ThrowSpeed", ThrowSpeed);
}

void ExplodingAnimate::OnGenerate() {
  SetEveryChildKinematic(&GetNode(), true);
  if (!IsTrigger)
    Explode();
  else
    _isTriggered = false;
}

void ExplodingAnimate::Trigger() {
  if (!IsTrigger || _isTriggered) return;
  _isTriggered = true;
  Explode();
}

void ExplodingAnimate::Explode() {
  SetEveryChildKinematic(&GetNode(), false);
  if (ThrowSpeed <= 0) return;
  // Thrown away from the middle of the piece's footprint: the top of a stack goes up and out, its
  // sides outwards, so the stack bursts instead of settling back.
  const auto bits = SceneObjectExtensions::FindObjectsWithTag(&GetNode(), ZarnConstants::TagZarn);
  Vec3 centre;
  for (Node* bit : bits) centre += bit->Position() * (1.0f / static_cast<float>(bits.size()));
  // Measuring from height 0 gives higher bits a steeper throw. With the centre at the origin, a
  // bit at (1, 2, 0) has out (0.45, 0.89, 0); the added 0.5 and ThrowSpeed 5 make v about (1.53,
  // 4.76, 0).
  centre.y = 0;
  for (Node* bit : bits) {
    auto* body = bit->GetComponent<Rigidbody>();
    if (!body || body->IsKinematic()) continue;
    Vec3 out = bit->Position() - centre;
    // A bit within 0.0001 of the centre has no usable direction and goes straight up.
    out = out.SqrMagnitude() > 1e-8f ? out.Normalized() : Vec3{0, 1, 0};
    const Vec3 v = (out + Vec3{0, 0.5f, 0}).Normalized() * ThrowSpeed;
    Ref<Rigidbody> ref(body);
    KovelCoroutine::RunNextFrame(this,
                                 [ref, v] { return PushWhenInWorld(ref, v, ForceMode::VelocityChange); });
  }
}

}  // namespace zarn
