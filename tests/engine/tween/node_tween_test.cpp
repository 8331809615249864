/*
 * Checks tweens that drive a scene node's position, rotation and scale, by running a real engine
 * in fixed frames and reading the transform back. The shared fixture hangs the node under a moved
 * and scaled parent, so mixing up world and local space gives wrong numbers. Some tests advance to
 * a chosen time and compare one pose, while others tick until the tween goes inactive and track
 * extremes on the way. The last tests cover how a tween's life is tied to the node or component it
 * targets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/tween/tweens.h"
#include "support/recorder.h"

namespace zarn {
namespace {

// A power of two, so adding up frames gives exact times and a tween ends on the expected frame.
constexpr double kFrame = 1.0 / 64;
void Advance(Engine& e, double seconds) {
  // Adding 0.5 before the cast rounds to the nearest whole frame: 0.25 s becomes 16 frames.
  test::RunFrames(e, static_cast<int>(seconds / kFrame + 0.5), kFrame);
}

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// Same orientation (q and -q are one rotation).
void ExpectSameRotation(Quat a, Quat b, float eps = 1e-4f) { EXPECT_NEAR(std::fabs(QuatDot(a, b)), 1, eps); }

// The engine is declared first because the node initialisers call it, and members are initialised
// in declaration order. With this parent, local (1, 2, 3) lies at world (10 + 2, 4, 6) = (12, 4,
// 6).
struct NodeTweenTest : ::testing::Test {
  Engine engine;
  Node* parent = engine.CreateNode("parent");
  Node* node = engine.CreateNode("node", parent);
  NodeTweenTest() {
    parent->SetPosition({10, 0, 0});
    parent->SetLocalScale({2, 2, 2});
  }
};

TEST_F(NodeTweenTest, WorldAndLocalMovesEndAtTheirOwnSpacesTargets) {
  Tweens::Move(node, {1, 2, 3}, 0.5f);
  Advance(engine, 0.5);
  ExpectNear(node->Position(), {1, 2, 3});
  Tweens::LocalMove(node, {1, 2, 3}, 0.5f);
  Advance(engine, 0.5);
  ExpectNear(node->LocalPosition(), {1, 2, 3});
  ExpectNear(node->Position(), {12, 4, 6});
}

TEST_F(NodeTweenTest, SingleAxisMovesLeaveTheOtherAxesToOthers) {
  node->SetPosition({0, 0, 0});
  // The three tweens share one node, so each may write only its own axis; writing a whole vector
  // would undo the others. At 0.5 s x is halfway to 4 and y has already finished at -2.
  Tweens::MoveX(node, 4, 1).SetEase(Ease::Linear);
  Tweens::MoveY(node, -2, 0.5f).SetEase(Ease::Linear);
  Tweens::LocalMoveZ(node, 3, 1).SetEase(Ease::Linear);
  Advance(engine, 0.5);
  ExpectNear(node->Position(), {2, -2, 3});  // local z 1.5 under a parent scaled by 2
  Advance(engine, 0.5);
  ExpectNear(node->Position(), {4, -2, 6});
}

TEST_F(NodeTweenTest, AxisAddRotationsTurnByTheAnglesAndLoopSeamlessly) {
  node->SetLocalRotation(Quat::Euler({30, 0, 0}));
  // At 2.25 s two full turns are done and a quarter of the third gives 90 degrees. The added turn
  // is multiplied on the left, about the world's up axis, so the initial tilt is kept.
  Tweens::Rotate(node, {0, 360, 0}, 1, RotateMode::WorldAxisAdd).SetEase(Ease::Linear).SetLoops(-1);
  Advance(engine, 2.25);
  ExpectSameRotation(node->Rotation(), Quat::AngleAxis(90, Vec3::Up()) * Quat::Euler({30, 0, 0}));

  Node* other = engine.CreateNode("other");
  other->SetRotation(Quat::Euler({0, 90, 0}));
  Tweens::Rotate(other, {90, 0, 0}, 1, RotateMode::LocalAxisAdd);
  Advance(engine, 1);
  // A local-axis turn is multiplied on the right, the opposite order to the world-axis case above.
  ExpectSameRotation(other->Rotation(), Quat::Euler({0, 90, 0}) * Quat::AngleAxis(90, Vec3::Right()));
}

TEST_F(NodeTweenTest, FastRotationsTakeTheShortWayAndBeyond360TurnsFully) {
  Tweens::LocalRotate(node, {0, 270, 0}, 1).SetEase(Ease::Linear);
  Advance(engine, 0.5);
  // 270 is reached the short way, through -45.
  ExpectSameRotation(node->LocalRotation(), Quat::AngleAxis(-45, Vec3::Up()));
  // Lets the first tween finish before the rotation is reset, since a running one would write over
  // the reset.
  Advance(engine, 0.5);
  node->SetLocalRotation(Quat::Identity());
  // As an orientation 360 degrees equals the start, so the short way would not move at all; this
  // mode goes through 180 at half time.
  Tweens::LocalRotate(node, {0, 360, 0}, 1, RotateMode::FastBeyond360).SetEase(Ease::Linear);
  Advance(engine, 0.5);
  ExpectSameRotation(node->LocalRotation(), Quat::AngleAxis(180, Vec3::Up()));
  Advance(engine, 0.5);
  Tweens::RotateQuaternion(node, Quat::AngleAxis(90, Vec3::Forward()), 1);
  Advance(engine, 1);
  ExpectSameRotation(node->Rotation(), Quat::AngleAxis(90, Vec3::Forward()));
}

TEST_F(NodeTweenTest, ScaleAndRelativeMoves) {
  Tweens::Scale(node, 3, 0.5f);
  // With SetRelative the vector is an offset from the start value: (1, 1, 1) + (0, 1, 0) = (1, 2,
  // 1).
  Tweens::LocalMove(node, {0, 1, 0}, 0.5f).SetRelative();
  node->SetLocalPosition({1, 1, 1});  // read when the tween starts
  Advance(engine, 0.5);
  ExpectNear(node->LocalScale(), {3, 3, 3});
  ExpectNear(node->LocalPosition(), {1, 2, 1});
}

TEST_F(NodeTweenTest, YoyoWithEvenLoopsEndsWhereItStarted) {
  node->SetLocalPosition({1, 2, 3});
  Tweens::LocalMove(node, {5, 5, 5}, 0.25f).SetLoops(4, LoopType::Yoyo).SetEase(Ease::InOutSine);
  Advance(engine, 0.75);
  ExpectNear(node->LocalPosition(), {5, 5, 5});  // three loops: out, back, out
  Advance(engine, 1);
  // Compared exactly, not within a tolerance: the last backward loop must restore the start value
  // without rounding drift. The 1 s advance runs well past the 0.25 s that was left.
  EXPECT_EQ(node->LocalPosition(), (Vec3{1, 2, 3}));
}

// Punches and shakes of each property: they move, then come back exactly.
struct Wobble {
  const char* name;
  // Creates the tween on the given node and returns its handle, which the test polls until the
  // tween ends.
  std::function<Tween(Node*)> start;
  std::function<Vec3(Node*)> read;  // rotations read as Euler angles
};

class NodeWobble : public NodeTweenTest, public ::testing::WithParamInterface<Wobble> {};

TEST_P(NodeWobble, ReturnsToTheStartValueAtTheEnd) {
  node->SetLocalPosition({1, 2, 3});
  node->SetLocalRotation(Quat::Euler({10, 20, 30}));
  node->SetLocalScale({1, 1, 1});
  // Fixes the random sequence so that the shakes take the same path on each run.
  Random::InitState(7);
  const Vec3 before = GetParam().read(node);
  Tween t = GetParam().start(node);
  float farthest = 0;
  // Ends only because the tween goes inactive by itself on completion; an endless tween would hang
  // here. The value left by the final frame is the one compared with the start.
  while (t.IsActive()) {
    engine.Tick(kFrame);
    farthest = std::max(farthest, Distance(GetParam().read(node), before));
  }
  // Guards against a tween that does nothing, which would pass the return check below. Rotations
  // are measured in degrees here, the other cases in units of position or scale.
  EXPECT_GT(farthest, 0.05f);
  ExpectNear(GetParam().read(node), before);
}

Vec3 LocalPos(Node* n) { return n->LocalPosition(); }
Vec3 LocalScale(Node* n) { return n->LocalScale(); }
Vec3 LocalEuler(Node* n) { return n->LocalEulerAngles(); }

INSTANTIATE_TEST_SUITE_P(
    PunchAndShake, NodeWobble,
    ::testing::Values(Wobble{"PunchPosition",
                             [](Node* n) {
                               return Tweens::PunchPosition(n, {0, 1, 0}, 1);
                             },
                             LocalPos},
                      Wobble{"PunchScale",
                             [](Node* n) {
                               return Tweens::PunchScale(n, {0.2f, 0.2f, 0.2f}, 0.2f, 0, 0);
                             },
                             LocalScale},
                      Wobble{"PunchRotation",
                             [](Node* n) {
                               return Tweens::PunchRotation(n, {0, 0, 20}, 0.5f, 8, 0.5f);
                             },
                             LocalEuler},
                      Wobble{"ShakePosition", [](Node* n) { return Tweens::ShakePosition(n, 1, 0.5f); },
                             LocalPos},
                      Wobble{"ShakeRotation",
                             [](Node* n) {
                               return Tweens::ShakeRotation(n, 2, {0, 0, 40}, 0, 90, false);
                             },
                             LocalEuler}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NodeTweenTest, PunchWithoutElasticityPeaksAtThePunchAndNeverDipsBelowTheStart) {
  node->SetLocalScale({1, 1, 1});
  Tween t = Tweens::PunchScale(node, {0.2f, 0.2f, 0.2f}, 0.5f, 0, 0);
  // Both extremes begin at the starting scale, so low can only stay at 1 or fall, and a single dip
  // is remembered.
  float low = 1, high = 1;
  while (t.IsActive()) {
    engine.Tick(kFrame);
    low = std::min(low, node->LocalScale().x);
    high = std::max(high, node->LocalScale().x);
  }
  // The peak is 1 + 0.2, with some slack because the scale is sampled once per frame and the top
  // may fall between two samples.
  EXPECT_NEAR(high, 1.2f, 0.01f);
  EXPECT_GE(low, 1.0f);
}

TEST_F(NodeTweenTest, CatmullRomPathPassesThroughItsWaypointsAndEndsOnTheLast) {
  node->SetPosition({0, 0, 0});
  const Vec3 corner{1, 0, 0}, end{1, 0, 1};
  // The node's current position is the path's first point, so the curve runs from the origin
  // through corner to end.
  Tween t = Tweens::Path(node, {corner, end}, 1, 20).SetEase(Ease::Linear);
  float closest = 1;
  while (t.IsActive()) {
    // Finer frames than kFrame: the path is about 2 units long and takes 1 s, so samples lie
    // roughly 0.004 apart and one must land within 0.01 of the corner. At 1/64 s they would be
    // about 0.03 apart and could miss it.
    engine.Tick(1.0 / 512);
    closest = std::min(closest, Distance(node->Position(), corner));
  }
  EXPECT_LT(closest, 0.01f);
  ExpectNear(node->Position(), end, 1e-6f);
}

TEST_F(NodeTweenTest, OneWaypointPathIsAStraightLineAtConstantSpeedAndLocalPathsUseLocalSpace) {
  node->SetPosition({0, 0, 0});
  Tweens::Path(node, {{2, 2, 0}}, 1).SetEase(Ease::Linear);
  Advance(engine, 0.25);
  // A quarter of the way from the origin to (2, 2, 0).
  ExpectNear(node->Position(), {0.5f, 0.5f, 0}, 1e-3f);
  Advance(engine, 0.75);
  Tweens::LocalPath(node, {{0, 0, 1}, {0, 0, 2}}, 0.5f);
  Advance(engine, 0.5);
  ExpectNear(node->LocalPosition(), {0, 0, 2});
  // Local (0, 0, 2) under the parent is world (10, 0, 2 * 2).
  ExpectNear(node->Position(), {10, 0, 4});
}

TEST_F(NodeTweenTest, DestroyedTargetEndsTheTweenSilently) {
  int calls = 0;
  // Both callbacks raise the same counter, so the zero expected below rules out completion and
  // kill notices alike.
  Tween t = Tweens::Move(node, {5, 5, 5}, 1).OnComplete([&calls] { ++calls; }).OnKill([&calls] { ++calls; });
  Tween seq = Tweens::Sequence().Append(Tweens::Scale(parent, 2, 1)).SetTarget(parent);
  Advance(engine, 0.25);
  engine.Destroy(parent);  // takes the node with it
  // Frames run before the checks, so the tweens need not be gone at the very moment of Destroy.
  engine.Tick(kFrame);
  engine.Tick(kFrame);
  EXPECT_FALSE(t.IsActive());
  EXPECT_FALSE(seq.IsActive());
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(Tweens::ActiveCount(), 0u);
}

TEST_F(NodeTweenTest, KillByNodeAndComponentTargets) {
  Node* other = engine.CreateNode("other");
  auto* host = other->AddComponent<test::Host>();
  Tweens::Move(node, {1, 1, 1}, 1);
  Tweens::Scale(node, 2, 1);
  // Targets the component and not its node, so this tween and the move of the same node can be
  // ended separately.
  Tween hosted = Tweens::Value(0, 1, 1, nullptr).SetTarget(host);
  Tween others = Tweens::Move(other, {1, 1, 1}, 1);
  // Counts the move and the scale, which took the node as their target without SetTarget. Passing
  // true also finishes them, hence the final position next.
  EXPECT_EQ(Tweens::Kill(node, true), 2);
  ExpectNear(node->Position(), {1, 1, 1});
  EXPECT_TRUE(hosted.IsActive() && others.IsActive());
  // A component target bounds the tween's life too.
  engine.Destroy(host);
  Advance(engine, 0.25);
  EXPECT_FALSE(hosted.IsActive());
  EXPECT_TRUE(others.IsActive());
}

}  // namespace
}  // namespace zarn
