/*
 * Checks how the object pool hands out nodes and takes them back, mostly with bins that come from
 * a loaded scene's data. Each test builds its own fixture and so starts from freshly prewarmed
 * bins. A node goes from its bin through Spawn to an active instance and back through Despawn,
 * while Available and Created tell reuse from new instances.
 */
#include <gtest/gtest.h>

#include "engine/assets/scene_manager.h"
#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "engine/pool/object_pool.h"
#include "support/asset_test_components.h"

namespace zarn::assets_test {
namespace {

// Members are destroyed in reverse order, so the asset root guard outlives the engine. The scene
// is loaded in the constructor body, once both exist.
struct PoolFixture {
  AssetRootGuard root;
  Engine engine;
  ObjectPool* pool = nullptr;
  Node* level = nullptr;
  PoolFixture() {
    Scene* s = SceneManager::LoadScene("Pooled");
    engine.SetActiveScene(s);
    pool = ObjectPool::Instance();
    level = s->Find("Level");
  }
};

TEST(Pool, SceneDataMakesBinsByTemplateNameAndPrewarms) {
  PoolFixture f;
  ASSERT_TRUE(f.pool);
  EXPECT_TRUE(f.pool->HasBin("Cube"));
  EXPECT_TRUE(f.pool->HasBin("Gem"));
  EXPECT_FALSE(f.pool->HasBin("Cube(Clone)"));
  Node* root = f.pool->Root();
  ASSERT_TRUE(root);
  EXPECT_EQ(root->Name(), "PoolRoot");
  EXPECT_EQ(f.pool->FindBin("Cube")->Available(), 4u);
  // Four cubes plus one prewarmed gem, parked under the same root.
  EXPECT_EQ(root->ChildCount(), 5u);
  for (size_t i = 0; i < root->ChildCount(); ++i) EXPECT_FALSE(root->Child(i)->ActiveSelf());
}

TEST(Pool, SpawnHandsOutAnActiveInstanceAndDespawnParksTheSameNode) {
  PoolFixture f;
  Node* a = f.pool->Spawn("Cube", {1, 2, 3}, Quat::Euler({0, 90, 0}), f.level);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Name(), "Cube");
  EXPECT_EQ(a->Tag(), "ZarnObject");
  EXPECT_TRUE(a->ActiveInHierarchy());
  EXPECT_EQ(a->Parent(), f.level);
  EXPECT_NEAR(a->Position().x, 1, 1e-5);
  EXPECT_NEAR(a->Position().z, 3, 1e-5);
  EXPECT_EQ(f.pool->FindBin("Cube")->Available(), 3u);

  f.pool->Despawn(a);
  EXPECT_FALSE(a->ActiveSelf());
  EXPECT_EQ(a->Parent(), f.pool->Root());
  EXPECT_EQ(f.pool->FindBin("Cube")->Available(), 4u);
  f.pool->Despawn(a);
  EXPECT_EQ(f.pool->FindBin("Cube")->Available(), 4u) << "a parked node is not pushed twice";

  // Three other cubes are parked as well, so getting this node back shows last-in, first-out
  // order.
  Node* b = f.pool->Spawn("Cube", {}, Quat::Identity());
  EXPECT_EQ(b, a) << "the last parked instance comes back";
  EXPECT_EQ(b->Parent(), nullptr) << "no parent: a root of the scene";
  EXPECT_TRUE(b->ActiveInHierarchy());
}

TEST(Pool, EmptyBinGrowsAndForeignNodesAreDestroyed) {
  PoolFixture f;
  ObjectPool::Bin* gems = f.pool->FindBin("Gem");
  Node* g1 = f.pool->Spawn("Gem", {}, Quat::Identity());
  Node* g2 = f.pool->Spawn("Gem", {}, Quat::Identity());
  ASSERT_TRUE(g1 && g2);
  EXPECT_NE(g1, g2);
  // The first spawn took the prewarmed gem; the second found the bin empty and made another.
  EXPECT_EQ(gems->Created(), 2u);
  EXPECT_EQ(g2->Name(), "Gem");

  Node* stranger = f.engine.CreateNode("Stranger", f.level);
  f.pool->Despawn(stranger);
  EXPECT_TRUE(stranger->IsDestroyed());
  f.engine.Tick(1.0 / 60);
  // The gems were spawned without a parent, so the stranger was the level's only child.
  EXPECT_EQ(f.level->ChildCount(), 0u);

  LogCapture log;
  EXPECT_EQ(f.pool->Spawn("Nothing", {}, Quat::Identity()), nullptr);
  EXPECT_TRUE(log.Contains("[ObjectPool] no bin named 'Nothing'"));
}

TEST(Pool, DestroyedParkedInstancesAreSkipped) {
  PoolFixture f;
  Node* a = f.pool->Spawn("Gem", {}, Quat::Identity());
  f.pool->Despawn(a);
  f.engine.Destroy(a);
  f.engine.Tick(1.0 / 60);
  Node* b = f.pool->Spawn("Gem", {}, Quat::Identity());
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->ActiveInHierarchy());
  // Created counts instances ever made: the destroyed gem and its replacement give 2.
  EXPECT_EQ(f.pool->FindBin("Gem")->Created(), 2u);
}

TEST(Pool, SpawnedInstancesRunEnableAgainAndKeepTemplateFields) {
  PoolFixture f;
  auto t = Template::Parse(R"({"components": [{"type": "AssetWatcher"}]})", "Watched.json", "Watched");
  f.pool->AddBin(t, 1);
  auto& journal = AssetWatcher::Journal();
  // Cleared after AddBin, so whatever prewarming wrote is left out and only the two spawns of the
  // single instance show.
  journal.clear();
  Node* n = f.pool->Spawn("Watched", {}, Quat::Identity());
  f.pool->Despawn(n);
  f.pool->Spawn("Watched", {}, Quat::Identity());
  EXPECT_EQ(journal, (std::vector<std::string>{"Watched:OnEnable", "Watched:OnEnable"}))
      << "Awake ran at prewarm";
  EXPECT_FLOAT_EQ(f.pool->Spawn("Cube", {}, Quat::Identity())->GetComponent<AssetProbe>()->Speed, 3);
}

}  // namespace
}  // namespace zarn::assets_test
