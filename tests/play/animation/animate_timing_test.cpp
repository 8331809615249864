// The animation members' own timing and bookkeeping on bare nodes: the path walker's modes, the
// slide's schedule, the once-only trigger, which bodies SetEveryChildKinematic reaches, and the
// spline's evaluation and joint modes.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "play/animation/bezier_spline.h"
#include "play/animation/move_animate.h"
#include "play/animation/physics_animates.h"
#include "play/animation/tween_animates.h"
#include "play/triggers/zarn_constants.h"

namespace zarn {
namespace {

using KovelSpline::BezierControlPointMode;
using KovelSpline::BezierSpline;

class AnimateTiming : public ::testing::Test {
 protected:
  Engine engine;
  // Makes a small tagged body, the kind of object the animations look for. The box is 0.05 high,
  // so a centre at y = 0.025 puts its underside at zero.
  Node* Bit(Node* parent, Vec3 at) {
    Node* n = engine.CreateNode("bit", parent);
    n->SetTag(ZarnConstants::TagZarn);
    n->SetPosition(at);
    n->AddComponent<BoxCollider>()->SetSize({0.05f, 0.05f, 0.05f});
    n->AddComponent<Rigidbody>();
    return n;
  }
  // Ticks in steps of 10 ms. Adding 0.5 rounds to the nearest count: 3.4 - 3.0 is slightly under
  // 0.4 in a double, and plain truncation would give 39 ticks instead of 40.
  void Run(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 100 + 0.5); ++i) engine.Tick(0.01);
  }
  // Builds a walker on a straight path with evenly spaced control points, so the position along z
  // is simply 3 times the progress. The bit is added before OnGenerate because that call moves the
  // children under the moving part and makes their bodies kinematic.
  MoveAnimate* Walker(SplineWalkerMode mode, float duration, bool isTrigger = false, float delay = 0) {
    Node* n = engine.CreateNode("walker");
    auto* spline = n->AddComponent<BezierSpline>();
    spline->points = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}};
    spline->modes = {BezierControlPointMode::Free, BezierControlPointMode::Free};
    auto* m = n->AddComponent<MoveAnimate>();
    m->Mode = mode;
    m->Duration = duration;
    m->IsTrigger = isTrigger;
    m->Delay = delay;
    Bit(n, {0.2f, 0.025f, 0});
    m->OnGenerate();
    return m;
  }
};

// With a duration of 2, PingPong after 2.5 s has covered 1.25 paths and is back at 0.75, going
// backwards. After 4.5 s it has covered 2.25 and goes forwards again at 0.25. Loop after 2.2 s
// wraps 1.1 to 0.1, and Once stays at 1.
TEST_F(AnimateTiming, ThePathWalkerWrapsTurnsBackOrStopsAsItsModeSays) {
  struct Case {
    SplineWalkerMode mode;
    float duration, seconds, progress;
    bool forward;
  };
  for (const Case& c :
       {Case{SplineWalkerMode::PingPong, 2, 2.5f, 0.75f, false},
        Case{SplineWalkerMode::PingPong, 2, 4.5f, 0.25f, true},
        Case{SplineWalkerMode::Loop, 2, 2.2f, 0.1f, true}, Case{SplineWalkerMode::Once, 2, 5, 1, true}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    MoveAnimate* m = Walker(c.mode, c.duration);
    // Steps the walker directly, without ticking the engine.
    for (int i = 0; i < static_cast<int>(c.seconds * 100 + 0.5); ++i) m->Step(0.01f);
    EXPECT_NEAR(m->Progress(), c.progress, 1e-3);
    EXPECT_EQ(m->GoingForward(), c.forward);
    // The moving part sits on the spline and the bit rides it.
    EXPECT_NEAR(m->MoveRoot()->LocalPosition().z, 3 * c.progress, 1e-3);
    EXPECT_EQ(m->MoveRoot()->Name(), "walker Move Root");
    EXPECT_EQ(m->GetNode().ChildCount(), 1u) << "every child moved under the moving part";
    EXPECT_TRUE(m->MoveRoot()->Child(0)->GetComponent<Rigidbody>()->IsKinematic());
  }
}

TEST_F(AnimateTiming, ATriggeredWalkerWaitsForItsFirstTriggerAndItsDelay) {
  MoveAnimate* m = Walker(SplineWalkerMode::Once, 1, true, 0.5f);
  m->OnGenerate();  // a second generate builds no second moving part
  EXPECT_EQ(m->GetNode().ChildCount(), 1u);
  for (int i = 0; i < 50; ++i) m->Step(0.01f);
  EXPECT_EQ(m->Progress(), 0) << "not triggered";
  // One second of steps: 0.5 s of delay, then 0.5 s on a path that takes 1 s. Repeating the
  // trigger must not restart the delay, or the walker would never leave. The tolerance allows for
  // one step more or less.
  for (int i = 0; i < 100; ++i) {
    m->Trigger();  // as every level step does once the ball is near
    m->Step(0.01f);
  }
  EXPECT_NEAR(m->Progress(), 0.5f, 0.011f) << "the delay first, then half the path";
}

TEST_F(AnimateTiming, ALoopingSlideStartsItsOutAndBacksOnScheduleAndAOneShotMovesOnce) {
  Node* n = engine.CreateNode("slider");
  auto* slide = n->AddComponent<LinearMoveAnimate>();
  // A cycle is MoveTime plus Interval, 2.5 s, counted from the delay. The part is at its far point
  // half a MoveTime after each start, so at 2, 4.5 and 7 s, and is home again a second later.
  slide->Delay = 1;
  slide->MoveTime = 2;
  slide->Interval = 0.5f;
  slide->Move = {1, 0, 0};
  slide->OnGenerate();
  // Out-and-backs start at 1, 3.5, 6 s: at each quarter past a start the part is on its way out.
  struct Sample {
    double at;
    float x;
  };
  double now = 0;
  for (const Sample& s : {Sample{0.9, 0}, Sample{2.0, 1}, Sample{3.0, 0}, Sample{3.4, 0}, Sample{4.5, 1},
                          Sample{5.5, 0}, Sample{7.0, 1}}) {
    // The sample times are absolute, so only the difference since the last sample is run.
    Run(s.at - now);
    now = s.at;
    EXPECT_NEAR(n->Position().x, s.x, 0.02) << "at " << s.at << " s";
  }
  Node* once = engine.CreateNode("once");
  auto* one = once->AddComponent<LinearMoveAnimate>();
  one->IsLoop = false;
  one->MoveTime = 1;
  one->Move = {0, 0, 2};
  one->Delay = 5;  // not used without a loop
  one->OnGenerate();
  // The engine has already run for 7 s, but this slide's time counts from its own OnGenerate.
  Run(0.5);
  EXPECT_NEAR(once->Position().z, 2, 0.02) << "at the far point after MoveTime / 2";
  Run(0.5);
  EXPECT_NEAR(once->Position().z, 0, 0.02);
  Run(2);
  EXPECT_NEAR(once->Position().z, 0, 1e-4) << "once only";
}

// A period of 2 s means 90 degrees every half second, which turns forward from +z to +x. The 0.5 s
// and 1.5 s after the first trigger make one full turn, even though a second trigger falls between
// them.
TEST_F(AnimateTiming, TurnsArePeriodicAndATriggeredOneStartsOnce) {
  Node* n = engine.CreateNode("bar");
  auto* turn = n->AddComponent<RotateAnimate>();
  turn->RotateTime = 2;
  turn->IsTrigger = true;
  turn->OnGenerate();
  Run(0.5);
  EXPECT_NEAR(n->EulerAngles().y, 0, 1e-3) << "waits for the ball";
  turn->Trigger();
  Run(0.5);
  turn->Trigger();
  EXPECT_NEAR(Vec3(n->Forward()).x, 1, 1e-3) << "a quarter turn clockwise in a quarter period";
  Run(1.5);
  EXPECT_NEAR(Vec3(n->Forward()).z, 1, 1e-3) << "a full turn per period, not restarted by the repeat";

  Node* c = engine.CreateNode("flip");
  auto* flip = c->AddComponent<CustomRotateAnimate>();
  // Each turn takes 0.5 s and is followed by 0.5 s of rest, so a period is 1 s. The checks at 0.6
  // s and 1.6 s both fall in a rest, after 90 and 180 degrees.
  flip->To = {0, 90, 0};
  flip->TotalTime = 0.5f;
  flip->IntervalTime = 0.5f;
  flip->IsLoop = true;
  flip->OnGenerate();
  Run(0.6);
  EXPECT_NEAR(c->Forward().x, 1, 1e-3);
  Run(1.0);
  EXPECT_NEAR(c->Forward().z, -1, 1e-3) << "a second 90 degree turn a period later";
}

// The search goes down through untagged nodes and stops at the first tagged one on each branch.
// The starting node is not set even though it carries the tag itself.
TEST_F(AnimateTiming, SetEveryChildKinematicStopsAtTaggedObjectsAndSkipsTheRoot) {
  Node* root = engine.CreateNode("root");
  root->SetTag(ZarnConstants::TagZarn);
  root->AddComponent<Rigidbody>();
  Node* group = engine.CreateNode("group", root);
  group->AddComponent<Rigidbody>();  // untagged: searched, not set
  Node* tagged = Bit(group, {});
  Node* inner = Bit(tagged, {});  // below a tagged object: left alone
  AnimateBehaviour::SetEveryChildKinematic(root, true);
  EXPECT_FALSE(root->GetComponent<Rigidbody>()->IsKinematic());
  EXPECT_FALSE(group->GetComponent<Rigidbody>()->IsKinematic());
  EXPECT_TRUE(tagged->GetComponent<Rigidbody>()->IsKinematic());
  EXPECT_FALSE(inner->GetComponent<Rigidbody>()->IsKinematic());
}

TEST_F(AnimateTiming, AnUntriggeredExplosionCollapsesAtOnceAndPushesFindTheirBody) {
  Node* stack = engine.CreateNode("stack");
  auto* boom = stack->AddComponent<ExplodingAnimate>();
  boom->IsTrigger = false;
  Node* a = Bit(stack, {0, 0.025f, 0});
  // Without a trigger the body must be free as soon as OnGenerate returns, so no tick comes before
  // the check.
  boom->OnGenerate();
  EXPECT_FALSE(a->GetComponent<Rigidbody>()->IsKinematic());

  Node* pushed = engine.CreateNode("pushed");
  auto* kick = pushed->AddComponent<ImpulseAnimate>();
  kick->Force = 0.1f;
  // The length of 2 is deliberate: unless the direction is normalised, the speed would come out
  // twice as high.
  kick->Direction = {0, 0, 2};
  kick->IsTrigger = true;
  Node* b = Bit(pushed, {0, 1, 0});
  b->GetComponent<Rigidbody>()->SetUseGravity(false);
  kick->OnGenerate();
  // Until the trigger the body is held kinematic, so it does not react to forces.
  EXPECT_TRUE(b->GetComponent<Rigidbody>()->IsKinematic());
  kick->Trigger();
  // A second impulse would double the speed checked below, which is Force divided by the mass.
  kick->Trigger();
  Run(0.05);
  EXPECT_NEAR(b->GetComponent<Rigidbody>()->Velocity().z, 0.1f / b->GetComponent<Rigidbody>()->Mass(), 0.01)
      << "one impulse of Force along the normalised Direction";

  Node* empty = engine.CreateNode("empty");
  auto* none = empty->AddComponent<ForceOverTimeAnimate>();
  none->OnGenerate();  // no body anywhere: nothing to push, nothing fails
  Run(0.1);
}

TEST_F(AnimateTiming, TheSplineEvaluatesItsSegmentsAndKeepsItsJointModes) {
  Node* n = engine.CreateNode("path");
  // The offset of 1 on x separates world from local results: GetPoint answers in world space, so
  // the local end 1.8 reads 2.8, while the points array stays local.
  n->SetPosition({1, 0, 0});
  auto* s = n->AddComponent<BezierSpline>();
  s->Reset();
  EXPECT_EQ(s->CurveCount(), 1);
  EXPECT_NEAR(s->GetPoint(1).x, 2.8f, 1e-5) << "the last point, in world space";
  EXPECT_NEAR(s->GetPoint(0.5f).x, 1.9f, 1e-5);
  EXPECT_NEAR(s->GetDirection(0.3f).x, 1, 1e-5);
  // Adding a curve appends three points and shares the old end as the joint. Point 3 is then the
  // joint, with points 2 and 4 as its handles.
  s->AddCurve();
  ASSERT_EQ(s->points.size(), 7u);
  EXPECT_NEAR(s->points.back().x, 4.8f, 1e-5) << "three points 1, 2 and 3 further along x";
  EXPECT_NEAR(s->GetPoint(0.5f).x, 1 + 1.8f, 1e-5) << "half way is the joint between the two";
  s->SetControlPoint(4, {2.8f, 5, 1});
  EXPECT_EQ(s->points[4].y, 0) << "kept on the ground";
  // Setting the mode through handle 4 applies to the joint at 3 and moves the opposite handle at
  // once. Handle 4 is (1, 0, 1) away from the joint, so handle 2 goes to (0.8, 0, -1).
  s->SetControlPointMode(4, BezierControlPointMode::Mirrored);
  EXPECT_NEAR(s->points[2].x, 1.8f - 1, 1e-4);
  EXPECT_NEAR(s->points[2].z, -1, 1e-4) << "the far handle mirrors the moved one";
  // The joint moves by 1 along z and both handles move with it, from 1 to 2 and from -1 to 0.
  s->SetControlPoint(3, {1.8f, 0, 1});  // moving a joint carries its handles
  EXPECT_NEAR(s->points[4].z, 2, 1e-4);
  EXPECT_NEAR(s->points[2].z, 0, 1e-4);
  s->SetControlPointMode(4, BezierControlPointMode::Aligned);
  // Handle 4 now lies 2 along x from the joint. Handle 2 turns to the opposite side but keeps its
  // distance of sqrt(2), so its x is about 0.386; mirroring would have given -0.2.
  s->SetControlPoint(4, {1.8f + 2, 0, 1});
  EXPECT_NEAR(s->points[2].x, 1.8f - std::sqrt(2.0f), 1e-4) << "aligned: in line, keeping its own length";
  EXPECT_NEAR(s->points[2].z, 1, 1e-4);
  // Closing the loop makes the last point coincide with the first.
  s->SetLoop(true);
  EXPECT_EQ(s->points.back(), s->points.front());
}

}  // namespace
}  // namespace zarn
