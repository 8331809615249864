// Template instantiation and pool churn: a level piece of 500 nodes, and 1,000 bits spawned and
// despawned through the object pool.
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "engine/assets/template.h"
#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "engine/pool/object_pool.h"

namespace zarn {
namespace {

// Times three kinds of template work: building a large node tree in a scene, parsing the same tree
// from JSON text, and cycling small templates through an object pool. BenchBit is the payload,
// with fields of several types, a node reference among them, exposed through VisitFields and set
// from JSON by name. The instantiate and pool benchmarks read the allocation counter just before
// and after the measured calls and sum the differences, so ticks and teardown done while the timer
// is paused stay out of both figures.
class BenchBit : public Component {
  ZARN_COMPONENT(BenchBit)
 public:
  float Weight = 1;
  int Kind = 0;
  Vec3 Offset;
  Color Tint;
  Ref<Node> Anchor;
  void VisitFields(FieldVisitor& v) override {
    Visit(v, "Weight", Weight);
    Visit(v, "Kind", Kind);
    Visit(v, "Offset", Offset);
    Visit(v, "Tint", Tint);
    Visit(v, "Anchor", Anchor);
  }
};
ZARN_REGISTER_COMPONENT(BenchBit);

// A piece: one root, 20 groups of 24 bits (plus group nodes) = 501 nodes, a component on each bit.
std::shared_ptr<Template> PieceTemplate() {
  Json root = {{"name", "Piece"}, {"children", Json::array()}};
  for (int g = 0; g < 20; ++g) {
    Json group = {
        {"name", "Group" + std::to_string(g)}, {"position", {0, 0, g * 1.0}}, {"children", Json::array()}};
    // Bits sit 0.1 apart along x, so the last one (b = 23) is at 2.3, and Weight differs from bit
    // to bit. Anchor is given as the name of the bit's own group, so each bit carries a reference
    // to another node in the piece.
    for (int b = 0; b < 24; ++b) {
      group["children"].push_back({{"name", "Bit"},
                                   {"tag", "ZarnObject"},
                                   {"position", {b * 0.1, 0, 0}},
                                   {"scale", 0.1},
                                   {"components",
                                    {{{"type", "BenchBit"},
                                      {"Weight", b},
                                      {"Offset", {1, 2, 3}},
                                      {"Anchor", "Group" + std::to_string(g)}}}}});
    }
    root["children"].push_back(group);
  }
  return Template::FromJson(root, "bench/Piece.json", "Piece");
}

void BM_InstantiatePiece500(benchmark::State& state) {
  Log::SetStderrEnabled(false);
  Engine engine;
  auto piece = PieceTemplate();
  Node* level = engine.CreateNode("Level");
  uint64_t allocs = 0;
  // Only Instantiate is timed and counted. The copy is destroyed within the same iteration, so the
  // level doesn't gather pieces and later iterations don't run on an ever larger scene.
  for (auto _ : state) {
    uint64_t before = bench::AllocationCount();
    Node* n = Instantiate(*piece, level, true);
    allocs += bench::AllocationCount() - before;
    benchmark::DoNotOptimize(n);
    state.PauseTiming();
    engine.DestroyImmediate(n);
    engine.Tick(0);  // runs the pending Start calls, as the frame after a level build would
    state.ResumeTiming();
  }
  state.counters["nodes"] = static_cast<double>(piece->NodeCount());
  state.counters["allocs/instance"] = static_cast<double>(allocs) / state.iterations();
}
BENCHMARK(BM_InstantiatePiece500)->Unit(benchmark::kMicrosecond);

void BM_ParsePiece500(benchmark::State& state) {
  Log::SetStderrEnabled(false);
  // The text is made once, outside the loop, so writing JSON costs the measurement nothing. The
  // parsed result is a temporary, so letting go of it falls inside the timed loop.
  std::string text = PieceTemplate()->ToJsonText(-1);
  for (auto _ : state) benchmark::DoNotOptimize(Template::Parse(text, "bench/Piece.json", "Piece"));
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParsePiece500)->Unit(benchmark::kMicrosecond);

void BM_PoolSpawnDespawn1000(benchmark::State& state) {
  Log::SetStderrEnabled(false);
  Engine engine;
  Node* host = engine.CreateNode("Pool");
  auto* pool = host->AddComponent<ObjectPool>();
  auto bit = Template::Parse(
      R"({"tag": "ZarnObject", "components": [{"type": "BenchBit"}], "children": [{"name": "Mesh"}]})",
      "bench/Bit.json", "Bit");
  // The bin's count matches the 1,000 bits held at once in each round below.
  pool->AddBin(bit, 1000);
  Node* piece = engine.CreateNode("Piece");
  // Sized up front, so storing the spawned pointers never allocates inside the counted stretch.
  std::vector<Node*> live(1000);
  uint64_t allocs = 0;
  for (auto _ : state) {
    uint64_t before = bench::AllocationCount();
    for (int i = 0; i < 1000; ++i) live[i] = pool->Spawn("Bit", {0, 0, i * 0.1f}, Quat::Identity(), piece);
    allocs += bench::AllocationCount() - before;
    // Spawned bits live for frames before they are swallowed; the frame also runs their Start.
    state.PauseTiming();
    engine.Tick(1.0 / 60);
    state.ResumeTiming();
    // Read again after the tick, so what the frame allocates is not charged to the pool.
    before = bench::AllocationCount();
    for (int i = 0; i < 1000; ++i) pool->Despawn(live[i]);
    allocs += bench::AllocationCount() - before;
  }
  // One round is 1,000 spawns plus 1,000 despawns, so this figure covers both halves. An item in
  // the rate below is one such spawn and despawn pair.
  state.counters["allocs/round"] = static_cast<double>(allocs) / state.iterations();
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PoolSpawnDespawn1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zarn
