// Render submission on the CPU: collecting, culling, sorting and batching N cubes into instanced
// draws, on the null device (what the GPU then does is not measured here).
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/log/log.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_system.h"
#include "engine/render/screen.h"

namespace zarn {
namespace {

// Measures per-frame render submission for a field of cubes, and a particle system's tick, both
// against a null device. BuildCubeField sets up the screen size, camera, light and cubes for both
// benchmarks. Cubes share one mesh and take materials in rotation, so neighbours differ in
// material whenever there is more than one. Each benchmark warms the engine up before it reads the
// allocation counter. The material count must be at least 1 when there are cubes, since it is the
// divisor that picks the material.
void BuildCubeField(Engine& engine, int cubes, int materials) {
  Screen::SetSize(540, 960);
  Node* cam = engine.CreateNode("Camera");
  cam->SetPosition({0, 9.5f, -6.5f});
  cam->SetEulerAngles({48, 0, 0});
  cam->AddComponent<Camera>();
  engine.CreateNode("Sun")->AddComponent<Light>();
  std::vector<std::shared_ptr<Material>> mats;
  for (int m = 0; m < materials; ++m) mats.push_back(std::make_shared<Material>("M" + std::to_string(m)));
  Node* field = engine.CreateNode("Field");
  auto cube = Mesh::Builtin(BuiltinMesh::Cube);
  for (int i = 0; i < cubes; ++i) {
    Node* n = engine.CreateNode("Cube", field);
    // Rows of 50 cubes, 0.14 apart and 0.1 wide, leave gaps of 0.04. x runs from -3.5 to 3.36, and
    // 5,000 cubes make 100 rows, the last at z = 13.86.
    n->SetLocalPosition({(i % 50) * 0.14f - 3.5f, 0.05f, (i / 50) * 0.14f});
    n->SetLocalScale({0.1f, 0.1f, 0.1f});
    auto* r = n->AddComponent<MeshRenderer>();
    r->SetMesh(cube);
    r->SetSharedMaterial(mats[i % materials]);
  }
}

void BM_RenderSubmitCubes(benchmark::State& state) {
  Log::SetStderrEnabled(false);
  Engine engine;
  NullRenderDevice device;
  // Holds a pointer to the device, so the device is declared first and outlives it.
  RenderSystem render(engine, &device);
  const int cubes = static_cast<int>(state.range(0)), materials = static_cast<int>(state.range(1));
  BuildCubeField(engine, cubes, materials);
  engine.Tick(1.0 / 60);  // warm the buffers
  uint64_t before = bench::AllocationCount();
  int64_t frames = 0;
  // Calls RenderFrame directly with no engine tick between, so the scene is the same in each
  // iteration and component updates are not in the time.
  for (auto _ : state) {
    render.RenderFrame();
    ++frames;
  }
  state.counters["drawCalls"] = render.Stats().drawCalls;
  state.counters["instances"] = render.Stats().instances;
  state.counters["allocsPerFrame"] = static_cast<double>(bench::AllocationCount() - before) /
                                     static_cast<double>(std::max<int64_t>(frames, 1));
  Log::SetStderrEnabled(true);
}
// Arguments are cubes, then materials. The first two runs differ only in material count, the first
// and third only in cube count.
BENCHMARK(BM_RenderSubmitCubes)
    ->Args({5000, 4})
    ->Args({5000, 1})
    ->Args({1000, 4})
    ->Unit(benchmark::kMicrosecond);

void BM_ParticlesSimulateAndCollect(benchmark::State& state) {
  Log::SetStderrEnabled(false);
  Engine engine;
  NullRenderDevice device;
  RenderSystem render(engine, &device);
  // No cubes are wanted here, just the camera, light and screen size.
  BuildCubeField(engine, 0, 1);
  Node* n = engine.CreateNode("Confetti");
  auto* p = n->AddComponent<ParticleSystem>();
  p->maxParticles = static_cast<int>(state.range(0));
  // Emission per second equals the particle cap and each particle lives 1 s, so with an argument
  // of 1,000 births and deaths balance near 1,000 live particles.
  p->emissionRate = static_cast<float>(state.range(0));
  p->startLifetime = {1, 1};
  p->gravityModifier = 1;
  p->Play();
  // 2 s of ticks, twice a particle's lifetime, so the population is steady and particles are
  // already expiring when counting starts.
  for (int i = 0; i < 120; ++i) engine.Tick(1.0 / 60);
  uint64_t before = bench::AllocationCount();
  int64_t frames = 0;
  for (auto _ : state) {
    engine.Tick(1.0 / 60);
    ++frames;
  }
  state.counters["particles"] = p->ParticleCount();
  state.counters["allocsPerFrame"] = static_cast<double>(bench::AllocationCount() - before) /
                                     static_cast<double>(std::max<int64_t>(frames, 1));
  Log::SetStderrEnabled(true);
}
BENCHMARK(BM_ParticlesSimulateAndCollect)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zarn
