// Engine time, read through static accessors like the rest of the game expects. Game time is scaled
// by TimeScale; unscaled and real time follow the seconds the platform (or a test's manual clock)
// passes to Engine::Tick. Inside FixedUpdate and physics callbacks DeltaTime is the fixed step.
#pragma once

#include <cstdint>

namespace zarn {

struct TimeState {
  double time = 0;          // scaled, at the start of the frame
  double fixedTime = 0;     // scaled, at the current or last fixed step
  double unscaledTime = 0;  // real seconds passed to Tick so far
  double tickSeconds = 0;   // what the last Tick was passed, exactly (replays feed it back)
  float deltaTime = 0;
  float unscaledDeltaTime = 0;
  float timeScale = 1;
  float fixedDeltaTime = 0.02f;
  float maximumDeltaTime = 1.0f / 3.0f;  // longest scaled frame step fed to physics and Update
  int targetFrameRate = 60;
  uint64_t frameCount = 0;
  uint64_t fixedStepCount = 0;
  bool inFixedStep = false;
  float heldFixedDeltaTime = 0;  // a change asked for inside a fixed step, applied after it
  double accumulator = 0;
};

class Time {
 public:
  static float GameTime();
  static double GameTimeExact();
  static float DeltaTime();
  static float UnscaledDeltaTime();
  static float UnscaledTime();
  static double RealtimeSinceStartup();
  static float FixedTime();
  static float FixedDeltaTime();
  static void SetFixedDeltaTime(float seconds);  ///< asked inside a fixed step: from the next step on
  static float TimeScale();
  static void SetTimeScale(float scale);  ///< clamped to >= 0
  static float MaximumDeltaTime();
  static void SetMaximumDeltaTime(float seconds);
  static int TargetFrameRate();
  static void SetTargetFrameRate(int fps);  ///< <= 0: as fast as possible
  static uint64_t FrameCount();
  static uint64_t FixedStepCount();
  static bool InFixedStep();
};

}  // namespace zarn
