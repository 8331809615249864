/*
 * Checks UI geometry, draw order and safe-area parsing against numbers worked out by hand. The
 * geometry tests build rectangles under the fixture's root, run the canvas layout and compare each
 * ScreenRect, which is in pixels with y upwards from the bottom-left corner. Canvas units become
 * pixels through the scale that the first test covers. The draw-order tests go through BuildCanvas
 * instead and read the vertices it leaves in the draw list.
 */
#include <gtest/gtest.h>

#include "engine/ui/font.h"
#include "engine/ui/grid_layout.h"
#include "engine/ui/safe_area.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_assets.h"
#include "engine/ui/ui_renderer.h"
#include "ui_fixture.h"

namespace zarn {
namespace {

using test::RectSpec;
using test::UiFixture;

// Match 0 takes the width ratio, 1 the height ratio and 0.5 their geometric mean: 1920x1080 gives
// 1.778 and 0.5625, whose logs cancel to a scale of 1. A minimum height caps the scale: 2048x1536
// would get 1.23168 and a canvas 1247 high, so it drops to 1536 / 1600 = 0.96, while 1536x2048
// keeps 1.23168 as its canvas is 1663 high.
TEST(CanvasScale, FollowsTheReferenceResolution) {
  struct Case {
    Vec2 screen;
    float match, expected, minHeight = 0;
  } cases[] = {
      {{1080, 1920}, 0.5f, 1},
      {{540, 960}, 0.5f, 0.5f},
      {{2160, 3840}, 0.0f, 2},
      {{2160, 1920}, 0.0f, 2},
      {{2160, 1920}, 1.0f, 1},
      {{1920, 1080}, 0.5f, 1},  // log-space blend
      // A minimum height shrinks only screens too low for it: landscape, not portrait tablets or phones.
      {{2048, 1536}, 0.5f, 0.96f, 1600},
      {{1536, 2048}, 0.5f, 1.23168f, 1600},
      {{1170, 2532}, 0.5f, 1.19526f, 1600},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(Canvas::ScaleFor(c.screen, {1080, 1920}, c.match, c.minHeight), c.expected, 1e-4f)
        << c.screen.x << "x" << c.screen.y << " match " << c.match << " min height " << c.minHeight;
}

// Screen rectangles by hand for two screens that differ in scale and in aspect: 1080x1920 (scale 1,
// canvas 1080x1920) and 540x1170 matching width (scale 0.5, canvas 1080x2340).
TEST_F(UiFixture, AnchorsAndPivotPlaceRectanglesAtTwoScreenSizes) {
  struct Case {
    const char* name;
    // Anchor minimum and maximum, pivot, anchored position, then a size added to the span between
    // the anchors. The stretched panel's is negative for that reason: 1080 - 40 leaves 1040.
    RectSpec spec;
    UiRect onTall, onSmall;
  } cases[] = {
      {"centred",
       {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}},
       {440, 910, 200, 100},
       {220, 560, 100, 50}},
      {"top-left corner",
       {{0, 1}, {0, 1}, {0, 1}, {20, -30}, {100, 50}},
       {20, 1840, 100, 50},
       {10, 1130, 50, 25}},
      {"stretched with margins",
       {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -100}},
       {20, 50, 1040, 1820},
       {10, 25, 520, 1120}},
      {"bottom strip", {{0, 0}, {1, 0}, {0.5f, 0}, {0, 10}, {0, 200}}, {0, 10, 1080, 200}, {0, 5, 540, 100}},
      {"right edge, pivot right",
       {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-10, 0}, {100, 100}},
       {970, 910, 100, 100},
       {485, 560, 50, 50}},
  };
  std::vector<RectTransform*> rects;
  for (const auto& c : cases) rects.push_back(test::AddRect(engine, root, c.name, c.spec));
  // A child of the stretched panel, hung from its top centre.
  RectTransform* child = test::AddRect(engine, &rects[2]->GetNode(), "child",
                                       {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -10}, {100, 40}});

  SetScreen(1080, 1920, 0);
  canvas->Layout();
  for (size_t i = 0; i < rects.size(); ++i)
    test::ExpectRect(rects[i]->ScreenRect(), cases[i].onTall, cases[i].name);
  // The panel's top centre is at (540, 1870). Ten down is 1860, so a child 40 high hung from there
  // starts at 1820, and half its width left of 540 is 490.
  test::ExpectRect(child->ScreenRect(), {490, 1820, 100, 40}, "child on 1080x1920");

  SetScreen(540, 1170, 0);
  canvas->Layout();
  for (size_t i = 0; i < rects.size(); ++i)
    test::ExpectRect(rects[i]->ScreenRect(), cases[i].onSmall, cases[i].name);
  test::ExpectRect(child->ScreenRect(), {245, 1120, 50, 20}, "child on 540x1170");
}

TEST_F(UiFixture, LocalPositionSetByCodeBecomesTheAnchoredPosition) {
  RectTransform* rt = test::AddRect(engine, root, "r", {{0, 0}, {0, 0}, {0.5f, 0.5f}, {100, 100}, {50, 50}});
  canvas->Layout();
  Vec3 p = rt->GetNode().LocalPosition();
  rt->GetNode().SetLocalPosition({p.x + 30, p.y - 5, p.z});  // what a local-move tween does
  EXPECT_EQ(rt->AnchoredPosition(), Vec2(130, 95));
  canvas->Layout();
  EXPECT_NEAR(rt->ScreenRect().x, 130 - 25, 0.01f);
  rt->SetAnchoredPosition({10, 10});
  EXPECT_NEAR(rt->ScreenRect().x, 10 - 25, 0.01f);  // in effect at once, before the next pass
}

TEST_F(UiFixture, SiblingOrderIsDrawOrder) {
  Image* a = AddImage(root, "a", {});
  Image* b = AddImage(root, "b", {});
  a->SetColor({1, 0, 0, 1});
  b->SetColor({0, 0, 1, 1});
  UiDrawList list;
  // The list is in paint order, so its first vertex belongs to the bottom image. Colour channels
  // of 0 to 1 arrive as bytes up to 255.
  auto firstColor = [&] {
    list.Clear();
    UiRenderer::BuildCanvas(*root, list);
    return list.vertices.at(0).color;
  };
  EXPECT_EQ(firstColor().r, 255);  // a, then b on top
  b->GetNode().SetSiblingIndex(0);
  EXPECT_EQ(firstColor().b, 255);
}

TEST_F(UiFixture, AGraphicReplacedOnItsNodeIsWhatDraws) {
  Image* a = AddImage(root, "a", {});
  a->SetColor({1, 0, 0, 1});
  UiDrawList list;
  UiRenderer::BuildCanvas(*root, list);  // the node's UI parts are cached from here on
  // Taken before a is destroyed, since a can't be used to reach the node afterwards.
  Node& n = a->GetNode();
  engine.Destroy(a);
  engine.Tick(0.016);
  n.AddComponent<Image>()->SetColor({0, 1, 0, 1});
  list.Clear();
  UiRenderer::BuildCanvas(*root, list);
  ASSERT_EQ(list.QuadCount(), 1u);
  EXPECT_EQ(list.vertices[0].color.g, 255);
  EXPECT_EQ(list.vertices[0].color.r, 0);
}

TEST_F(UiFixture, GridPlacesCellsRowByRowInsideThePadding) {
  RectTransform* panel = test::AddRect(engine, root, "grid", {{0, 1}, {0, 1}, {0, 1}, {0, 0}, {400, 400}});
  auto* grid = panel->GetNode().AddComponent<GridLayout>();
  grid->CellSize = {100, 50};
  grid->Spacing = {10, 20};
  // Left, right, top, bottom, so the first cell starts 5 in and 7 down.
  grid->Padding = {5, 0, 7, 0};
  grid->Columns = 2;
  std::vector<RectTransform*> cells;
  for (int i = 0; i < 5; ++i) cells.push_back(test::AddRect(engine, &panel->GetNode(), "cell", {}));
  cells[1]->GetNode().SetActive(false);  // inactive cells take no place
  canvas->Layout();
  // The panel's top-left is the screen's (0, 1920); y grows downwards row by row.
  UiRect expected[] = {{5, 1920 - 7 - 50, 100, 50},
                       {115, 1920 - 7 - 50, 100, 50},
                       {5, 1920 - 7 - 120, 100, 50},
                       {115, 1920 - 7 - 120, 100, 50}};
  // Cell 1 is inactive, so cells 2 to 4 move up one place each. The second column starts at 5 +
  // 100 + 10 = 115 and the second row lies 50 + 20 lower than the first.
  int k = 0;
  for (int i : {0, 2, 3, 4}) test::ExpectRect(cells[i]->ScreenRect(), expected[k++], "cell");
  EXPECT_FLOAT_EQ(grid->PreferredHeight(400), 7 + 50 + 20 + 50);
}

TEST_F(UiFixture, GridWithoutFixedColumnsFitsTheWidthAndCentres) {
  RectTransform* panel = test::AddRect(engine, root, "grid", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {330, 100}});
  auto* grid = panel->GetNode().AddComponent<GridLayout>();
  grid->CellSize = {100, 100};
  grid->Spacing = {10, 0};
  // Centring goes by the two cells present, not the three columns that fit: three would be 320
  // wide and start at 5.
  grid->ChildAlignment = UiAlignment::UpperCenter;
  for (int i = 0; i < 2; ++i) test::AddRect(engine, &panel->GetNode(), "cell", {});
  EXPECT_EQ(grid->ColumnsFor(330), 3);  // 3 * 100 + 2 * 10 fits exactly
  canvas->Layout();
  // Two cells of 210 in total, centred in 330: 60 on each side.
  EXPECT_NEAR(panel->GetNode().Child(0)->GetComponent<RectTransform>()->ScreenRect().x, 60, 0.01f);
}

TEST_F(UiFixture, VerticalLayoutStacksChildrenAndFitsItsHeight) {
  RectTransform* log = test::AddRect(engine, root, "log", {{0, 1}, {0, 1}, {0, 1}, {0, 0}, {500, 10}});
  auto* v = log->GetNode().AddComponent<VerticalLayout>();
  v->Spacing = 10;
  v->Padding = {4, 6, 5, 7};
  // The content's height replaces the 10 given above. As the pivot is at the top, the panel grows
  // downwards and its top stays at 1920.
  v->FitContentHeight = true;
  test::AddRect(engine, &log->GetNode(), "a", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {80, 40}});
  Text* t = test::AddRect(engine, &log->GetNode(), "b", {})->GetNode().AddComponent<Text>();
  t->SetText("two\nlines");
  t->FontSize = 30;
  auto font = UiAssets::GetFont();
  ASSERT_TRUE(font);
  canvas->Layout();
  float textH = font->LineHeight(30) * 2;
  // Children are stretched to the inner width, 500 - 4 - 6 = 490, so the 80 given to a is lost,
  // but its height of 40 is kept.
  test::ExpectRect(log->GetNode().Child(0)->GetComponent<RectTransform>()->ScreenRect(),
                   {4, 1920 - 5 - 40, 490, 40}, "a");
  test::ExpectRect(t->Rect()->ScreenRect(), {4, 1920 - 5 - 40 - 10 - textH, 490, textH}, "text");
  EXPECT_NEAR(log->Size().y, 5 + 40 + 10 + textH + 7, 0.01f);
}

TEST_F(UiFixture, SafeAreaFitterSetsAnchorsFromTheSafeRectangle) {
  SetScreen(1000, 2000);
  RectTransform* panel = test::AddRect(engine, root, "safe", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  auto* fitter = panel->GetNode().AddComponent<SafeAreaFitter>();
  fitter->Simulate = true;
  // Fractions of the screen as x, y, width, height: 0.05 and 0.9 of 2000 put the bottom at 100 and
  // make the height 1800.
  fitter->SimulatedArea = {0, 0.05f, 1, 0.9f};
  fitter->Apply();
  canvas->Layout();
  test::ExpectRect(panel->ScreenRect(), {0, 100, 1000, 1800}, "simulated notch");

  Vec4 parsed;
  EXPECT_TRUE(ParseNormalizedRect("0.1,0,0.8,1", parsed));
  EXPECT_EQ(parsed, Vec4(0.1f, 0, 0.8f, 1));
  // Refused in turn: nothing, three numbers, a trailing comma, a rectangle whose right edge would
  // be at 0.5 + 0.6 = 1.1, and letters.
  for (const char* bad : {"", "1,2,3", "0,0,1,1,", "0.5,0,0.6,1", "a,b,c,d"})
    EXPECT_FALSE(ParseNormalizedRect(bad, parsed)) << bad;
}

}  // namespace
}  // namespace zarn
