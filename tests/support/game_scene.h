// Runs the real game scene headless: a fresh data folder, the scene loaded and wired as the loader
// does it, a manual clock, and synthetic touches through the input system.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/assets/paths.h"
#include "engine/assets/scene_manager.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/prefs/prefs.h"
#include "engine/render/screen.h"
#include "game/flow/game_controller.h"
#include "game/runtime/level.h"
#include "play/ball/protect_ball.h"

namespace zarn::test {

class GameScene : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60;

  std::filesystem::path dataDir = std::filesystem::temp_directory_path() /
                                  ("zarn_game_" + std::to_string(::getpid()) + "_" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::unique_ptr<Engine> engine;
  std::unique_ptr<InputSystem> input;

  void SetUp() override {
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directories(dataDir);
    Paths::SetDataFolder(dataDir.string());
    Prefs::Open((dataDir / "prefs.json").string());
  }
  void TearDown() override {
    input.reset();
    engine.reset();
    Prefs::ResetForTests();
    std::filesystem::remove_all(dataDir);
  }

  /// Starts the game at `level` (stored first, as a previous session would have left it).
  void Boot(int level = 0) {
    Prefs::SetInt(GameController::LevelPrefKey, level);
    input.reset();
    engine.reset();  // the previous session ends before the next starts, as on a device
    engine = std::make_unique<Engine>();
    input = std::make_unique<InputSystem>(*engine);
    Screen::SetSize(540, 960);
    BeforeScene();
    ASSERT_NE(SceneManager::LoadScene("Game"), nullptr);
    ASSERT_NE(GameController::Instance(), nullptr);
    GameController::Instance()->OnGameSceneLoaded();
    Frames(1);
  }

  /// Runs in each new engine before the game scene loads: where a fixture hooks the engine's state.
  virtual void BeforeScene() {}

  GameController& Game() { return *GameController::Instance(); }
  /// For runs that must reach the finish whatever lies on the track: nothing can touch the ball.
  void MakeBallUntouchable() {
    for (Collider* c : TheLevel().ProtectBallRef->GetNode().GetComponentsInChildren<Collider>(true))
      c->SetEnabled(false);
  }
  Level& TheLevel() { return *Game().LevelRef; }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Tick(kFrame);
  }
  void Seconds(double s) { Frames(static_cast<int>(s / kFrame + 0.5)); }
  void Tap(Vec2 at = {270, 300}) {
    input->FingerDown(0, at);
    Frames(1);
    input->FingerUp(0, at);
    Frames(1);
  }
  /// Runs until the predicate holds or `limit` seconds pass; returns whether it held.
  template <class F>
  bool RunUntil(F&& done, double limit) {
    for (int i = 0; i < static_cast<int>(limit / kFrame); ++i) {
      if (done()) return true;
      engine->Tick(kFrame);
    }
    return done();
  }
};

}  // namespace zarn::test
