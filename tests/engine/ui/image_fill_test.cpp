/*
 * Draws images without a GPU and checks how much of them appears and where.
 * UiRenderer::BuildCanvas turns the node tree into a draw list, and RasterizeUi turns that list
 * into RGBA pixels whose first row is the bottom one. The fill tests judge the pixels by their
 * number and centroid, while the alpha test reads the draw list itself.
 */
#include <gtest/gtest.h>

#include "engine/ui/ui_renderer.h"
#include "ui_fixture.h"

namespace zarn {
namespace {

using test::UiFixture;

struct Coverage {
  int pixels = 0;
  float cx = 0, cy = 0;  // centroid, relative to the image centre
};

// Draws the canvas on the CPU and measures which pixels the image covers.
Coverage Measure(Node& canvasRoot, int w, int h) {
  UiDrawList list;
  UiRenderer::BuildCanvas(canvasRoot, list);
  std::vector<uint8_t> rgba;
  RasterizeUi(list, w, h, rgba);
  Coverage c;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (rgba[(static_cast<size_t>(y) * w + x) * 4 + 3] > 127) {
        // A pixel counts when its alpha is above half. Its centre is measured from the middle of
        // the image, so in a width of 400 column 200 adds 0.5.
        ++c.pixels;
        c.cx += x + 0.5f - w / 2.0f;
        c.cy += y + 0.5f - h / 2.0f;
      }
  // With nothing covered the centroid stays at (0, 0) instead of being divided by zero; the check
  // for an empty fill depends on this.
  if (c.pixels) {
    c.cx /= c.pixels;
    c.cy /= c.pixels;
  }
  return c;
}

TEST_F(UiFixture, FilledImagesCoverTheirFillAmountFromTheirOrigin) {
  SetScreen(400, 400, 0);  // canvas 1080 wide: 1 unit = 0.37 px; the image is sized to 200 px
  struct Case {
    const char* name;
    FillMethod method;
    int origin;
    float fill;
    int sx, sy;  // expected side of the centroid: -1, 0, +1 per axis
  } cases[] = {
      {"horizontal from the left, 0.25", FillMethod::Horizontal, 0, 0.25f, -1, 0},
      {"horizontal from the right, 0.5", FillMethod::Horizontal, 1, 0.5f, +1, 0},
      {"vertical from the top, 0.5", FillMethod::Vertical, 1, 0.5f, 0, +1},
      {"radial from the bottom, 0.25", FillMethod::Radial360, 0, 0.25f, -1, -1},  // clockwise: bottom-left
      {"radial from the bottom, 0.5", FillMethod::Radial360, 0, 0.5f, -1, 0},
      {"radial from the bottom, 0.75", FillMethod::Radial360, 0, 0.75f, -1, +1},  // all but bottom-right
      {"radial from the top, 0.125", FillMethod::Radial360, 2, 0.125f, +1, +1},
      {"radial full", FillMethod::Radial360, 0, 1.0f, 0, 0},
  };
  // The scale is 400 / 1080, so 200 pixels are 540 canvas units.
  float unitsPer200px = 200 / canvas->ScaleFactor();
  Image* image = AddImage(root, "img",
                          {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {unitsPer200px, unitsPer200px}});
  image->Type = ImageType::Filled;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One image serves all cases, so each must set the method, the origin and the amount again.
    image->Method = c.method;
    image->FillOrigin = c.origin;
    image->SetFillAmount(c.fill);
    Coverage cov = Measure(*root, 400, 400);
    // A quarter fill, for example, should cover 10000 of the 40000 pixels, give or take 500.
    EXPECT_NEAR(cov.pixels, c.fill * 200 * 200, 200 * 2.5f);  // within about a pixel row of the edges
    // Offsets up to 5 pixels count as centred, which absorbs uneven edges. The smallest real
    // offset comes from the 0.75 radial fill: the missing quarter shifts the centroid by 50 / 3,
    // about 16.7 pixels, on each axis.
    auto side = [](float v) { return v > 5 ? 1 : (v < -5 ? -1 : 0); };
    EXPECT_EQ(side(cov.cx), c.sx);
    EXPECT_EQ(side(cov.cy), c.sy);
  }
  image->SetFillAmount(0);
  EXPECT_EQ(Measure(*root, 400, 400).pixels, 0);
}

TEST_F(UiFixture, CounterClockwiseRadialFillMirrorsTheClockwiseOne) {
  SetScreen(400, 400, 0);
  float s = 200 / canvas->ScaleFactor();
  Image* image = AddImage(root, "img", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {s, s}});
  image->Type = ImageType::Filled;
  image->Method = FillMethod::Radial360;
  image->FillOrigin = 0;
  // Apart from the direction this is the clockwise quarter fill from the bottom, which covers the
  // bottom-left.
  image->FillClockwise = false;
  image->SetFillAmount(0.25f);
  Coverage cov = Measure(*root, 400, 400);
  EXPECT_GT(cov.cx, 5);  // bottom-right quadrant
  EXPECT_LT(cov.cy, -5);
}

TEST_F(UiFixture, CanvasGroupAlphaMultipliesAndZeroSkipsTheSubtree) {
  RectTransform* panel = test::AddRect(engine, root, "panel", {});
  auto* group = panel->GetNode().AddComponent<CanvasGroup>();
  Image* img = AddImage(&panel->GetNode(), "img", {});
  img->SetColor({1, 1, 1, 0.5f});
  group->Alpha = 0.5f;
  UiDrawList list;
  UiRenderer::BuildCanvas(*root, list);
  // The panel has no graphic of its own, so the one quad is the image's. The assertion must hold
  // before vertex 0 is read.
  ASSERT_EQ(list.QuadCount(), 1u);
  EXPECT_EQ(list.vertices[0].color.a, 64);  // 0.25 of 255, rounded
  group->Alpha = 0;
  list.Clear();
  UiRenderer::BuildCanvas(*root, list);
  // At zero alpha no quad may be emitted at all, not even a fully transparent one.
  EXPECT_EQ(list.QuadCount(), 0u);
}

}  // namespace
}  // namespace zarn
