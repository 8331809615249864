// Frame cost of real play. BM_Frame_HeavyLevel: the game scene headless on a heavy level, the ball
// rolling, bits spawned from the pool, for as many frames as the benchmark asks (allocations per
// steady frame, live bodies). BM_Level_Whole: a level played whole by the autopilot, start to win,
// with the render system and the UI screen pass on the null device, each frame in thread CPU time:
// mean, p50, p99 and worst, and heap allocations per played frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <vector>

#include "alloc_counter.h"
#include "app/autopilot_run.h"
#include "engine/assets/paths.h"
#include "engine/assets/scene_manager.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render_system.h"
#include "engine/render/screen.h"
#include "engine/ui/ui_renderer.h"
#include "game/flow/game_controller.h"
#include "game/runtime/level.h"
#include "platform/headless/headless_platform.h"

namespace zarn {
namespace {

void BM_Frame_HeavyLevel(benchmark::State& state) {
  namespace fs = std::filesystem;
  fs::path data = fs::temp_directory_path() / ("zarn_bench_" + std::to_string(::getpid()));
  fs::create_directories(data);
  Paths::SetDataFolder(data.string());
  Prefs::Open((data / "prefs.json").string());
  Prefs::SetInt(GameController::LevelPrefKey, static_cast<int>(state.range(0)));
  Log::SetStderrEnabled(false);
  {
    Engine engine;
    InputSystem input(engine);
    Screen::SetSize(540, 960);
    SceneManager::LoadScene("Game");
    GameController::Instance()->OnGameSceneLoaded();
    engine.Tick(1.0 / 60);
    input.FingerDown(0, {270, 300});
    for (int i = 0; i < 120; ++i) engine.Tick(1.0 / 60);  // rolling, first pieces settled
    uint64_t allocs = bench::AllocationCount();
    int64_t frames = 0;
    for (auto _ : state) {
      engine.Tick(1.0 / 60);
      ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench::AllocationCount() - allocs) / std::max<int64_t>(frames, 1);
    state.counters["bodies"] = static_cast<double>(engine.FindObjectsOfType<Rigidbody>().size());
    state.counters["ball_z"] = GameController::Instance()->LevelRef->BallZ;
  }
  Log::SetStderrEnabled(true);
  Prefs::ResetForTests();
  fs::remove_all(data);
}
// Level 24: seven pieces, five spawned at once; frames run while the ball rolls through them.
BENCHMARK(BM_Frame_HeavyLevel)->Arg(24)->Iterations(600)->Unit(benchmark::kMillisecond);

// The heaviest generated level of 25-200 by mean frame cost in the autopilot's sweep
// (`zarnball --headless --autopilot --levels 25-200`).
constexpr int kHeaviestGenerated = 101;

double ThreadMs() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec * 1e-6;
}

// Every played frame's thread CPU time and allocations, the render phase included.
class FrameSampler final : public FrameProbe {
 public:
  std::vector<double> ms;
  uint64_t allocs = 0;
  void BeforeFrame() override {
    _allocs = bench::AllocationCount();
    _t = ThreadMs();
  }
  void AfterFrame(bool playing) override {
    const double t = ThreadMs();
    if (!playing) return;
    ms.push_back(t - _t);
    allocs += bench::AllocationCount() - _allocs;
  }

 private:
  double _t = 0;
  uint64_t _allocs = 0;
};

// The runner's UI pass: the screen pass builds the UI draw list each frame, as in the game.
ScreenGeometry UiScreenPass(UiDrawList& list, std::vector<ScreenBatch>& batches) {
  UiRenderer::Build(list);
  batches.clear();
  for (const UiBatch& b : list.batches) batches.push_back({b.texture, b.firstIndex, b.indexCount});
  return {reinterpret_cast<const ScreenVertex*>(list.vertices.data()),
          list.vertices.size(),
          list.indices.data(),
          list.indices.size(),
          batches.data(),
          batches.size()};
}

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  const size_t k = std::min(v.size() - 1, static_cast<size_t>(q * v.size()));
  std::nth_element(v.begin(), v.begin() + k, v.end());
  return v[k];
}

struct LevelSide {
  FrameSampler frames;
  LevelRun run;
  void Counters(benchmark::State& state, const std::string& prefix, int plays) const {
    const std::vector<double>& ms = frames.ms;
    double total = 0;
    for (double m : ms) total += m;
    const double n = std::max<double>(1, static_cast<double>(ms.size()));
    state.counters[prefix + "frames"] = static_cast<double>(ms.size()) / std::max(1, plays);
    state.counters[prefix + "mean_ms"] = total / n;
    state.counters[prefix + "p50_ms"] = Percentile(ms, 0.5);
    state.counters[prefix + "p99_ms"] = Percentile(ms, 0.99);
    state.counters[prefix + "worst_ms"] = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
    state.counters[prefix + "allocs_per_frame"] = static_cast<double>(frames.allocs) / n;
    state.counters[prefix + "won"] = run.result == "won";
    state.counters[prefix + "swallowed"] = run.swallowed;
  }
};

// Each iteration plays the level three times, with the solver as it was before ("before_": 20
// iterations, 1 s to sleep, every 5 ms substep on its own), as it ships, and with every push waking
// the box it pushes and Bullet's sleeping speeds ("wakes_", the friction-holds lever off), so all
// see the same machine; the benchmark's time is the shipped side's.
void BM_Level_Whole(benchmark::State& state) {
  namespace fs = std::filesystem;
  const int levelNumber = static_cast<int>(state.range(0));
  Log::SetStderrEnabled(false);
  HeadlessPlatform platform;
  HeadlessOptions headless;
  headless.render = false;
  headless.audio = false;
  platform.Open(headless);
  UiDrawList list;
  std::vector<ScreenBatch> batches;
  enum Side { Before, Shipped, Wakes };
  LevelSide sides[3];
  int plays = 0;
  auto play = [&](Side which) {
    LevelSide& side = sides[which];
    SolverLevers levers;
    if (which != Shipped) {
      levers.frictionHolds = false;
      levers.linearSleep = 0.8f;
      levers.angularSleep = 1;
    }
    if (which == Before) {  // the solver as it shipped before: 20 iterations, 1 s to sleep
      levers.iterations = levers.tallStackIterations = 20;
      levers.deactivationTime = 1;
      levers.coarseSubsteps = 1;
    }
    PhysicsWorld::SetDefaultLevers(levers);
    fs::path data = fs::temp_directory_path() /
                    ("zarn_bench_level_" + std::to_string(::getpid()) + "_" + std::to_string(plays++));
    AutopilotRunOptions o;
    o.session.dataDir = data.string();
    o.session.seed = 1;
    o.setUpRender = [&](RenderSystem& render) {
      render.SetScreenPass([&] { return UiScreenPass(list, batches); });
    };
    FrameSampler sampler;
    o.probe = &sampler;
    o.renderWithoutPixels = true;
    const double t0 = ThreadMs();
    side.run = PlayAutopilotLevel(levelNumber, o, platform);
    const double ms = ThreadMs() - t0;
    side.frames.ms.insert(side.frames.ms.end(), sampler.ms.begin(), sampler.ms.end());
    side.frames.allocs += sampler.allocs;
    Prefs::ResetForTests();
    fs::remove_all(data);
    PhysicsWorld::SetDefaultLevers(SolverLevers{});
    return ms;
  };
  int iterations = 0;
  for (auto _ : state) {
    play(Before);
    play(Wakes);
    state.SetIterationTime(play(Shipped) / 1000.0);
    ++iterations;
  }
  sides[Before].Counters(state, "before_", iterations);
  sides[Wakes].Counters(state, "wakes_", iterations);
  sides[Shipped].Counters(state, "", iterations);
  Log::SetStderrEnabled(true);
}
// Level 22 (the heaviest premade level), the first bonus level, and the heaviest generated level of
// 25-200 by the autopilot's sweep (mean frame cost).
BENCHMARK(BM_Level_Whole)
    ->Arg(22)
    ->Arg(-1)
    ->Arg(kHeaviestGenerated)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zarn
