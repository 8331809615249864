// The UI test screen as shipped: loads without errors, draws what it promises, and answers taps.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/assets/scene_manager.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/render/texture.h"
#include "engine/ui/ui_renderer.h"
#include "engine/ui/ui_test_screen.h"
#include "ui_fixture.h"

namespace zarn {
namespace {

// Loads the scene afresh for each test into its own engine, gathers error messages while it runs,
// and plays finger events through the input system. Screen coordinates have y growing upwards.
class UiTestScene : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::SetSize(kW, kH);
    // Added before the load so that its errors are caught too. The lambda holds this, so TearDown
    // must remove it before the fixture goes away.
    errorListener = Log::AddListener([this](LogLevel level, std::string_view m) {
      if (level == LogLevel::Error) errors += std::string(m) + "\n";
    });
    input = std::make_unique<InputSystem>(engine);
    scene = SceneManager::LoadScene("UiTest");
    ASSERT_NE(scene, nullptr);
    engine.Tick(0.016);
  }
  void TearDown() override {
    Log::RemoveListener(errorListener);
    input.reset();
  }
  Node* Find(const char* path) { return scene->Find(path); }
  UiRect ScreenRectOf(const char* path) { return Find(path)->GetComponent<RectTransform>()->ScreenRect(); }
  // A tick after each event lets the press and the release be handled in separate frames.
  void Tap(Vec2 p) {
    input->FingerDown(0, p);
    engine.Tick(0.016);
    input->FingerUp(0, p);
    engine.Tick(0.016);
  }
  Color32 Pixel(const std::vector<uint8_t>& rgba, Vec2 p) {
    // Row 0 is the bottom of the screen, as p.y is used unflipped. For (5, 480) the offset is (480
    // * 540 + 5) * 4 = 1036820; p must lie on the screen.
    const uint8_t* d = &rgba[(static_cast<size_t>(p.y) * kW + static_cast<size_t>(p.x)) * 4];
    return {d[0], d[1], d[2], d[3]};
  }
  // Allows a difference of up to 11 per channel and leaves alpha out.
  static bool Near(Color32 a, Color32 b) {
    return std::abs(a.r - b.r) < 12 && std::abs(a.g - b.g) < 12 && std::abs(a.b - b.b) < 12;
  }

  static constexpr int kW = 540, kH = 960;
  Engine engine;
  std::unique_ptr<InputSystem> input;
  Scene* scene = nullptr;
  std::string errors;
  int errorListener = 0;
};

TEST_F(UiTestScene, LoadsAndDrawsTheFillsInsideTheSafeArea) {
  EXPECT_EQ(errors, "");
  UiDrawList list;
  UiRenderer::Build(list);
  std::vector<uint8_t> rgba;
  RasterizeUi(list, kW, kH, rgba);
  if (const char* path = std::getenv("ZARN_UI_SCREENSHOT")) WritePng(path, kW, kH, rgba.data());

  // The simulated notch leaves the top 5.4% and the bottom 4.2% to the background.
  EXPECT_TRUE(Near(Pixel(rgba, {5, kH - 5}), {0x10, 0x12, 0x18, 255}));
  // 4.2% of 960 is about 40 rows and 5.4% about 52, so samples 5 pixels from the edges fall
  // outside the safe area.
  EXPECT_TRUE(Near(Pixel(rgba, {5, 5}), {0x10, 0x12, 0x18, 255}));
  EXPECT_TRUE(Near(Pixel(rgba, {5, kH / 2.0f}), {0x26, 0x30, 0x41, 255}));

  UiRect h = ScreenRectOf("UiCanvas/SafeArea/Fills/HorizontalBack");
  Color32 fill{0x4F, 0xC3, 0xF7, 255};
  // One sample on each side of the fill's end, which lies between 12% and 40% of the width.
  EXPECT_TRUE(Near(Pixel(rgba, {h.x + h.width * 0.12f, h.y + h.height / 2}), fill));
  EXPECT_FALSE(Near(Pixel(rgba, {h.x + h.width * 0.4f, h.y + h.height / 2}), fill));
  UiRect r = ScreenRectOf("UiCanvas/SafeArea/Fills/RadialBack");
  Color32 orange{0xFF, 0xB7, 0x4D, 255};
  // Radial from the top, clockwise, three quarters: only the upper-left quadrant is left out.
  EXPECT_TRUE(Near(Pixel(rgba, {r.x + r.width * 0.7f, r.y + r.height * 0.7f}), orange));
  EXPECT_TRUE(Near(Pixel(rgba, {r.x + r.width * 0.3f, r.y + r.height * 0.3f}), orange));
  EXPECT_FALSE(Near(Pixel(rgba, {r.x + r.width * 0.3f, r.y + r.height * 0.7f}), orange));
}

TEST_F(UiTestScene, TheButtonAndTheLinkChangeTheLabel) {
  Text* label = Find("UiCanvas/SafeArea/Label")->GetComponent<Text>();
  UiRect b = ScreenRectOf("UiCanvas/SafeArea/Button");
  Tap(b.Center());
  EXPECT_EQ(label->GetText(), "Tapped 1 time");
  Tap(b.Center());
  EXPECT_EQ(label->GetText(), "Tapped 2 times");

  Text* rich = Find("UiCanvas/SafeArea/RichLine")->GetComponent<Text>();
  const TextLayoutResult& l = rich->Layout();
  // (-1, -1) marks that no link was found. The loop keeps the centre of the last linked cell.
  Vec2 linkLocal{-1, -1};
  for (const LaidItem& c : l.cells)
    if (c.link >= 0) linkLocal = (c.cellMin + c.cellMax) * 0.5f;
  ASSERT_NE(linkLocal, Vec2(-1, -1));
  // Cell positions count from the rectangle's lower-left corner, while TransformPoint takes a
  // point in node space, so the rectangle's minimum is added first.
  Vec2 origin = rich->Rect()->Rect().Min();
  Vec3 screen = rich->GetNode().TransformPoint({origin.x + linkLocal.x, origin.y + linkLocal.y, 0});
  Tap({screen.x, screen.y});
  EXPECT_EQ(label->GetText(), "Link: https://example.com/zarn");
}

}  // namespace
}  // namespace zarn
