/*
 * Records runs of a booted level and plays them back, checking that the same seed and the same
 * samples give the same state at every step. The fixture produces a recording together with a
 * trace of hashed states, then boots the level again, replays the samples from the same step and
 * compares the traces. The other tests cover the edges: a replay longer than its samples, an empty
 * recording, a second recording after the first, and the recorder that stores poses instead of
 * touches.
 */
#include <cmath>

#include "engine/core/random.h"
#include "engine/log/log.h"
#include "engine/render/camera.h"
#include "game/recorder/extensive_recorder.h"
#include "game/recorder/state_hash.h"
#include "game/recorder/zarn_gameplay_recorder.h"
#include "play/ball/protect_ball.h"
#include "play/hole/black_hole.h"
#include "play/hole/black_hole_touch_controller.h"
#include "play/triggers/black_hole_destroyer.h"
#include "support/game_scene.h"

namespace zarn {
namespace {

struct RecorderTest : test::GameScene {
  // Needed again after each Boot, because the recorder is a component on the hole of the scene
  // just booted.
  ZarnGameplayRecorder* Attach() {
    Node& hole = TheLevel().BlackHoleRef->GetNode();
    return hole.AddComponent<ZarnGameplayRecorder>();
  }
  BlackHoleTouchController& Steering() {
    return *TheLevel().BlackHoleRef->GetNode().GetComponent<BlackHoleTouchController>();
  }
  Vec3 HolePos() { return TheLevel().BlackHoleRef->GetNode().Position(); }

  // Record and Replay both run 20 + 1 + 150 = 171 frames, the 1 being the frame of the touch. A
  // change to one side has to be made to the other, or the traces differ in length.
  static constexpr int kWaitFrames = 20, kDragFrames = 150;
  // A finger lands after a while and weaves across the track: the recorded run steers the hole
  // through the recorder itself.
  struct Recorded {
    ZarnEditorLevelInput input;
    int64_t startStep = -1;
    RunTrace trace;
    int recordCount = 0;
  };
  Recorded Record(uint32_t seed) {
    Recorded r;
    // Seeded before Boot, so that random draws made while the level is set up repeat as well.
    Random::InitState(seed);
    Boot(0);
    ZarnGameplayRecorder* rec = Attach();
    rec->DrivesHole = true;
    rec->OnStep = [&](int) { r.trace.Add(r.trace.Capture(true)); };
    rec->StartRecord();
    Frames(kWaitFrames);
    EXPECT_EQ(rec->RecordCount, 0);  // nothing while waiting for the touch
    input->FingerDown(0, {270, 300});
    // Gives the touch a frame of its own before the finger starts to move.
    Frames(1);
    for (int f = 0; f < kDragFrames; ++f) {
      // x swings between 150 and 390, just under two full waves in 150 frames, while y climbs by
      // 1.5 a frame.
      input->FingerMove(0, {270 + 120 * std::sin(f * 0.08f), 300 + f * 1.5f});
      Frames(1);
    }
    rec->StopRecord();
    r.input.Inputs = rec->Touches;
    // Samples alone don't say how long the level waited for the touch; the replay needs this step
    // to begin at the same moment.
    r.startStep = rec->FirstRecordedStep;
    r.recordCount = rec->RecordCount;
    return r;
  }
  RunTrace Replay(uint32_t seed, const ZarnEditorLevelInput& in, int64_t startStep, int extraFrames = 0) {
    RunTrace t;
    Random::InitState(seed);
    Boot(0);
    ZarnGameplayRecorder* rec = Attach();
    rec->OnStep = [&](int) { t.Add(t.Capture(true)); };
    // No finger is put down in a replay: the samples alone start and steer the run.
    rec->ReplayFromStep(in, startStep);
    Frames(kWaitFrames + 1 + kDragFrames + extraFrames);
    rec->StopReplay();
    return t;
  }
};

TEST_F(RecorderTest, AReplayRepeatsTheRecordedRunStepForStep) {
  Recorded r = Record(7);
  ASSERT_GT(r.recordCount, 100);
  EXPECT_EQ(static_cast<int>(r.input.Inputs.size()), r.recordCount);
  EXPECT_TRUE(r.input.Inputs.front().IsMouseDown);
  ASSERT_FALSE(r.trace.Steps().empty());
  EXPECT_GT(r.trace.Steps().front().bodyHashes.size(), 10u);  // the bodies are in the hash

  RunTrace first = Replay(7, r.input, r.startStep);
  EXPECT_EQ(RunTrace::FirstDifference(r.trace, first), "");
  // Comparing two replays as well separates a replay that varies from one that is steady but
  // unlike the recording.
  RunTrace second = Replay(7, r.input, r.startStep);
  EXPECT_EQ(RunTrace::FirstDifference(first, second), "");

  // One sample moved: the runs part at that step, and the report names what moved.
  ZarnEditorLevelInput changed = r.input;
  // Sample 40 drives step 40 of the trace, so the first 40 steps, 0 to 39, have to stay equal.
  changed.Inputs[40].Mouse.x += 60;
  RunTrace other = Replay(7, changed, r.startStep);
  const std::string d = RunTrace::FirstDifference(r.trace, other);
  EXPECT_EQ(d.rfind("first difference at step 40:", 0), 0u) << d;
  EXPECT_NE(d.find("BlackHole"), std::string::npos) << d;
}

TEST_F(RecorderTest, AReplayThatOutlastsItsRecordingHoldsTheLastSample) {
  Recorded r = Record(3);
  ZarnEditorLevelInput shortRun;
  shortRun.Inputs.assign(r.input.Inputs.begin(), r.input.Inputs.begin() + 30);
  Random::InitState(3);
  Boot(0);
  ZarnGameplayRecorder* rec = Attach();
  rec->ReplayFromStep(shortRun, r.startStep);
  // Enough frames to get through the recorded wait and into play.
  Frames(kWaitFrames + 1);
  ASSERT_EQ(Game().GameState(), State::Playing);
  Frames(40);  // past the 30 samples
  const float x = HolePos().x;
  Frames(30);
  // The index goes on counting past the 30 samples, so it can't be used directly to look one up.
  EXPECT_GT(rec->ReplayIndex, 45);
  EXPECT_FLOAT_EQ(HolePos().x, x);
  rec->StopReplay();
  EXPECT_FALSE(rec->IsReplaying());
  EXPECT_TRUE(Steering().EditorInputActive);
}

TEST_F(RecorderTest, ReplayingStartsTheLevelAndStopSwitchesTheUiTestBackOn) {
  Recorded r = Record(5);
  Random::InitState(5);
  Boot(0);
  ZarnGameplayRecorder* rec = Attach();
  rec->Touches = r.input.Inputs;
  // Unlike ReplayFromStep, this waits for no step: the level is playing as soon as the call
  // returns.
  ASSERT_TRUE(rec->StartReplay());
  EXPECT_EQ(Game().GameState(), State::Playing);
  EXPECT_FALSE(Steering().EditorInputActive);
  const Vec3 before = HolePos();
  Frames(60);
  EXPECT_TRUE(rec->IsReplaying());
  EXPECT_GT(rec->ReplayIndex, 40);
  EXPECT_NE(HolePos().x, before.x);
  rec->StopReplay();
  EXPECT_TRUE(Steering().EditorInputActive);
  // A stopped replay must not go on counting in later frames.
  const int index = rec->ReplayIndex;
  Frames(10);
  EXPECT_EQ(rec->ReplayIndex, index);
}

TEST_F(RecorderTest, AnEmptyRecordingIsRefused) {
  Boot(0);
  ZarnGameplayRecorder* rec = Attach();
  // The error is expected, so it is kept off the console while the capture still gets it. Only
  // EXPECT may stand before stderr is switched on again: a failed ASSERT would return and leave it
  // off for later tests.
  Log::SetStderrEnabled(false);
  LogCapture log;
  EXPECT_FALSE(rec->StartReplay());
  EXPECT_FALSE(rec->ReplayFile({}));
  Log::SetStderrEnabled(true);
  EXPECT_TRUE(log.Contains("[ZarnGameplayRecorder] Nothing to replay: the recording is empty"));
  EXPECT_FALSE(rec->IsReplaying());
  EXPECT_EQ(Game().GameState(), State::WaitingToStart);  // not even started
}

TEST_F(RecorderTest, RecordingAppendsAndStopsWithTheRun) {
  Boot(0);
  ZarnGameplayRecorder* rec = Attach();
  rec->StartRecord();
  Tap();  // the touch steering starts the level (the recorder only listens)
  ASSERT_EQ(Game().GameState(), State::Playing);
  Frames(30);
  const int first = rec->RecordCount;
  EXPECT_GE(first, 20);
  rec->StopRecord();
  Frames(10);
  EXPECT_EQ(static_cast<int>(rec->Touches.size()), first);
  rec->StartRecord();  // a new recording goes on after the old one
  Frames(10);
  // RecordCount starts from zero with each recording, while Touches keeps the samples of both.
  EXPECT_EQ(rec->Touches.size(), static_cast<size_t>(first + rec->RecordCount));
  EXPECT_GT(rec->RecordCount, 0);
  EXPECT_FALSE(Steering().ExternalDrive);
}

TEST_F(RecorderTest, PoseTracksRecordSaveAndPlayBack) {
  Boot(0);
  Node& hole = TheLevel().BlackHoleRef->GetNode();
  ExtensiveRecorder* x = hole.AddComponent<ExtensiveRecorder>();
  x->Hole = &hole;
  x->Camera = zarn::Camera::Main() ? &zarn::Camera::Main()->GetNode() : nullptr;
  x->Destroyer = hole.GetComponentInChildren<BlackHoleDestroyer>();
  Node& ball = TheLevel().ProtectBallRef->GetNode();
  x->AddItem(&ball);
  // The second track is stored as "Ball#2"; under one shared name the two would mix their poses.
  x->AddItem(&ball);  // a second item of the same name keeps its own track
  x->StartRecord();
  Frames(10);
  EXPECT_EQ(x->RecordCount, 0);  // only while playing
  Tap();
  Frames(30);
  x->StopRecord();
  const size_t n = static_cast<size_t>(x->RecordCount);
  ASSERT_GT(n, 20u);
  // Every track gets one pose per recorded step, so equal lengths mean that one index fits them
  // all.
  EXPECT_EQ(x->HoleFrames.size(), n);
  EXPECT_EQ(x->CameraFrames.size(), n);
  EXPECT_EQ(x->Frames["Ball"].size(), n);
  EXPECT_EQ(x->Frames["Ball#2"].size(), n);
  EXPECT_LT(x->Frames["Ball"].front().Pos.z, x->Frames["Ball"].back().Pos.z);  // the ball rolled on

  const std::string json = x->ToFile().ToJsonText();
  std::optional<ExtensiveRecorderFileObject> back = ExtensiveRecorderFileObject::FromJsonText(json);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->HoleFrames, x->HoleFrames);
  EXPECT_EQ(back->Frames, x->Frames);
  std::string error;
  // A pose of two numbers is too short: the whole text is refused and the reason is given.
  EXPECT_FALSE(ExtensiveRecorderFileObject::FromJsonText("{\"HoleFrames\": [[1, 2]]}", &error));
  EXPECT_FALSE(error.empty());

  // Played back: one pose per step, with the hole's swallowing trigger off meanwhile.
  x->FromFile(*back);
  x->StartReplay();
  EXPECT_FALSE(x->Destroyer->Enabled());
  // A single tick moves the replay on by one pose.
  engine->Tick(0.02);
  EXPECT_EQ(x->ReplayIndex, 1);
  x->StopReplay();
  // Stopping has to switch the trigger back on, or the hole would swallow nothing afterwards.
  EXPECT_TRUE(x->Destroyer->Enabled());
  EXPECT_FALSE(Steering().ExternalDrive);
}

}  // namespace
}  // namespace zarn
