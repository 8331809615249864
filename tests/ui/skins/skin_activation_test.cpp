// Skins put on the game in the real game scene: a hole skin textures the hole and paces its turn, a
// ball skin rebuilds the ball, and the saved skins come back with the next run of the scene.
#include <gtest/gtest.h>

#include "engine/render/animation.h"
#include "engine/render/material.h"
#include "game/colors/color_controller.h"
#include "play/ball/ball_gameplay_type.h"
#include "play/hole/black_hole.h"
#include "support/game_scene.h"
#include "ui/skins/skin_manager.h"

namespace zarn {
namespace {

struct SkinActivation : test::GameScene {
  std::shared_ptr<SkinData> Skin(const std::string& name) {
    return SkinManager::instance()->GetSkinByName(name);
  }
  Material& HoleMaterial() { return *Game().ColorControllerRef->HoleMaterial; }
};

TEST_F(SkinActivation, AHoleSkinTexturesTheHoleAndPacesItsTurnAndComesBackNextRun) {
  Boot(0);
  EXPECT_NE(HoleMaterial().MainTexture(), nullptr) << "a fresh install's hole shows its plain pit";
  auto rings = std::dynamic_pointer_cast<HoleSkinData>(Skin("hole_rings"));
  ASSERT_TRUE(rings && rings->texture);
  SkinManager::SelectSkin(rings);
  EXPECT_EQ(HoleMaterial().MainTexture(), rings->texture);
  Animation* turn = TheLevel().BlackHoleRef->HoleAnimation.Get();
  ASSERT_NE(turn, nullptr);
  EXPECT_FLOAT_EQ(turn->GetSpeed(SkinManager::HoleTurnState), rings->speedMultiplier);
  EXPECT_EQ(SkinManager::CurrentlySavedHoleSkin(), "hole_rings");

  HoleMaterial().SetMainTexture(nullptr);  // the shared material outlives the scene
  Boot(0);
  EXPECT_EQ(HoleMaterial().MainTexture(), rings->texture) << "the saved hole skin at start-up";
}

TEST_F(SkinActivation, ATexturedBallSkinShowsItsOwnColoursAndThePlainBallItsYellow) {
  Boot(0);
  auto* ball = dynamic_cast<BallGameplayType*>(TheLevel().ProtectBallRef->Gameplay());
  ASSERT_NE(ball, nullptr);
  SkinManager::SelectSkin(Skin("ball_beach"));
  ball = dynamic_cast<BallGameplayType*>(TheLevel().ProtectBallRef->Gameplay());
  ASSERT_NE(ball, nullptr);
  EXPECT_NE(ball->DefaultMaterial->MainTexture(), nullptr);
  EXPECT_EQ(ball->DefaultMaterial->GetColor(), (Color{1, 1, 1, 1}));
  SkinManager::SelectSkin(Skin("ball_default"));
  ball = dynamic_cast<BallGameplayType*>(TheLevel().ProtectBallRef->Gameplay());
  EXPECT_EQ(ball->DefaultMaterial->MainTexture(),
            std::dynamic_pointer_cast<BallSkinData>(Skin("ball_default"))->texture)
      << "its own spots and seam";
  ball->ChangeMaterialTexture(nullptr);  // a ball skin without a texture
  EXPECT_EQ(ball->DefaultMaterial->MainTexture(), nullptr);
  EXPECT_EQ(ball->DefaultMaterial->GetColor(), ball->UntexturedColor);
}

}  // namespace
}  // namespace zarn
