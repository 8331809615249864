// Tween frame cost: Engine::Tick with N running node-move tweens (endless yoyo moves, so they never
// end) against the same nodes with no tweens, and heap allocations per steady frame. A third case
// churns: every frame 20 short tweens end and 20 new ones start, the pattern of UI and piece effects.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

#include "alloc_counter.h"
#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "engine/tween/tweens.h"

namespace zarn {
namespace {

constexpr double kFrame = 1.0 / 60;

void Measure(benchmark::State& state, Engine& engine) {
  for (int i = 0; i < 120; ++i) engine.Tick(kFrame);  // warm up: pools and lists reach their size
  uint64_t before = bench::AllocationCount();
  int64_t frames = 0;
  for (auto _ : state) {
    engine.Tick(kFrame);
    ++frames;
  }
  state.counters["allocs_per_frame"] = benchmark::Counter(
      static_cast<double>(bench::AllocationCount() - before) / std::max<int64_t>(frames, 1));
  state.counters["tweens"] = static_cast<double>(Tweens::ActiveCount());
}

void BM_TweenFrame_NodeMoves(benchmark::State& state) {
  Log::SetStderrEnabled(false);
  const bool tweens = state.range(1) != 0;
  Engine engine;
  Node* root = engine.CreateNode("root");
  for (int64_t i = 0; i < state.range(0); ++i) {
    Node* n = engine.CreateNode("bit", root);
    n->SetPosition({static_cast<float>(i % 40), 0, static_cast<float>(i / 40)});
    if (tweens)
      Tweens::Move(n, n->Position() + Vec3{0, 1, 0}, 0.5f + static_cast<float>(i % 7) * 0.1f)
          .SetEase(Ease::InOutSine)
          .SetLoops(-1, LoopType::Yoyo);
  }
  Measure(state, engine);
}
BENCHMARK(BM_TweenFrame_NodeMoves)->ArgNames({"nodes", "tweens"})->Args({1000, 0})->Args({1000, 1});

// Starts 20 tweens of one frame each per Update: all end in the next tween phase and are replaced.
class Spawner : public Component {
  ZARN_COMPONENT(Spawner)
 public:
  Node** nodes = nullptr;
  void Update() override {
    for (int i = 0; i < 20; ++i) Tweens::Scale(nodes[i], 1.5f, 1.0f / 120).SetEase(Ease::OutBack);
  }
};

void BM_TweenFrame_Churn(benchmark::State& state) {
  Log::SetStderrEnabled(false);
  Engine engine;
  Node* root = engine.CreateNode("root");
  Node* nodes[20];
  for (Node*& n : nodes) n = engine.CreateNode("fx", root);
  root->AddComponent<Spawner>()->nodes = nodes;
  Measure(state, engine);
}
BENCHMARK(BM_TweenFrame_Churn);

}  // namespace
}  // namespace zarn
