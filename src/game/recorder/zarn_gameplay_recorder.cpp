/*
 * Samples the mouse once per physics step into Touches and later feeds such samples back to the
 * hole's steering through UpdateEditor. Recording and replay are endless routines that wait for a
 * physics step and then call RecordStep or ReplayStep. Samples are stored and fed back only while
 * the game is Playing, so an index counts playing steps. StartReplay, ReplayFile and PrepareReplay
 * copy their samples into _currentReplayTouches and pass through BeginReplay, which must succeed
 * before ReplayStep is called.
 */
#include "game/recorder/zarn_gameplay_recorder.h"

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/routine_scheduler.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "play/hole/black_hole_touch_controller.h"
#include "play/hole/ui_raycaster.h"
#include "play/play_host.h"

namespace zarn {

ZARN_REGISTER_COMPONENT(ZarnGameplayRecorder);

namespace {
bool Playing() { return IPlayHost::Current() && IPlayHost::Current()->GameState() == State::Playing; }
}  // namespace

void ZarnGameplayRecorder::Awake() { _controller = GetNode().GetComponent<BlackHoleTouchController>(); }

bool ZarnGameplayRecorder::IsRecording() const { return IsRoutineRunning(RecorderRoutine); }
bool ZarnGameplayRecorder::IsReplaying() const { return IsRoutineRunning(ReplayRoutine); }

void ZarnGameplayRecorder::StartRecord() {
  if (_controller) {
    _controller->EditorInputActive = true;
    _controller->ExternalDrive = DrivesHole;
  }
  RecordCount = 0;
  _lastHeld = false;
  StopRoutine(RecorderRoutine);
  RecorderRoutine = StartRoutine(RecordLoop(), Segment::PhysicsStep);
}

void ZarnGameplayRecorder::StopRecord() {
  if (_controller) {
    _controller->EditorInputActive = true;
    _controller->ExternalDrive = false;
  }
  StopRoutine(RecorderRoutine);
  RecorderRoutine = {};
}

Routine ZarnGameplayRecorder::RecordLoop() {
  for (;;) {
    co_await NextPhysicsStep();
    RecordStep();
  }
}

void ZarnGameplayRecorder::RecordStep() {
  const Vec2 p = Input::MousePosition();
  const bool held = Input::GetMouseButton(0);
  // "Went down" since the last sample: a frame without a physics step must not lose the press.
  ZarnEditorInput sample{{p.x, p.y, 0}, Input::GetMouseButtonDown(0) || (held && !_lastHeld), held};
  // Kept up to date outside Playing too, so a button held since before the run does not pass the
  // held-edge test as a new press.
  _lastHeld = held;
  if (DrivesHole && _controller) {
    // Touches on blocking UI are dropped here as the steering would drop them, so the stored sample
    // replays as what really happened.
    const UIRaycaster* ui = _controller->GetNode().GetComponent<UIRaycaster>();
    // Only the sample's button flags are cleared; _lastHeld already has the raw state. A press
    // that began on blocking UI and slides off it therefore counts as held, not as a new press.
    if (ui && ui->IsPointerOverUi(-1) &&
        ui->IsMouseOnTag(BlackHoleTouchController::UIPreventTag, sample.Mouse))
      sample.IsMouseDown = sample.IsMouse = false;
    // Outside Playing only a press reaches the steering. Playing is asked again below, so if that
    // press starts the run, this same sample is stored as its first.
    if (Playing() || sample.IsMouseDown)
      _controller->UpdateEditor(sample.Mouse, sample.IsMouseDown, sample.IsMouse);
  }
  if (!Playing()) return;
  if (FirstRecordedStep < 0) FirstRecordedStep = static_cast<int64_t>(Time::FixedStepCount());
  Touches.push_back(sample);
  ++RecordCount;
  if (OnStep) OnStep(static_cast<int>(Touches.size()) - 1);
}

bool ZarnGameplayRecorder::StartReplay() {
  _currentReplayTouches = Touches;
  return BeginReplay(true);
}

bool ZarnGameplayRecorder::ReplayFile(const ZarnEditorLevelInput& inputs) {
  _currentReplayTouches = inputs.Inputs;
  return BeginReplay(true);
}

bool ZarnGameplayRecorder::PrepareReplay(const ZarnEditorLevelInput& inputs) {
  _currentReplayTouches = inputs.Inputs;
  return BeginReplay(false);
}

bool ZarnGameplayRecorder::BeginReplay(bool startRoutine) {
  // There is no first sample to seed the pointer with: refuse instead of reading past the end.
  if (_currentReplayTouches.empty()) {
    Log::Error("ZarnGameplayRecorder", "Nothing to replay: the recording is empty");
    return false;
  }
  if (IPlayHost* host = IPlayHost::Current()) host->OnTouchDown();
  if (_controller) {
    _controller->EditorInputActive = false;
    _controller->LastInput = _currentReplayTouches.front().Mouse;
  }
  ReplayIndex = 0;
  if (!startRoutine) return true;  // the caller's routine feeds the samples
  StopRoutine(ReplayRoutine);
  ReplayRoutine = StartRoutine(ReplayLoop(), Segment::PhysicsStep);
  return true;
}

void ZarnGameplayRecorder::StopReplay() {
  if (_controller) _controller->EditorInputActive = true;
  StopRoutine(ReplayRoutine);
  ReplayRoutine = {};
}

Routine ZarnGameplayRecorder::ReplayLoop() {
  for (;;) {
    co_await NextPhysicsStep();
    ReplayStep();
  }
}

void ZarnGameplayRecorder::ReplayFromStep(const ZarnEditorLevelInput& inputs, int64_t startStep) {
  // The routine outlives this call, so it reads the samples from a member and not through the
  // caller's reference.
  _pendingReplay = inputs;
  StopRoutine(ReplayRoutine);
  ReplayRoutine = StartRoutine(ReplayFromStepLoop(startStep), Segment::PhysicsStep);
}

Routine ZarnGameplayRecorder::ReplayFromStepLoop(int64_t startStep) {
  for (;;) {
    co_await NextPhysicsStep();
    const auto step = static_cast<int64_t>(Time::FixedStepCount());
    if (step < startStep) continue;
    // PrepareReplay and not ReplayFile, which would stop ReplayRoutine, the routine running here.
    // The first sample is fed in this same step: with startStep 120, step 119 is skipped and step
    // 120 gets sample 0.
    if (step == startStep && !PrepareReplay(_pendingReplay)) co_return;
    ReplayStep();
  }
}

void ZarnGameplayRecorder::ReplayStep() {
  if (!Playing() || _currentReplayTouches.empty()) return;
  const size_t last = _currentReplayTouches.size() - 1;
  // Past the end the last sample repeats while ReplayIndex goes on counting: with 3 samples, index
  // 5 feeds sample 2 and OnStep still gets 5.
  const ZarnEditorInput& s = _currentReplayTouches[std::min(static_cast<size_t>(ReplayIndex), last)];
  if (_controller) _controller->UpdateEditor(s.Mouse, s.IsMouseDown, s.IsMouse);
  const int index = ReplayIndex++;
  if (OnStep) OnStep(index);
}

}  // namespace zarn
