// UI frame cost on the shipped UI test screen: building the draw list of a still screen (layout
// pass, geometry, allocations per frame), the same with a label whose text changes every frame (a
// countdown or a gem counter: parse and relayout), a raycast under a finger, and parsing plus
// laying out one long rich text.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "alloc_counter.h"
#include "engine/assets/scene_manager.h"
#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "engine/render/screen.h"
#include "engine/ui/event_system.h"
#include "engine/ui/font.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_assets.h"
#include "engine/ui/ui_renderer.h"

namespace zarn {
namespace {

struct TestScreen {
  Engine engine;
  Scene* scene = nullptr;
  TestScreen() {
    Log::SetStderrEnabled(false);
    Screen::SetSize(1080, 1920);
    scene = SceneManager::LoadScene("UiTest");
    engine.Tick(1.0 / 60);
  }
};

void BM_UiDrawList_TestScreen(benchmark::State& state) {
  TestScreen t;
  if (!t.scene) {
    state.SkipWithError("Scenes/UiTest.json did not load (set ZARN_ASSETS)");
    return;
  }
  Text* label = t.scene->Find("UiCanvas/SafeArea/Label")->GetComponent<Text>();
  const bool changing = state.range(0) != 0;
  UiDrawList list;
  std::string text;
  int frame = 0;
  auto step = [&] {
    if (changing) {
      text = "Gems ";
      text += std::to_string(frame++ % 1000);
      label->SetText(text);
    }
    UiRenderer::Build(list);
  };
  for (int i = 0; i < 120; ++i) step();  // glyphs rasterised, buffers at size
  uint64_t before = bench::AllocationCount();
  int64_t frames = 0;
  for (auto _ : state) {
    step();
    benchmark::DoNotOptimize(list.vertices.data());
    ++frames;
  }
  state.counters["allocs_per_frame"] = benchmark::Counter(
      static_cast<double>(bench::AllocationCount() - before) / std::max<int64_t>(frames, 1));
  state.counters["quads"] = static_cast<double>(list.QuadCount());
  state.counters["batches"] = static_cast<double>(list.batches.size());
}
BENCHMARK(BM_UiDrawList_TestScreen)->ArgName("label_changes")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_UiRaycast_TestScreen(benchmark::State& state) {
  TestScreen t;
  EventSystem* es = EventSystem::Current();
  if (!t.scene || !es) {
    state.SkipWithError("Scenes/UiTest.json did not load (set ZARN_ASSETS)");
    return;
  }
  std::vector<RaycastResult> hits;
  es->RaycastAll({540, 960}, hits);  // on the button; warm: the list reaches its size
  uint64_t before = bench::AllocationCount();
  int64_t n = 0;
  for (auto _ : state) {
    es->RaycastAll({540, 960}, hits);
    benchmark::DoNotOptimize(hits.data());
    ++n;
  }
  state.counters["hits"] = static_cast<double>(hits.size());
  state.counters["allocs_per_call"] =
      benchmark::Counter(static_cast<double>(bench::AllocationCount() - before) / std::max<int64_t>(n, 1));
}
BENCHMARK(BM_UiRaycast_TestScreen)->Unit(benchmark::kMicrosecond);

void BM_RichText_ParseAndLayout(benchmark::State& state) {
  Log::SetStderrEnabled(false);
  auto font = UiAssets::GetFont();
  if (!font) {
    state.SkipWithError("assets/Fonts/DejaVuSans.ttf missing (set ZARN_ASSETS)");
    return;
  }
  std::string text;
  for (int i = 0; i < 20; ++i)
    text += "<color=#FFD23F>Gold</color> and <size=125%>big</size> words with a <link=\"l\">link</link>, ";
  RichText parsed;
  TextLayoutResult out;
  TextSettings s;
  s.rectSize = {1000, 2000};
  s.fontSize = 40;
  for (auto _ : state) {
    ParseRichText(text, parsed);
    LayoutRichText(parsed, *font, nullptr, s, out);
    benchmark::DoNotOptimize(out.items.data());
  }
  state.counters["glyphs"] = static_cast<double>(out.items.size());
  state.counters["lines"] = static_cast<double>(out.lineCount);
}
BENCHMARK(BM_RichText_ParseAndLayout)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zarn
