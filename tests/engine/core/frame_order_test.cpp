// The frame order has one statement, the list in docs/architecture.md: a frame with one fixed step
// must pass through the phases in exactly that order. Time settings change between steps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "support/recorder.h"

namespace zarn {
namespace {

using test::Journal;

// The backquoted name opening each item between the frame-order markers.
Journal DocumentedOrder() {
  std::ifstream doc(std::filesystem::path(ZARN_PROJECT_ASSETS) / ".." / "docs" / "architecture.md");
  Journal order;
  bool inside = false;
  const std::regex item(R"(^\s*\d+\. `([^`]+)`)");
  for (std::string line; std::getline(doc, line);) {
    if (line.find("<!-- frame-order -->") != std::string::npos) inside = true;
    if (line.find("<!-- /frame-order -->") != std::string::npos) break;
    std::smatch m;
    if (inside && std::regex_search(line, m, item)) order.push_back(m[1]);
  }
  return order;
}

struct SystemProbe : EngineSystem {
  Journal* j = nullptr;
  void OnFrameBegin() override { j->push_back("frame begin"); }
  void OnPhysicsStep(float) override { j->push_back("physics step"); }
  void OnAfterFixedSteps() override { j->push_back("after fixed steps"); }
  void OnAfterUpdate() override { j->push_back("after update"); }
  void OnRender() override { j->push_back("render"); }
  void OnFrameEnd() override { j->push_back("frame end"); }
};

class ComponentProbe : public Component {
  ZARN_COMPONENT(ComponentProbe)
 public:
  Journal* j = nullptr;
  Node* doomed = nullptr;
  void Start() override { j->push_back("start"); }
  void FixedUpdate() override { j->push_back("fixed update"); }
  void Update() override {
    j->push_back("update");
    StartRoutine(Note(*j, EndOfFrame(), "end-of-frame routines"));
    Engine::Get().Destroy(doomed);
  }
  void LateUpdate() override { j->push_back("late update"); }
  static Routine Note(Journal& j, WaitAwaiter wait, const char* what) {
    co_await wait;
    j.push_back(what);
  }
};

class DestroyProbe : public Component {
  ZARN_COMPONENT(DestroyProbe)
 public:
  Journal* j = nullptr;
  void OnDestroy() override { j->push_back("destruction"); }
};

TEST(FrameOrder, IsTheDocumentedList) {
  const Journal documented = DocumentedOrder();
  ASSERT_GE(documented.size(), 10u) << "the list between the frame-order markers of docs/architecture.md";

  Journal seen;
  Engine engine;
  SystemProbe system;
  system.j = &seen;
  auto* host = engine.CreateNode("routines")->AddComponent<test::Host>();
  auto* doomed = engine.CreateNode("doomed")->AddComponent<DestroyProbe>();
  doomed->j = &seen;
  engine.Tick(0.001);  // no fixed step yet: the routines below wait from here
  host->StartRoutine(ComponentProbe::Note(seen, NextPhysicsStep(), "physics routines"));
  host->StartRoutine(ComponentProbe::Note(seen, NextFrame(), "frame routines"));
  auto* probe = engine.CreateNode("probe")->AddComponent<ComponentProbe>();
  probe->j = &seen;
  probe->doomed = &doomed->GetNode();
  engine.AddSystem(&system);

  engine.Tick(0.02);  // exactly one fixed step
  engine.RemoveSystem(&system);
  EXPECT_EQ(seen, documented);
}

class StepHalver : public Component {
  ZARN_COMPONENT(StepHalver)
 public:
  std::vector<float> seen;  // the step length each step ran with, read after the request
  void FixedUpdate() override {
    if (seen.empty()) Time::SetFixedDeltaTime(Time::FixedDeltaTime() / 2);
    seen.push_back(Time::FixedDeltaTime());
  }
};

TEST(FrameOrder, AFixedStepLengthAskedForInsideAStepTakesEffectAfterIt) {
  Engine engine;
  auto* halver = engine.CreateNode("halver")->AddComponent<StepHalver>();
  engine.Tick(0.04);  // one step of 0.02, then the 0.02 left as two of 0.01
  EXPECT_EQ(halver->seen, (std::vector<float>{0.02f, 0.01f, 0.01f}));
  EXPECT_FLOAT_EQ(Time::FixedDeltaTime(), 0.01f);
}

}  // namespace
}  // namespace zarn
