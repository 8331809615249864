/*
 * Exercises emission, stopping, child control, particle motion and collection for drawing by
 * calling Simulate with chosen steps instead of ticking the engine. The Make helper keeps a system
 * quiet until the test sets what it needs, so expected counts follow from rate, burst times and
 * lifetime. Scheduled emission needs Play before Simulate, while Emit adds particles at once
 * without it. The last test passes a particle through a RenderCollector to see where it would be
 * drawn.
 */
#include "engine/render/particle_system.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/node.h"

namespace zarn {
namespace {

class ParticleSystemTest : public ::testing::Test {
 protected:
  ParticleSystem* Make(const char* name = "Fx", Node* parent = nullptr) {
    Node* n = engine.CreateNode(name, parent);
    auto* p = n->AddComponent<ParticleSystem>();
    // No automatic start, no steady rate and a fixed one-second lifetime; the seed makes random
    // choices repeat from run to run.
    p->playOnAwake = false;
    p->randomSeed = 42;
    p->emissionRate = 0;
    p->startLifetime = {1, 1};
    return p;
  }
  Engine engine;
};

TEST_F(ParticleSystemTest, RateAndBurstsEmitOnSchedule) {
  struct Case {
    const char* what;
    float rate;
    std::vector<ParticleBurst> bursts;
    float after;
    int expected;
  };
  const Case cases[] = {
      {"rate only", 20, {}, 0.5f, 10},
      {"burst at start", 0, {{0, 15}}, 0.01f, 15},
      {"burst not reached yet", 0, {{0.4f, 15}}, 0.3f, 0},
      {"rate plus a later burst", 10, {{0.2f, 5}}, 0.5f, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ParticleSystem* p = Make();
    p->emissionRate = c.rate;
    p->bursts = c.bursts;
    // Outlives the run, so the live count equals the number emitted.
    p->startLifetime = {10, 10};
    p->Play();
    // Steps of 0.05 s with the last cut short to end on c.after; the 1e-4 margin stops rounding
    // from adding a tiny extra step. In the last case 10 per second for 0.5 s plus a burst of 5
    // gives 10.
    for (float t = 0; t < c.after - 1e-4f; t += 0.05f) p->Simulate(std::min(0.05f, c.after - t));
    EXPECT_EQ(p->ParticleCount(), c.expected);
  }
}

TEST_F(ParticleSystemTest, NonLoopingStopsEmittingAfterDurationAndLoopingRepeatsBursts) {
  ParticleSystem* once = Make();
  once->looping = false;
  once->duration = 1;
  once->bursts = {{0, 4}};
  once->startLifetime = {0.5f, 0.5f};
  once->Play();
  // 1.5 s in all: emission ends at 1 s and the particles born at 0 expire at 0.5 s, so nothing is
  // left to play.
  for (int i = 0; i < 30; ++i) once->Simulate(0.05f);
  EXPECT_FALSE(once->IsEmitting());
  EXPECT_FALSE(once->IsAlive());
  EXPECT_FALSE(once->IsPlaying());

  ParticleSystem* loop = Make();
  loop->duration = 1;
  loop->bursts = {{0, 4}};
  loop->startLifetime = {10, 10};
  loop->Play();
  for (int i = 0; i < 50; ++i) loop->Simulate(0.05f);  // 2.5 s: bursts at 0, 1 and 2 s
  EXPECT_EQ(loop->ParticleCount(), 12);
}

TEST_F(ParticleSystemTest, StopLetsParticlesRunOutAndStopAndClearRemovesThem) {
  ParticleSystem* p = Make();
  p->emissionRate = 100;
  p->Play();
  p->Simulate(0.5f);
  int live = p->ParticleCount();
  ASSERT_GT(live, 0);
  p->Stop();
  // The oldest particle is now about 0.7 s into a 1 s life, so some must remain; the further
  // second below outlasts them all.
  p->Simulate(0.2f);
  EXPECT_GT(p->ParticleCount(), 0);
  EXPECT_LE(p->ParticleCount(), live);
  p->Simulate(1.0f);
  EXPECT_EQ(p->ParticleCount(), 0);

  p->Play();
  p->Simulate(0.5f);
  p->Stop(true, ParticleStopBehavior::StopEmittingAndClear);
  EXPECT_EQ(p->ParticleCount(), 0);
  // Clearing must also have ended emission: at 100 per second another half second would otherwise
  // add about 50.
  p->Simulate(0.5f);
  EXPECT_EQ(p->ParticleCount(), 0);
}

TEST_F(ParticleSystemTest, ChildrenPlayAndStopWithTheirParent) {
  ParticleSystem* parent = Make("Aura");
  ParticleSystem* child = Make("Sparks", &parent->GetNode());
  child->emissionRate = 50;
  parent->Play();
  EXPECT_TRUE(child->IsEmitting());
  parent->Stop();
  EXPECT_FALSE(child->IsEmitting());
  parent->Play(false);
  EXPECT_FALSE(child->IsEmitting()) << "Play(false) leaves the children alone";
}

TEST_F(ParticleSystemTest, GravityStartRangesAndLifetimeCurvesShapeEachParticle) {
  ParticleSystem* p = Make();
  p->shape = EmitShape::Point;
  p->startSpeed = {0, 0};
  p->startSize = {0.2f, 0.4f};
  p->gravityModifier = 1;
  p->simulationSpace = SimulationSpace::World;
  p->maxParticles = 50;
  p->Emit(80);
  ASSERT_EQ(p->ParticleCount(), 50) << "capped at MaxParticles";
  for (auto& q : p->Particles()) {
    EXPECT_GE(q.size, 0.2f);
    EXPECT_LE(q.size, 0.4f);
  }
  p->Simulate(0.5f);
  // The start speed is zero, so the velocity is gravity's alone, and at 0.5 s of a 1 s life the
  // particle is still there to read.
  EXPECT_NEAR(p->Particles()[0].velocity.y, -9.81f * 0.5f, 1e-3);

  std::vector<ColorKey> fade = {{0, {1, 1, 1, 1}}, {0.5f, {1, 0, 0, 1}}, {1, {1, 0, 0, 0}}};
  // 0.25 is halfway from white at 0 to red at 0.5. Times outside the keys take the nearest end
  // key, as 2 does here and 0.1 does below.
  EXPECT_EQ(EvaluateKeys(fade, 0.25f), Color(1, 0.5f, 0.5f, 1));
  EXPECT_EQ(EvaluateKeys(fade, 2), Color(1, 0, 0, 0));
  std::vector<FloatKey> grow = {{0.5f, 1}, {1, 3}};
  EXPECT_FLOAT_EQ(EvaluateKeys(grow, 0.1f), 1);
  EXPECT_FLOAT_EQ(EvaluateKeys(grow, 0.75f), 2);
}

TEST_F(ParticleSystemTest, LocalSpaceParticlesFollowTheirNode) {
  ParticleSystem* p = Make();
  p->shape = EmitShape::Point;
  p->startSpeed = {0, 0};
  p->Emit(1);
  // Moved after emission: x 5 in the instance shows that the node's transform is applied when
  // collecting, not fixed when emitting.
  p->GetNode().SetPosition({5, 0, 0});
  RenderCollector out;
  CameraView view;
  view.frustum = {};  // all planes zero: everything is inside
  out.Reset(view);
  p->Collect(out, view);
  std::vector<InstanceData> inst;
  std::vector<DrawBatch> batches;
  out.Build(inst, batches);
  ASSERT_EQ(inst.size(), 1u);
  EXPECT_FLOAT_EQ(inst[0].model[12], 5);
}

}  // namespace
}  // namespace zarn
