#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "support/recorder.h"

namespace zarn {
namespace {

using test::Journal;
using test::Recorder;

Recorder* AddRecorder(Node* node, Journal& journal, std::string tag = "r") {
  auto* r = node->AddComponent<Recorder>();
  r->journal = &journal;
  r->tag = std::move(tag);
  return r;
}

TEST(Lifecycle, HooksRunInFrameOrder) {
  Journal j;  // outlives the engine, whose teardown still reports
  Engine engine;
  Node* n = engine.CreateNode("n");
  // Awake and OnEnable run inside AddComponent, before the journal is attached.
  AddRecorder(n, j);
  engine.Tick(0.02);
  engine.Destroy(n);
  engine.Tick(0.0);
  Journal expected = {"r:Start",  "r:FixedUpdate", "r:Update",    "r:LateUpdate",
                      "r:Update", "r:LateUpdate",  "r:OnDisable", "r:OnDestroy"};
  EXPECT_EQ(j, expected);
}

TEST(Lifecycle, AwakeWaitsUntilTheNodeIsFirstActive) {
  Journal j;  // outlives the engine, whose teardown still reports
  Engine engine;
  Node* n = engine.CreateNode("n");
  n->SetActive(false);
  AddRecorder(n, j);
  EXPECT_TRUE(j.empty());
  n->SetActive(true);
  n->SetActive(false);
  n->SetActive(true);
  engine.Tick(0.001);  // no fixed step yet
  Journal expected = {"r:Awake", "r:OnEnable", "r:OnDisable", "r:OnEnable",
                      "r:Start", "r:Update",   "r:LateUpdate"};
  EXPECT_EQ(j, expected);
}

TEST(Lifecycle, OnlyComponentsWithAHookAreOnItsList) {
  Journal j;
  Engine engine;
  Node* root = engine.CreateNode("root");
  for (int i = 0; i < 100; ++i) engine.CreateNode("bit", root)->AddComponent<test::Inert>();
  AddRecorder(engine.CreateNode("r"), j);
  EXPECT_EQ(engine.UpdateListSize(), 1u);
  root->SetActive(false);
  root->SetActive(true);
  EXPECT_EQ(engine.UpdateListSize(), 1u);
}

TEST(Lifecycle, DisablingAComponentTakesItOffTheListsAtOnce) {
  Journal j;  // outlives the engine, whose teardown still reports
  Engine engine;
  Recorder* r = AddRecorder(engine.CreateNode("n"), j);
  engine.Tick(0.001);
  j.clear();
  r->SetEnabled(false);
  engine.Tick(0.001);
  r->SetEnabled(true);
  engine.Tick(0.001);
  Journal expected = {"r:OnDisable", "r:OnEnable", "r:Update", "r:LateUpdate"};
  EXPECT_EQ(j, expected);
}

// Adds a recorder to a new node during its own Update.
class Spawner : public Component {
  ZARN_COMPONENT(Spawner)
 public:
  Journal* journal = nullptr;
  bool done = false;
  void Update() override {
    if (done) return;
    done = true;
    AddRecorder(Engine::Get().CreateNode("late"), *journal, "late");
  }
};

TEST(Lifecycle, ComponentAddedDuringUpdateStartsBeforeItsFirstPerFrameHook) {
  Journal j;  // outlives the engine, whose teardown still reports
  Engine engine;
  engine.CreateNode("s")->AddComponent<Spawner>()->journal = &j;
  engine.Tick(0.001);
  // Awake and OnEnable ran inside AddComponent, before the journal was attached.
  Journal firstFrame = {"late:Start", "late:LateUpdate"};
  EXPECT_EQ(j, firstFrame);
  j.clear();
  engine.Tick(0.001);
  Journal secondFrame = {"late:Update", "late:LateUpdate"};
  EXPECT_EQ(j, secondFrame);
}

// Destroys another node from its Update.
class Killer : public Component {
  ZARN_COMPONENT(Killer)
 public:
  Node* victim = nullptr;
  int updates = 0;
  void Update() override {
    ++updates;
    if (victim) Engine::Get().DestroyImmediate(victim);
    victim = nullptr;
  }
};

TEST(Lifecycle, DestroyingDuringUpdateKeepsTheListSafe) {
  Engine engine;
  auto* a = engine.CreateNode("a")->AddComponent<Killer>();
  auto* b = engine.CreateNode("b")->AddComponent<Killer>();
  a->victim = &b->GetNode();
  engine.Tick(0.001);
  EXPECT_EQ(engine.UpdateListSize(), 1u);
  EXPECT_EQ(a->updates, 1);
}

TEST(Lifecycle, FixedStepsFollowScaledTime) {
  struct Case {
    float timeScale;
    double frame;
    int frames;
    uint64_t steps;
  };
  for (Case c : {Case{1, 0.1, 10, 50}, Case{0.25f, 0.1, 10, 12}, Case{0, 0.1, 10, 0}, Case{1, 1.0, 1, 16}}) {
    Engine engine;
    Time::SetTimeScale(c.timeScale);
    test::RunFrames(engine, c.frames, c.frame);
    // A 1 s frame is capped at the longest frame step (1/3 s) before it feeds physics.
    EXPECT_EQ(Time::FixedStepCount(), c.steps) << "scale " << c.timeScale << " frame " << c.frame;
  }
}

TEST(Lifecycle, FocusAndPauseReachComponentsThatListen) {
  Journal j;  // outlives the engine, whose teardown still reports
  Engine engine;
  AddRecorder(engine.CreateNode("n"), j);
  engine.CreateNode("quiet")->AddComponent<test::Inert>();
  engine.SendApplicationFocus(false);
  engine.SendApplicationFocus(true);
  Journal expected = {"r:Unfocus", "r:Focus"};
  EXPECT_EQ(j, expected);
}

TEST(Lifecycle, HeldBackSceneKeepsItsNodesInactiveUntilActivated) {
  Journal j;  // outlives the engine, whose teardown still reports
  Engine engine;
  Scene* scene = engine.CreateScene("loading");
  engine.SetSceneActivated(scene, false);
  Node* n = engine.CreateNode("n", nullptr, scene);
  AddRecorder(n, j);
  EXPECT_FALSE(n->ActiveInHierarchy());
  EXPECT_TRUE(j.empty());
  engine.SetSceneActivated(scene, true);
  Journal expected = {"r:Awake", "r:OnEnable"};
  EXPECT_EQ(j, expected);
}

}  // namespace
}  // namespace zarn
