// The death shake of the main camera: a white flash that fades out, and a sideways turn of random
// angle whose strength fades with a geometrically decaying weight. It runs as the component's own
// per-frame routine (not a tween on the camera), so the level's camera moves and tween kills on
// death leave it running; it only writes the camera's rotation, which nothing else animates then.
#pragma once

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace zarn {

class SpriteRenderer;

class CameraShake : public Component {
  ZARN_COMPONENT(CameraShake)
 public:
  Ref<SpriteRenderer> Flash;
  bool debugMode = false;
  float shakeAmount = 6;    ///< largest sideways turn, degrees
  float shakeDuration = 1;  ///< weight; decays by 5.5 x frame time per frame
  float shakePercentage = 0;
  float startAmount = 0, startDuration = 0;
  bool isRunning = false;
  bool smooth = true;
  float smoothAmount = 5;
  float defaultShake = 0, defaultDuration = 0;
  float cameraXRot = 0;

  static constexpr float EndWeight = 0.01f;
  static constexpr float Decay = 5.5f;

  void VisitFields(FieldVisitor& v) override;
  void Start() override;
  void Update() override;

  /// The death shake: the scene's strength and weight, restarting a running shake.
  void ShakeIt();
  /// Adds to the current strength and weight; starts the routine unless it runs.
  void ShakeCamera(float amount, float duration);
  /// Starts the routine with the current values.
  void ShakeCamera();

 private:
  void StartRoutine();
  float RandomSideways();
  bool _started = false;
  uint32_t _rng = 0x9E3779B9u;  // own generator: a shake never shifts the game's random sequence
};

}  // namespace zarn
