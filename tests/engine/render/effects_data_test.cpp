// The game's three effects are plain data (assets/Resources/Effects); each must load without errors
// and behave as its kind needs.
#include <gtest/gtest.h>

#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/log/log.h"
#include "engine/render/particle_system.h"

namespace zarn {
namespace {

class EffectsDataTest : public ::testing::Test {
 protected:
  // Null when the template fails to load or its root has no ParticleSystem, so callers assert the
  // result. The capture starts before the load, so a message from instantiating or from loading
  // fails the test. EXPECT is used because ASSERT needs a function that returns void.
  ParticleSystem* Spawn(const char* path) {
    LogCapture log;
    auto t = Resources::Load<Template>(path);
    EXPECT_TRUE(t) << log.Text();
    if (!t) return nullptr;
    EXPECT_TRUE(t->Errors().empty()) << log.Text();
    Node* n = Instantiate(*t);
    EXPECT_TRUE(log.Text().empty()) << log.Text();
    return n->GetComponent<ParticleSystem>();
  }
  // Moves the node before each step, so the step runs at the position already reached. Simulate is
  // called on p alone.
  void Run(ParticleSystem* p, float seconds, Vec3 velocity = {}) {
    for (float t = 0; t < seconds; t += 1.0f / 60) {
      p->GetNode().Translate(velocity * (1.0f / 60));
      p->Simulate(1.0f / 60);
    }
  }
  Engine engine;
};

TEST_F(EffectsDataTest, ConfettiPopsOnceAndFallsAway) {
  ParticleSystem* p = Spawn("Effects/Confetti");
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->IsPlaying()) << "plays when its object is activated";
  Run(p, 0.05f);
  EXPECT_EQ(p->ParticleCount(), 80);
  // Still 80 at about 1.55 s means that none has expired yet; two seconds later all must be gone.
  Run(p, 1.5f);
  EXPECT_EQ(p->ParticleCount(), 80) << "one burst, no stream";
  EXPECT_FALSE(p->IsEmitting());
  Run(p, 2);
  EXPECT_EQ(p->ParticleCount(), 0);
}

TEST_F(EffectsDataTest, FeverAuraLoopsWithItsChildAndRunsOutWhenStopped) {
  ParticleSystem* p = Spawn("Effects/FeverAura");
  ASSERT_TRUE(p);
  Node* sparks = p->GetNode().Find("Sparks");
  ASSERT_TRUE(sparks);
  auto* child = sparks->GetComponent<ParticleSystem>();
  p->Play();
  Run(p, 6);  // past its 5 s duration: still emitting
  child->Simulate(0.5f);
  EXPECT_TRUE(p->IsEmitting());
  EXPECT_GT(p->ParticleCount(), 0);
  EXPECT_GT(child->ParticleCount(), 0);
  p->Stop();
  EXPECT_FALSE(child->IsEmitting());
  // Long enough to outlast the particles that were alive at Stop.
  Run(p, 1.1f);
  EXPECT_EQ(p->ParticleCount(), 0);
}

TEST_F(EffectsDataTest, BallTrailStaysBehindAMovingBall) {
  ParticleSystem* p = Spawn("Effects/BallTrail");
  ASSERT_TRUE(p);
  Run(p, 0.3f, {0, 0, 10});
  ASSERT_GT(p->ParticleCount(), 5);
  float ballZ = p->GetNode().Position().z, oldest = ballZ;
  // The ball covers 3 units along +z in 0.3 s, so the smallest z belongs to the particle furthest
  // behind it.
  for (const auto& q : p->Particles()) oldest = std::min(oldest, q.position.z);
  EXPECT_LT(oldest, ballZ - 1) << "world-space particles stay where they were emitted";
}

}  // namespace
}  // namespace zarn
