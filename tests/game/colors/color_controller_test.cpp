/*
 * Checks how the colour controller turns a level number into material, camera, start-screen and
 * fever colours. The first tests build a bare controller in an empty engine with hand-written
 * schemes, ask it for a level and compare the result with the palette entry the scheme points to.
 * Levels from zero up pick a scheme by remainder, and negative levels take the bonus colours. The
 * last test boots the game scene instead and measures its schemes by luminance contrast, so a
 * palette edit that makes blocks hard to see against the track fails here.
 */
#include "game/colors/color_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "support/game_scene.h"

namespace zarn {
namespace {

// One 8-bit step is about 0.0039 on the 0-to-1 scale, so a tolerance of 0.001 forgives float
// rounding yet still tells neighbouring byte values apart.
bool Same(Color a, Color b) {
  return std::fabs(a.r - b.r) < 1e-3f && std::fabs(a.g - b.g) < 1e-3f && std::fabs(a.b - b.b) < 1e-3f &&
         std::fabs(a.a - b.a) < 1e-3f;
}
// Alpha goes in the lowest byte, the layout IntColor unpacks: 0x5C5C5C with the default alpha
// becomes 0x5C5C5CFF.
Color Rgb(uint32_t rgb, uint8_t a = 255) { return ColorController::IntColor((rgb << 8) | a).ToColor(); }

class ColorControllerTest : public ::testing::Test {
 protected:
  ColorController& Make(std::vector<ZarnColorScheme> schemes) {
    auto* c = engine.CreateNode("Colors")->AddComponent<ColorController>();
    c->BackgroundMat = std::make_shared<Material>("Background");
    c->GroundMat = std::make_shared<Material>("Ground");
    c->WallMat = std::make_shared<Material>("Wall");
    c->Items0Mat = std::make_shared<Material>("Items0");
    c->Items1Mat = std::make_shared<Material>("Items1");
    c->HoleMaterial = std::make_shared<Material>("Hole");
    // Four different colours, in the order background, ground, wall, item, so a mix-up between two
    // surfaces shows in the bonus checks.
    c->BonusLevelColorScheme = {Rgb(0x112233), Rgb(0x445566), Rgb(0x778899), Rgb(0xAABBCC)};
    c->Colors = std::move(schemes);
    return *c;
  }
  Engine engine;
};

TEST_F(ColorControllerTest, IntColorUnpacksRgba) {
  Color32 c = ColorController::IntColor(0x12345678);
  EXPECT_EQ(c, (Color32{0x12, 0x34, 0x56, 0x78}));
}

TEST_F(ColorControllerTest, LevelsCycleThroughTheSchemesAndBonusLevelsUseTheirOwn) {
  // Five schemes, each with its own ground, so the ground tells which scheme a level got.
  ColorController& c = Make({{0, 0, 0, 1}, {1, 1, 2, 3}, {2, 2, 4, 5}, {3, 3, 6, 7}, {4, 6, 1, 2}});
  // The sky colour can only be read back from a camera, so one with the main camera's tag exists
  // before SetColors first runs.
  Node* camNode = engine.CreateNode("Cam");
  camNode->SetTag("MainCamera");
  Camera* cam = camNode->AddComponent<Camera>();
  struct Case {
    int level;
    int scheme;  // -1: bonus
  } cases[] = {{0, 0}, {1, 1}, {4, 4}, {5, 0}, {7, 2}, {-1, -1}, {-3, -1}, {12, 2}};
  // One controller runs through the cases in turn, so SetColors must overwrite what the previous
  // level left, including the step from bonus level -3 back to level 12. With five schemes, 7 % 5
  // and 12 % 5 both give scheme 2.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.level);
    c.SetColors(k.level);
    if (k.scheme < 0) {
      EXPECT_TRUE(Same(c.GroundMat->GetColor(), Rgb(0x445566)));
      EXPECT_TRUE(Same(c.WallMat->GetColor(), Rgb(0x778899)));
      // A bonus scheme has a single item colour, so both item materials must receive it.
      EXPECT_TRUE(Same(c.Items0Mat->GetColor(), Rgb(0xAABBCC)));
      EXPECT_TRUE(Same(c.Items1Mat->GetColor(), Rgb(0xAABBCC)));
      EXPECT_TRUE(Same(cam->BackgroundColor(), Rgb(0x112233)));
      continue;
    }
    const ZarnColorScheme& s = c.Colors[static_cast<size_t>(k.scheme)];
    EXPECT_TRUE(Same(c.GroundMat->GetColor(), ColorController::GroundColors[s.GroundAndWall].ToColor()));
    EXPECT_TRUE(Same(c.WallMat->GetColor(), ColorController::WallColors[s.GroundAndWall].ToColor()));
    EXPECT_TRUE(Same(c.Items0Mat->GetColor(), ColorController::ItemColors[s.Items0].ToColor()));
    EXPECT_TRUE(Same(c.Items1Mat->GetColor(), ColorController::ItemColors[s.Items1].ToColor()));
    EXPECT_TRUE(Same(c.BackgroundMat->GetColor(), ColorController::BackgroundColors[s.Background].ToColor()));
    EXPECT_TRUE(Same(cam->BackgroundColor(), c.BackgroundMat->GetColor()))
        << "the sky follows the background";
  }
}

TEST_F(ColorControllerTest, StartScreenAndFeverColoursFollowTheGround) {
  // Grounds 0 (dark), 6 (light), 7 (light for fever only), 8 and 9 (light).
  ColorController& c = Make({{0, 0, 0, 1}, {0, 6, 0, 1}, {0, 7, 0, 1}, {0, 8, 0, 1}, {0, 9, 0, 1}});
  // The two fever colours differ only in alpha, 136 / 255 or about 0.53 against 1, which is why
  // Same has to compare alpha too.
  const Color grey = Rgb(0x5C5C5C), opaque = Rgb(0x00F0FF), translucent = Rgb(0x00F0FF, 136);
  struct Case {
    int level;
    Color first, second, fever;
  } cases[] = {
      {0, Color::White(), Color::Black(), translucent},
      {1, grey, Color::White(), opaque},
      {2, Color::White(), Color::Black(), opaque},
      {3, grey, Color::White(), opaque},
      {4, grey, Color::White(), opaque},
      {6, grey, Color::White(), opaque},
      {-1, Color::White(), Color::Black(), translucent},
      {-4, Color::White(), Color::Black(), translucent},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.level);
    // SetColors is not called here, so both getters must find the scheme from the level they are
    // given. Level 6 gives 6 % 5 = 1, hence ground 6 and the same colours as level 1.
    auto [first, second] = c.GetStartScreenColor(k.level);
    EXPECT_TRUE(Same(first, k.first));
    EXPECT_TRUE(Same(second, k.second));
    EXPECT_TRUE(Same(c.GetFeverColor(k.level), k.fever));
  }
}

TEST_F(ColorControllerTest, HoleTextureGoesOnTheHoleMaterial) {
  ColorController& c = Make({{0, 0, 0, 1}});
  auto t = Texture::White();
  c.SetHoleTexture(t);
  EXPECT_EQ(c.HoleMaterial->MainTexture(), t);
}

// WCAG relative luminance contrast; the designed schemes must keep objects readable.
float Luminance(Color c) {
  // Undoes the sRGB curve before weighting, because luminance adds up only in linear light: a
  // channel of 0.5 becomes about 0.21.
  auto lin = [](float v) { return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
  return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}
float Contrast(Color a, Color b) {
  float la = Luminance(a), lb = Luminance(b);
  // Putting the lighter colour on top makes the argument order irrelevant. White against black
  // gives 1.05 / 0.05 = 21, the largest possible ratio.
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

class ColorSchemesInGame : public test::GameScene {};

TEST_F(ColorSchemesInGame, SceneSchemesAreVariedReadableAndFollowTheLevel) {
  Boot(2);
  ColorController* c = Game().ColorControllerRef.Get();
  ASSERT_NE(c, nullptr);
  // Also guards the code below: index 2 exists, and the remainder by the list size never divides
  // by zero.
  ASSERT_GE(c->Colors.size(), 8u);
  // The bits are drawn with the recoloured materials.
  EXPECT_EQ(c->Items0Mat, TheLevel().PieceColor0);
  EXPECT_EQ(c->Items1Mat, TheLevel().PieceColor1);
  EXPECT_TRUE(
      Same(c->GroundMat->GetColor(), ColorController::GroundColors[c->Colors[2].GroundAndWall].ToColor()));

  for (size_t i = 0; i < c->Colors.size(); ++i) {
    SCOPED_TRACE(i);
    const ZarnColorScheme& s = c->Colors[i];
    // The last scheme is compared with the first, since the level after the last scheme starts the
    // cycle again.
    const ZarnColorScheme& next = c->Colors[(i + 1) % c->Colors.size()];
    EXPECT_NE(s.GroundAndWall, next.GroundAndWall) << "consecutive levels must look different";
    EXPECT_NE(s.Items0, s.Items1);
    const Color ground = ColorController::GroundColors[s.GroundAndWall].ToColor();
    // Blocks stand out from the track by 3:1 (tools/colors/contrast.py prints the whole table).
    EXPECT_GE(Contrast(ground, ColorController::ItemColors[s.Items0].ToColor()), 3.0f);
    EXPECT_GE(Contrast(ground, ColorController::ItemColors[s.Items1].ToColor()), 3.0f);
    EXPECT_GE(Contrast(ground, ColorController::BackgroundColors[s.Background].ToColor()), 1.5f);
  }
  // The bonus scheme holds finished colours instead of palette indices, so no table lookup is
  // needed here.
  const ZarnBonusColorScheme& b = c->BonusLevelColorScheme;
  EXPECT_GE(Contrast(b.Ground, b.Item), 3.0f);
  EXPECT_GE(Contrast(b.Ground, b.Background), 1.5f);
}

}  // namespace
}  // namespace zarn
