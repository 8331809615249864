// Its own program: it replaces the global operator new to count the allocations of played frames.
// On a failure it prints where the first few came from (addresses for addr2line -Cfe <this program>).
#include <execinfo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "app/autopilot_run.h"
#include "engine/log/log.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui_screen_pass.h"
#include "game/flow/game_controller.h"
#include "platform/headless/headless_platform.h"

namespace {

constexpr int kTraces = 20000, kDepth = 24;
struct Trace {
  void* frames[kDepth];
  int depth;
};
std::atomic<bool> g_counting{false};
std::atomic<uint64_t> g_allocations{0};
Trace g_traces[kTraces];

void Count() {
  if (!g_counting.load(std::memory_order_relaxed)) return;
  const uint64_t n = g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (n < kTraces) g_traces[n].depth = backtrace(g_traces[n].frames, kDepth);
}

}  // namespace

void* operator new(std::size_t size) {
  Count();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  Count();
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept { return operator new(size, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace zarn {
namespace {

// Counts the played frames after the first `warmUp` (pools and buffers grow to the level's needs).
class SteadyFrames final : public FrameProbe {
 public:
  explicit SteadyFrames(int warmUp) : _warmUp(warmUp) {}
  int counted = 0;
  void BeforeFrame() override {
    const GameController* game = GameController::Instance();
    g_counting = _played >= _warmUp && game && game->GameState() == State::Playing;
  }
  void AfterFrame(bool playing) override {
    counted += g_counting;
    g_counting = false;
    _played += playing;
  }

 private:
  int _warmUp, _played = 0;
};

// Level 22 is the heaviest premade level (no fever); level 9 reaches a fever and swallows the most.
TEST(SteadyFrame, PlayingALevelAllocatesNothing) {
  namespace fs = std::filesystem;
  void* warm[1];
  backtrace(warm, 1);  // loads the unwinder now rather than inside a counted frame
  Log::SetStderrEnabled(false);
  HeadlessPlatform platform;
  HeadlessOptions headless;
  headless.render = false;
  headless.audio = false;
  platform.Open(headless);
  for (int level : {22, 9}) {
    SCOPED_TRACE("level " + std::to_string(level));
    const fs::path data =
        fs::temp_directory_path() / ("zarn_steady_" + std::to_string(::getpid()) + "_" + std::to_string(level));
    AutopilotRunOptions o;
    o.session.dataDir = data.string();
    o.session.seed = 1;
    o.setUpRender = [](RenderSystem& render) { render.SetScreenPass(UiScreenPass()); };
    o.renderWithoutPixels = true;
    SteadyFrames probe(120);
    o.probe = &probe;
    g_allocations = 0;
    const LevelRun run = PlayAutopilotLevel(level, o, platform);
    Prefs::ResetForTests();
    fs::remove_all(data);
    EXPECT_EQ(run.result, "won");
    EXPECT_GT(probe.counted, 600);
    const uint64_t n = g_allocations;
    EXPECT_EQ(n, 0u) << "allocations in " << probe.counted << " steady frames";
    for (uint64_t i = 0; i < std::min<uint64_t>(n, kTraces); ++i) {
      std::fprintf(stderr, "allocation %llu:\n", static_cast<unsigned long long>(i));
      backtrace_symbols_fd(g_traces[i].frames, g_traces[i].depth, STDERR_FILENO);
    }
  }
  Log::SetStderrEnabled(true);
}

}  // namespace
}  // namespace zarn
