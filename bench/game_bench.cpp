// Frame cost of real play: the game scene headless on a heavy level, the ball rolling, bits spawned
// from the pool. Reports allocations per steady frame and the live physics bodies.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "alloc_counter.h"
#include "engine/assets/paths.h"
#include "engine/assets/scene_manager.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/physics/rigidbody.h"
#include "engine/prefs/prefs.h"
#include "engine/render/screen.h"
#include "game/flow/game_controller.h"
#include "game/runtime/level.h"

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
    GameController::Instance->OnGameSceneLoaded();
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
    state.counters["ball_z"] = GameController::Instance->LevelRef->BallZ;
  }
  Log::SetStderrEnabled(true);
  Prefs::ResetForTests();
  fs::remove_all(data);
}
// Level 24: seven pieces, five spawned at once; frames run while the ball rolls through them.
BENCHMARK(BM_Frame_HeavyLevel)->Arg(24)->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zarn
