/*
 * Checks which vibration amplitudes reach the native bridge, read back as a list of ints from the
 * desktop vibration log. Calls on TapticManager are expected in the log straight away, while those
 * on TapticHandler depend on the IsVibrationOn callback and, for objects in the hole, on a
 * throttle that follows engine time. Each test therefore starts from reset managers and an empty
 * log, and ticks the engine to open the throttle.
 */
#include "play/feedback/taptic.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "sdk/android/java_bridge.h"
#include "util/native_bridge.h"

namespace zarn {
namespace {

class TapticTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TapticHandler::IsVibrationOn() = [this] { return vibrationOn; };
    TapticManager::ResetForTests();
    KovelAndroidVibrations::ResetForTests();
    sdk::ClearDesktopVibrationLog();
  }
  void TearDown() override { KovelAndroidVibrations::ResetForTests(); }
  const std::vector<int>& Log() { return sdk::DesktopVibrationLog(); }
  bool vibrationOn = true;
  Engine engine;
};

TEST_F(TapticTest, FeedbackKindsReachTheBridgeAtTheirAmplitudes) {
  EXPECT_FALSE(TapticManager::IsAndroidInit());
  TapticManager::Impact(ImpactFeedback::Medium);
  EXPECT_TRUE(TapticManager::IsAndroidInit()) << "the bridge starts on first use";
  TapticManager::Notification(NotificationFeedback::Error);
  TapticManager::Selection();
  TapticManager::Impact(ImpactFeedback::Light);
  TapticManager::Impact(ImpactFeedback::Heavy);
  TapticManager::Notification(NotificationFeedback::Warning);
  // In call order: Medium 128, Error 255, Selection 1, Light 1, Heavy 255, Warning 128.
  EXPECT_EQ(Log(), (std::vector<int>{128, 255, 1, 1, 255, 128}));
}

TEST_F(TapticTest, ObjectsInTheHolePulseOncePerThrottleWindow) {
  TapticHandler::ObjectInBlackHole();
  EXPECT_TRUE(Log().empty()) << "the throttle starts at program start";
  engine.Tick(0.5);
  for (int i = 0; i < 50; ++i) TapticHandler::ObjectInBlackHole();  // one physics step, fifty objects
  EXPECT_EQ(Log(), std::vector<int>{128});
  engine.Tick(TapticHandler::ThrottleTime * 2);
  TapticHandler::ObjectInBlackHole();
  TapticHandler::ObjectInBlackHole();
  EXPECT_EQ(Log(), (std::vector<int>{128, 128}));
}

TEST_F(TapticTest, VibrationOffSilencesHoleAndDeathButNotSelection) {
  vibrationOn = false;
  // Moves time past the throttle, so the empty log below can only come from the switch.
  engine.Tick(TapticHandler::ThrottleTime * 2);
  TapticHandler::ObjectInBlackHole();
  TapticHandler::Died();
  EXPECT_TRUE(Log().empty());
  // Goes to the manager directly, so the handler's switch does not hold it back.
  TapticManager::Selection();
  EXPECT_EQ(Log(), std::vector<int>{1});
  vibrationOn = true;
  TapticHandler::Died();
  EXPECT_EQ(Log(), (std::vector<int>{1, 255}));
}

}  // namespace
}  // namespace zarn
