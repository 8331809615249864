// The level runtime on the real game scene: which pieces get their bits, and when.
#include <gtest/gtest.h>

#include "game/levels/level_meta.h"
#include "play/triggers/zarn_constants.h"
#include "support/game_scene.h"
#include "util/scene_object_extensions.h"

namespace zarn {
namespace {

class LevelScene : public test::GameScene {
 protected:
  static size_t BitsOf(LevelPiece* p) {
    return SceneObjectExtensions::FindObjectsWithTag(&p->GetNode(), ZarnConstants::TagZarn).size();
  }
};

TEST_F(LevelScene, AMissingTemplateLeavesNoPieceWithoutItsBits) {
  // Each case names one missing piece at a different place: among the first five, at the edge of
  // the prebuilt ones, and among the ones the enabler builds.
  for (int missingAt : {0, 2, 4, 6}) {
    SCOPED_TRACE(missingAt);
    Boot(0);
    LevelMeta meta{0, {}};
    for (int i = 0; i < 9; ++i)
      meta.Pieces.emplace_back(i == missingAt ? "Easy_NoSuchPiece" : (i % 2 ? "Easy_Block" : "Easy_Lane"), 0);
    TheLevel().ResetLevelToReplay(meta);
    Frames(1);
    ASSERT_EQ(TheLevel().Pieces.size(), 9u) << "8 pieces and the number piece";
    for (int i = 0; i < 5; ++i) EXPECT_GT(BitsOf(TheLevel().Pieces[i]), 0u) << "prebuilt piece " << i;
    for (int i = 5; i < 8; ++i)
      EXPECT_EQ(BitsOf(TheLevel().Pieces[i]), 0u) << "piece " << i << " waits for the ball";
    MakeBallUntouchable();
    Tap();
    for (int i = 5; i < 8; ++i)
      EXPECT_TRUE(RunUntil([&] { return BitsOf(TheLevel().Pieces[i]) > 0; }, 30))
          << "piece " << i << " built ahead of the ball";
  }
}

TEST_F(LevelScene, UnloadingTheSceneDuringPlayStopsEveryRoutineItOwned) {
  // The console's `loadscene` replaces the scenes while the level runs: the mover, the piece enabler
  // and every other routine of the unloaded scene must stop with their owners, not run on into freed
  // components.
  for (bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replaced by a fresh game scene" : "unloaded");
    Boot(0);
    MakeBallUntouchable();
    Tap();
    Seconds(1.5);
    ASSERT_EQ(Game().GameState(), State::Playing);
    Scene* played = Game().GetNode().GetScene();
    if (replace) SceneManager::SetActiveScene(SceneManager::LoadScene("Game"));
    SceneManager::UnloadScene(played);
    if (!replace) {
      EXPECT_EQ(engine->Routines().RunningCount(), 0u) << "no scene, so no owner left";
    }
    Seconds(2);
  }
}

}  // namespace
}  // namespace zarn
