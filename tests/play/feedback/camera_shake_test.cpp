#include "play/feedback/camera_shake.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "support/game_scene.h"

namespace zarn {
namespace {

constexpr double kFrame = 1.0 / 60;

float Yaw(const Node& n) {
  float y = n.LocalRotation().EulerAngles().y;
  return y > 180 ? y - 360 : y;
}

class CameraShakeTest : public ::testing::Test {
 protected:
  CameraShake& Make(bool smooth) {
    Node* cam = engine.CreateNode("Camera");
    cam->SetLocalEulerAngles({38, 0, 0});
    Node* flash = engine.CreateNode("Flash");
    flash->SetParent(cam);
    auto* sprite = flash->AddComponent<SpriteRenderer>();
    auto* s = cam->AddComponent<CameraShake>();
    s->Flash = sprite;
    s->shakeAmount = 7;
    s->shakeDuration = 1;
    s->smooth = smooth;
    engine.Tick(kFrame);  // Start stores the scene values and the pitch
    return *s;
  }
  Engine engine;
};

TEST_F(CameraShakeTest, WeightOneEndsAfter48FramesWithFlashAndSidewaysTurns) {
  CameraShake& s = Make(false);
  EXPECT_FLOAT_EQ(s.defaultShake, 7);
  EXPECT_NEAR(s.cameraXRot, 38, 1e-3);
  s.ShakeIt();
  ASSERT_TRUE(s.isRunning);
  ASSERT_TRUE(s.Flash->Enabled());
  EXPECT_FLOAT_EQ(s.Flash->GetColor().a, 1) << "the flash starts opaque white";

  int frames = 0;
  float largestTurn = 0;
  while (s.isRunning && frames < 200) {
    engine.Tick(kFrame);
    if (s.isRunning) ++frames;
    largestTurn = std::max(largestTurn, std::fabs(Yaw(s.GetNode())));
    EXPECT_NEAR(s.GetNode().LocalRotation().EulerAngles().x, 38, 0.01) << "the pitch is kept";
  }
  // 1 x (1 - 5.5/60)^n <= 0.01 first at n = 48.
  EXPECT_EQ(frames, 48);
  EXPECT_GT(largestTurn, 0.5f);
  EXPECT_LE(largestTurn, 7.0f);
  EXPECT_FALSE(s.Flash->Enabled());
}

TEST_F(CameraShakeTest, ShakeDuringAShakeRestartsItsWeightAndSmoothingEases) {
  CameraShake& s = Make(true);
  s.ShakeIt();
  for (int i = 0; i < 20; ++i) engine.Tick(kFrame);
  ASSERT_LT(s.shakeDuration, 0.2f);
  s.ShakeIt();
  EXPECT_FLOAT_EQ(s.shakeDuration, 1);
  EXPECT_FLOAT_EQ(s.startAmount, 7);
  // Smoothed, one frame moves the camera only part of the way to the new angle.
  const float before = Yaw(s.GetNode());
  engine.Tick(kFrame);
  EXPECT_LT(std::fabs(Yaw(s.GetNode()) - before), 7 * 0.5f);
}

// In the game scene the level takes the camera over on death (kills its tweens, moves it along a
// path); the shake that the controller started just before must still turn the camera.
class CameraShakeInGame : public test::GameScene {};

TEST_F(CameraShakeInGame, DeathShakeTurnsTheCameraAfterTheLevelTakesItOver) {
  Boot(0);
  Tap();
  ASSERT_EQ(Game().GameState(), State::Playing);
  Camera* cam = Camera::Main();
  ASSERT_NE(cam, nullptr);
  auto* shake = cam->GetNode().GetComponent<CameraShake>();
  ASSERT_NE(shake, nullptr);
  ASSERT_TRUE(shake->Flash);
  Game().Died(TheLevel().ProtectBallRef->GetNode().Position());
  ASSERT_EQ(Game().GameState(), State::Dead);
  float largestTurn = 0;
  bool flashSeen = false;
  for (int i = 0; i < 30; ++i) {
    Frames(1);
    largestTurn = std::max(largestTurn, std::fabs(Yaw(cam->GetNode())));
    flashSeen = flashSeen || shake->Flash->Enabled();
  }
  EXPECT_GT(largestTurn, 0.5f) << "the death shake never moved the camera";
  EXPECT_TRUE(flashSeen);
}

}  // namespace
}  // namespace zarn
