/*
 * Takes scenes through loading, activation, unloading and saving. An asynchronous load hands back
 * an operation at once, and engine ticks then build its scene and activate it, unless activation
 * is held back; the synchronous calls return the scene itself. AssetWatcher writes its wake-up
 * calls to a static journal that outlives a test, so it is cleared before the load whose order is
 * checked.
 */
#include <gtest/gtest.h>

#include "engine/assets/scene_manager.h"
#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "support/asset_test_components.h"

namespace zarn::assets_test {
namespace {

TEST(AssetsScene, HeldBackSceneStaysInactiveUntilActivationIsAllowed) {
  AssetRootGuard root;
  Engine engine;
  auto& journal = AssetWatcher::Journal();
  journal.clear();
  auto op = SceneManager::LoadSceneAsync("Held");
  // Must be set before the first tick, since one tick is enough to build and activate a scene that
  // is not held back.
  op->allowSceneActivation = false;
  // The scene object exists as soon as the load starts, though its nodes are built later.
  ASSERT_TRUE(op->GetScene());
  EXPECT_FALSE(op->IsDone());
  // More ticks than the build needs, to show that waiting alone does not release the scene.
  for (int i = 0; i < 5; ++i) engine.Tick(1.0 / 60);
  Scene* scene = op->GetScene();
  ASSERT_EQ(scene->RootCount(), 2u);
  EXPECT_TRUE(op->Built());
  EXPECT_FALSE(op->IsDone());
  // Progress stops at 0.9 for a scene that is built but held back, and reaches 1 with activation.
  EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
  EXPECT_FALSE(scene->IsActivated());
  EXPECT_FALSE(scene->Find("Watcher")->ActiveInHierarchy());
  EXPECT_TRUE(journal.empty()) << "nothing wakes while held back";

  op->allowSceneActivation = true;
  engine.Tick(1.0 / 60);
  EXPECT_TRUE(op->IsDone());
  EXPECT_FLOAT_EQ(op->Progress(), 1);
  EXPECT_TRUE(scene->Find("Watcher")->ActiveInHierarchy());
  // Awake already sees the probe's loaded Speed and a sibling from another root, so every root is
  // built and its references are resolved before anything wakes.
  EXPECT_EQ(journal,
            (std::vector<std::string>{"Watcher:Awake probe.Speed=9 sibling=Props/1", "Watcher:OnEnable"}));
  auto* spinner = scene->Find("Props/Spinner")->GetComponent<AssetProbe>();
  EXPECT_EQ(spinner->Target.Get(), scene->Find("Watcher")) << "references between roots";
  EXPECT_EQ(scene->Find("Props")->Position(), (Vec3{0, 0, 5}));

  // Made active first, so that unloading also has to replace the active scene.
  SceneManager::SetActiveScene(scene);
  EXPECT_EQ(SceneManager::GetActiveScene(), scene);
  size_t before = engine.SceneCount();
  SceneManager::UnloadScene(scene);
  EXPECT_EQ(engine.SceneCount(), before - 1);
  EXPECT_NE(SceneManager::GetActiveScene(), scene);
}

TEST(AssetsScene, LoadByBuildIndexAndFailures) {
  AssetRootGuard root;
  Engine engine;
  EXPECT_EQ(SceneManager::BuildList(), (std::vector<std::string>{"Held", "Pooled"}));
  auto op = SceneManager::LoadSceneAsync(0);
  EXPECT_EQ(op->SceneName(), "Held");
  engine.Tick(1.0 / 60);
  EXPECT_TRUE(op->IsDone()) << "activation allowed by default";
  EXPECT_TRUE(op->GetScene()->Find("Props/Spinner")->ActiveInHierarchy());

  LogCapture log;
  // A missing scene file fails within the call: the operation is done and failed without a tick.
  auto missing = SceneManager::LoadSceneAsync("NoSuchScene");
  EXPECT_TRUE(missing->IsDone());
  EXPECT_TRUE(missing->Failed());
  EXPECT_TRUE(log.Contains("Scenes/NoSuchScene.json"));
  // The build list holds two scenes, so index 7 is past its end and gives a failed operation.
  auto outOfRange = SceneManager::LoadSceneAsync(7);
  EXPECT_TRUE(outOfRange->Failed());
  EXPECT_EQ(SceneManager::LoadScene("NoSuchScene"), nullptr);
}

TEST(AssetsScene, UnloadingAHeldBackSceneEndsItsLoad) {
  AssetRootGuard root;
  Engine engine;
  auto op = SceneManager::LoadSceneAsync("Held");
  op->allowSceneActivation = false;
  engine.Tick(1.0 / 60);
  SceneManager::UnloadScene(op->GetScene());
  // The operation lets go of an unloaded scene and returns null instead of a stale pointer.
  EXPECT_EQ(op->GetScene(), nullptr);
  // Allowing activation now must not bring the scene back. The operation still ends, so code
  // waiting for IsDone() is not stuck, and Failed() tells it why there is no scene.
  op->allowSceneActivation = true;
  engine.Tick(1.0 / 60);
  EXPECT_TRUE(op->IsDone());
  EXPECT_TRUE(op->Failed());

  auto early = SceneManager::LoadSceneAsync("Held");
  SceneManager::UnloadScene(early->GetScene());  // before it was even built
  engine.Tick(1.0 / 60);
  EXPECT_TRUE(early->IsDone());
  EXPECT_TRUE(early->Failed());
}

TEST(AssetsScene, SavedSceneLoadsAsTheSameScene) {
  AssetRootGuard root;
  Engine engine;
  Scene* held = SceneManager::LoadScene("Held");
  ASSERT_TRUE(held);
  Json saved = SceneManager::SaveScene(*held);
  LogCapture log;
  Scene* again = SceneManager::LoadSceneFromJson(saved, "saved", "Again");
  EXPECT_EQ(log.Text(), "");
  EXPECT_EQ(SceneManager::SaveScene(*again), saved) << DumpJson(saved, 2);
  // Both scenes are loaded and hold nodes of the same names, so the reference must lead to the new
  // scene's Watcher and not to the one in the first scene.
  EXPECT_EQ(again->Find("Props/Spinner")->GetComponent<AssetProbe>()->Target.Get(), again->Find("Watcher"));
}

TEST(AssetsScene, SceneErrorsNameTheFileAndPointer) {
  Engine engine;
  LogCapture log;
  Json doc = Json::parse(
      R"({"roots": [{"name": "A"}, {"name": "B", "components": [{"type": "AssetProbe", "Target": "A/Nope"}]}], "extra": 1})");
  Scene* s = SceneManager::LoadSceneFromJson(doc, "Scenes/Game.json", "Game");
  ASSERT_TRUE(s);
  // Load errors do not discard the scene: both roots are made and the bad reference and the
  // unknown field are only reported.
  EXPECT_EQ(s->RootCount(), 2u);
  // Reference paths in a scene begin with a root's name, so 'A/Nope' finds root A and fails on its
  // child.
  EXPECT_TRUE(log.Contains("Scenes/Game.json: /roots/1/components/0/Target: no node at 'A/Nope'"))
      << log.Text();
  EXPECT_TRUE(log.Contains("Scenes/Game.json: /extra: unknown field")) << log.Text();
}

}  // namespace
}  // namespace zarn::assets_test
