// Frame cost of the engine core: many hook-less nodes, running routines, and allocations per frame.
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "engine/core/engine.h"
#include "engine/log/log.h"

namespace zarn {
namespace {

// Measures what one engine tick costs under three loads: nodes whose component overrides no hook,
// components with an Update, and suspended routines. Each benchmark fills its own Engine, then
// hands it to RunFrames, which warms it up and times the ticks.
class Inert : public Component {
  ZARN_COMPONENT(Inert)
};

class Spinner : public Component {
  ZARN_COMPONENT(Spinner)
 public:
  void Update() override {
    GetNode().SetLocalRotation(GetNode().LocalRotation() * Quat::AngleAxis(1, {0, 1, 0}));
  }
};

// Never finishes, so the number of running routines stays constant. With ticks of 1/60 s, a wait
// of 0.5 s spans about 30 frames, so most frames pass without resuming it.
Routine Waiter() {
  for (;;) co_await WaitForSeconds(0.5f);
}

Routine EveryFrame() {
  for (;;) co_await NextFrame();
}

// Runs the frame loop and reports allocations per frame once warm.
void RunFrames(benchmark::State& state, Engine& engine) {
  // 120 ticks are 2 s of engine time, enough for the half-second waits to come round several times
  // before counting starts.
  for (int i = 0; i < 120; ++i) engine.Tick(1.0 / 60);  // warm up: vectors reach their size
  uint64_t before = bench::AllocationCount();
  int64_t frames = 0;
  for (auto _ : state) {
    engine.Tick(1.0 / 60);
    ++frames;
  }
  state.counters["allocs_per_frame"] = benchmark::Counter(
      static_cast<double>(bench::AllocationCount() - before) / std::max<int64_t>(frames, 1));
}

void BM_Frame_NodesWithoutHooks(benchmark::State& state) {
  Engine engine;
  Node* root = engine.CreateNode("root");
  for (int64_t i = 0; i < state.range(0); ++i) engine.CreateNode("bit", root)->AddComponent<Inert>();
  RunFrames(state, engine);
}
BENCHMARK(BM_Frame_NodesWithoutHooks)->Arg(10000);

void BM_Frame_UpdatingComponents(benchmark::State& state) {
  Engine engine;
  for (int64_t i = 0; i < state.range(0); ++i) engine.CreateNode("spinner")->AddComponent<Spinner>();
  RunFrames(state, engine);
}
BENCHMARK(BM_Frame_UpdatingComponents)->Arg(1000);

void BM_Frame_RunningRoutines(benchmark::State& state) {
  Engine engine;
  Component* host = engine.CreateNode("host")->AddComponent<Inert>();
  // Odd indices wait half a second and even ones resume each frame, so 1,000 routines split 500
  // and 500, all on one component.
  for (int64_t i = 0; i < state.range(0); ++i) host->StartRoutine(i % 2 ? Waiter() : EveryFrame());
  RunFrames(state, engine);
}
BENCHMARK(BM_Frame_RunningRoutines)->Arg(1000);

}  // namespace
}  // namespace zarn
