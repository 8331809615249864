/*
 * Checks that posted tasks run on the thread that ticks the engine, in posting order, in a later
 * frame or after a delay, and that they vanish with their engine.
 */
#include "sdk/common/main_thread.h"

#include <thread>

#include "support/sdk_test_env.h"

namespace zarn {
namespace {

struct MainThreadTest : test::SdkTest {};

TEST_F(MainThreadTest, TasksRunInALaterFrameAndTasksTheyPostWaitForTheNext) {
  std::vector<std::string> order;
  sdk::MainThread::Post([&] {
    order.push_back("a");
    sdk::MainThread::Post([&] { order.push_back("c"); });
  });
  sdk::MainThread::Post([&] { order.push_back("b"); });
  EXPECT_TRUE(order.empty());
  Frames(1);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
  Frames(1);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(MainThreadTest, DelaysUseUnscaledTime) {
  // Scaled time stands still, so only unscaled time can make the task due: 0.9 s is short of 1.0
  // and 1.1 s is past it.
  engine->TimeData().timeScale = 0;
  bool ran = false;
  sdk::MainThread::Post([&] { ran = true; }, 1.0);
  Run(0.9, 0.1);
  EXPECT_FALSE(ran);
  Run(0.2, 0.1);
  EXPECT_TRUE(ran);
}

TEST_F(MainThreadTest, WorkerPostsRunOnTheMainThread) {
  sdk::MainThread::Queue* queue = sdk::MainThread::Current();
  std::thread::id ranOn;
  std::thread worker(
      [&] { sdk::MainThread::PostFromWorker(queue, [&] { ranOn = std::this_thread::get_id(); }); });
  worker.join();
  Frames(2);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(MainThreadEngineTest, AnswersGoWithTheirEngine) {
  bool ran = false;
  {
    Engine first;
    sdk::MainThread::Post([&] { ran = true; }, 5);
  }
  Engine second;
  // Ten seconds exceed the 5 s delay, so a task carried over from the first engine would have run.
  for (int i = 0; i < 10; ++i) second.Tick(1);
  EXPECT_FALSE(ran);
  EXPECT_EQ(sdk::MainThread::PendingCount(), 0u);
}

}  // namespace
}  // namespace zarn
