// The frame-rate monitor: one real-time sample a second, kept across restarts until a win
// evaluates them against the critical rate.
#include "services/fps_counter.h"

#include <gtest/gtest.h>

#include <optional>

#include "services/game_context.h"
#include "support/studio_test_env.h"

namespace zarn {
namespace {

struct FpsCounterTest : test::StudioTest {
  FpsCounter* fps = engine->CreateNode("GameManager")->AddComponent<FpsCounter>();
  std::optional<bool> verdict;
  FpsCounterTest() {
    GameContext::SetDevicePerformanceHandler([this](bool high) { verdict = high; });
  }
  void Play(double seconds, int framesPerSecond) { Run(seconds, 1.0 / framesPerSecond); }
};

TEST_F(FpsCounterTest, SamplesCarryOverRestartsAndAWinJudgesTheirMean) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, int>> attempts;  // seconds at a frame rate, each a (re)start
    std::vector<int> samples;
    std::optional<bool> high;
  };
  const Case cases[] = {
      // Frame rates whose frame length is exact in binary, so the counts are too.
      {"fast", {{3.01, 64}}, {64, 64, 64}, true},
      {"a mean of exactly the critical 40", {{1.01, 64}, {2.01, 16}, {1.01, 64}}, {64, 16, 16, 64}, true},
      {"a death and a continue keep the samples", {{2.01, 32}, {1.01, 16}}, {32, 32, 16}, false},
      {"won inside the first second", {{0.9, 64}}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    verdict.reset();
    for (auto [seconds, rate] : c.attempts) {
      fps->CollectAverageFps();
      Play(seconds, rate);
    }
    EXPECT_EQ(fps->Samples(), c.samples);
    fps->SendFpsCounts();
    EXPECT_EQ(verdict, c.high);
    EXPECT_TRUE(fps->Samples().empty());
    Play(2, 64);  // evaluation stopped the sampling
    EXPECT_TRUE(fps->Samples().empty());
  }
}

TEST_F(FpsCounterTest, SlowMotionDoesNotCount) {
  engine->TimeData().timeScale = 0.2f;
  fps->CollectAverageFps();
  Play(2.01, 64);
  EXPECT_EQ(fps->Samples(), (std::vector<int>{64, 64}));
}

}  // namespace
}  // namespace zarn
