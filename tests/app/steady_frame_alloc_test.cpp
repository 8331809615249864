// Its own program: it replaces the global operator new to count the allocations of played frames.
// On a failure it prints where the latest few came from (addresses for addr2line -Cfe <this program>).
#include <execinfo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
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

constexpr int kTraces = 8, kDepth = 24;
struct Trace {
  void* frames[kDepth];
  int depth;
};
std::atomic<bool> g_counting{false};
std::atomic<int> g_frameAllocations{0};
Trace g_frameTraces[kTraces];  // the counted frame's first few

void Count() {
  if (!g_counting.load(std::memory_order_relaxed)) return;
  const int n = g_frameAllocations.fetch_add(1, std::memory_order_relaxed);
  if (n < kTraces) g_frameTraces[n].depth = backtrace(g_frameTraces[n].frames, kDepth);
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
// Out of line: inlined, GCC sees free() of operator new's pointer and warns of a mismatch.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace zarn {
namespace {

bool InPlay() {
  const GameController* game = GameController::Instance();
  return game && game->GameState() == State::Playing;
}

// Counts the frames that begin and end in play after the first `warmUp` (pools and buffers grow to
// the level's needs first); the frame that ends the level, with its screen and saves, is not steady.
class SteadyFrames final : public FrameProbe {
 public:
  explicit SteadyFrames(int warmUp) : _warmUp(warmUp) {}
  int counted = 0, allocating = 0;
  uint64_t allocations = 0;
  Trace latest[kTraces];  // from the latest allocating frames: a steady leak outnumbers a growth
  int kept = 0;
  void BeforeFrame() override {
    g_frameAllocations = 0;
    g_counting = _played >= _warmUp && InPlay();
  }
  void AfterFrame(bool playing) override {
    if (g_counting && InPlay()) {
      const int n = g_frameAllocations;
      ++counted;
      allocating += n > 0;
      allocations += n;
      for (int i = 0; i < std::min(n, kTraces); ++i) latest[kept++ % kTraces] = g_frameTraces[i];
    }
    g_counting = false;
    _played += playing;
  }

 private:
  int _warmUp, _played = 0;
};

// Level 22, the heaviest premade level, played whole: the bot reaches a fever on the way.
// A frame may still allocate when a buffer first grows (a counter's text gains a digit) or on an
// event (the fever starts); a frame in fifty at most, where an allocation per swallow, per
// frame or per draw would be in most of them.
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
  const fs::path data = fs::temp_directory_path() / ("zarn_steady_" + std::to_string(::getpid()));
  AutopilotRunOptions o;
  o.session.dataDir = data.string();
  o.session.seed = 1;
  o.setUpRender = [](RenderSystem& render) { render.SetScreenPass(UiScreenPass()); };
  o.renderWithoutPixels = true;
  SteadyFrames probe(120);
  o.probe = &probe;
  const LevelRun run = PlayAutopilotLevel(22, o, platform);
  Prefs::ResetForTests();
  fs::remove_all(data);
  EXPECT_EQ(run.result, "won");
  EXPECT_GE(run.fevers, 1);
  EXPECT_GT(probe.counted, 1000);
  const uint64_t n = probe.allocations;
  std::printf("%llu allocations in %d of %d steady frames\n", static_cast<unsigned long long>(n),
              probe.allocating, probe.counted);
  const bool steady = probe.allocating * 50 <= probe.counted;
  EXPECT_TRUE(steady) << n << " allocations in " << probe.allocating << " frames";
  for (int i = 0; !steady && i < std::min(probe.kept, kTraces); ++i) {
    std::fprintf(stderr, "allocation %d:\n", i);
    backtrace_symbols_fd(probe.latest[i].frames, probe.latest[i].depth, STDERR_FILENO);
  }
  Log::SetStderrEnabled(true);
}

}  // namespace
}  // namespace zarn
