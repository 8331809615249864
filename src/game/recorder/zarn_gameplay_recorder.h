// ZarnGameplayRecorder: records the pointer input of a level, one sample per physics step while
// the game is in Playing, and replays it through the hole's steering at the same steps. With
// DrivesHole set the recorder also steers the live run from the samples it stores (the touch
// steering stops reading touches), so a recorded run and its replay take the very same path.
// Every recorded or replayed step can report the state hash (state_hash.h) to OnStep.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"

namespace zarn {

class BlackHoleTouchController;

/// One sample.
struct ZarnEditorInput {
  Vec3 Mouse;  ///< screen pixels, Z 0
  bool IsMouseDown = false;
  bool IsMouse = false;
  bool operator==(const ZarnEditorInput&) const = default;
};

struct ZarnEditorLevelInput {
  std::vector<ZarnEditorInput> Inputs;
};

class ZarnGameplayRecorder : public Component {
  ZARN_COMPONENT(ZarnGameplayRecorder)
 public:
  BlackHoleTouchController* _controller = nullptr;
  std::vector<ZarnEditorInput> Touches;
  std::vector<ZarnEditorInput> _currentReplayTouches;
  int ReplayIndex = 0;
  int RecordCount = 0;
  RoutineHandle RecorderRoutine, ReplayRoutine;

  /// While recording: feed each sample to the steering too (and keep touches away from it).
  bool DrivesHole = false;
  /// Called after each recorded or replayed sample, with the sample's index.
  std::function<void(int index)> OnStep;
  /// The physics step (Time::FixedStepCount) of the first recorded sample; -1 before.
  int64_t FirstRecordedStep = -1;

  void Awake() override;

  void StartRecord();
  void StopRecord();
  /// False (logged) for an empty recording: there is no first sample to start from.
  bool StartReplay();
  bool ReplayFile(const ZarnEditorLevelInput& inputs);
  void StopReplay();
  /// Everything ReplayFile does but start the routine: for a caller that feeds ReplayStep itself
  /// from a routine that lives across the whole run (its place among a step's routines then stays
  /// the one the recording had).
  bool PrepareReplay(const ZarnEditorLevelInput& inputs);
  /// Replays `inputs` as a run recorded with DrivesHole: from physics step `startStep`
  /// (Time::FixedStepCount of the first sample) on, in one routine started now, so that, started
  /// where the recording was started, it takes the recording's place among each step's routines.
  void ReplayFromStep(const ZarnEditorLevelInput& inputs, int64_t startStep);
  /// Feeds the next replay sample now (a replay started inside a physics step uses this so the
  /// step that starts the level also gets its sample, as the recording did).
  void ReplayStep();

  bool IsRecording() const;
  bool IsReplaying() const;

 private:
  Routine RecordLoop();
  Routine ReplayLoop();
  Routine ReplayFromStepLoop(int64_t startStep);
  void RecordStep();
  bool BeginReplay(bool startRoutine);
  bool _lastHeld = false;
  ZarnEditorLevelInput _pendingReplay;
};

}  // namespace zarn
