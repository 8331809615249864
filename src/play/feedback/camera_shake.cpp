/*
 * Advances a shake once per frame in Update: the weight in shakeDuration shrinks, its ratio to the
 * starting weight scales the turn, and the camera gets the new rotation until the weight reaches
 * EndWeight. Update overwrites shakeAmount and shakeDuration as it runs, so Start keeps the
 * scene's values and ShakeIt goes back to them. Both ShakeCamera overloads set new starting
 * values, but start the flash only when no shake is running.
 */
#include "play/feedback/camera_shake.h"

#include <algorithm>

#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/core/time.h"
#include "engine/render/sprite_renderer.h"
#include "engine/tween/tweens.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(CameraShake);

void CameraShake::VisitFields(FieldVisitor& v) {
  Visit(v, "Flash", Flash);
  Visit(v, "debugMode", debugMode);
  Visit(v, "shakeAmount", shakeAmount);
  Visit(v, "shakeDuration", shakeDuration);
  Visit(v, "smooth", smooth);
  Visit(v, "smoothAmount", smoothAmount);
}

void CameraShake::Start() {
  if (debugMode) ShakeCamera();
  defaultShake = shakeAmount;
  defaultDuration = shakeDuration;
  cameraXRot = GetNode().LocalRotation().EulerAngles().x;
  if (Flash && !isRunning) Flash->SetEnabled(false);
  _started = true;
}

void CameraShake::ShakeIt() {
  if (!_started) Start();  // a death before the first frame still shakes with the scene's values
  shakeAmount = 0;
  shakeDuration = 0;
  ShakeCamera(defaultShake, defaultDuration);
}

// Called during a shake, this builds on what is left: with weight 0.4 remaining and 1 added, the
// new starting weight is 1.4 and the ratio is back at 1.
void CameraShake::ShakeCamera(float amount, float duration) {
  shakeAmount += amount;
  shakeDuration += duration;
  startAmount = shakeAmount;
  startDuration = shakeDuration;
  if (!isRunning) StartRoutine();
}

void CameraShake::ShakeCamera() {
  startAmount = shakeAmount;
  startDuration = shakeDuration;
  if (!isRunning) StartRoutine();
}

void CameraShake::StartRoutine() {
  isRunning = true;
  SpriteRenderer* flash = Flash.Get();
  if (!flash) return;
  Tweens::Kill(flash);
  flash->SetEnabled(true);
  flash->SetColor(Color::White());
  Ref<SpriteRenderer> ref = Flash;
  Tweens::Sequence()
      .Append(Tweens::Fade([ref] { return ref ? ref->GetColor() : Color::White(); },
                           [ref](Color c) {
                             if (ref) ref->SetColor(c);
                           },
                           0.5f, 0.6f))
      .AppendCallback([ref] {
        if (ref) ref->SetEnabled(false);
      })
      .SetTarget(flash);
}

float CameraShake::RandomSideways() {
  // A point inside the unit sphere by rejection; its Y is the turn.
  for (;;) {
    float p[3];
    for (float& c : p) {
      _rng ^= _rng << 13;
      _rng ^= _rng >> 17;
      _rng ^= _rng << 5;
      // Maps the 32-bit state to -1 ... 1. The xorshift steps above would yield zero forever from
      // a zero state, so the seed must not be zero.
      c = static_cast<float>(_rng) / 2147483648.0f - 1.0f;
    }
    if (p[0] * p[0] + p[1] * p[1] + p[2] * p[2] <= 1) return p[1] * shakeAmount;
  }
}

void CameraShake::Update() {
  if (!isRunning) return;
  if (shakeDuration <= EndWeight) {
    if (Flash) Flash->SetEnabled(false);
    isRunning = false;
    return;
  }
  const float dt = Time::DeltaTime();
  const float a = RandomSideways();
  shakePercentage = startDuration > 0 ? shakeDuration / startDuration : 0;
  shakeAmount = startAmount * shakePercentage;
  // The cap stops a long frame from pushing the weight below zero. At 0.02 s a frame takes off 11
  // %, so weight 1 becomes 0.89.
  shakeDuration = Lerp(shakeDuration, 0.0f, std::min(Decay * dt, 1.0f));
  Node& cam = GetNode();
  const Quat target = Quat::Euler({cameraXRot, a, 0});
  cam.SetLocalRotation(smooth ? Slerp(cam.LocalRotation(), target, std::min(1.0f, dt * smoothAmount))
                              : target);
}

}  // namespace zarn
