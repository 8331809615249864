/*
 * Checks that a masked list draws and takes hits only inside its viewport, and that dragging moves
 * it no further than its content allows. SetUp builds the scene and lays it out once; after that
 * the tests either scroll from code or feed finger events to the input system and tick the engine
 * to have them handled. Results are read from rasterised pixels, from raycasts and from the
 * content's position.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/input/input.h"
#include "engine/ui/event_system.h"
#include "engine/ui/grid_layout.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/ui_renderer.h"
#include "ui_fixture.h"

namespace zarn {
namespace {

// A 200x100 viewport at the screen's top-left with a masked, scrolling list of five 50-high rows.
class ScrollTest : public test::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    input = std::make_unique<InputSystem>(engine);
    engine.CreateNode("EventSystem")->AddComponent<EventSystem>();
    Image* view = AddImage(root, "view", {{0, 1}, {0, 1}, {0, 1}, {0, 0}, {200, 100}});
    view->SetColor(Color::Clear());  // takes the drags, draws nothing
    view->GetNode().AddComponent<RectMask>();
    scroll = view->GetNode().AddComponent<ScrollRect>();
    content = test::AddRect(engine, &view->GetNode(), "content", {{0, 1}, {0, 1}, {0, 1}, {0, 0}, {200, 0}});
    auto* list = content->GetNode().AddComponent<VerticalLayout>();
    // The content starts with height 0 and gets its 250 from the five rows.
    list->FitContentHeight = true;
    for (int i = 0; i < 5; ++i)
      rows.push_back(AddImage(&content->GetNode(), "row", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 50}}));
    scroll->Content = content;
    canvas->Layout();
  }
  int CoveredPixels() {
    UiDrawList list;
    UiRenderer::BuildCanvas(*root, list);
    std::vector<uint8_t> rgba;
    RasterizeUi(list, 1080, 1920, rgba);
    int n = 0;
    // Counts alpha bytes above half. The clear view adds none, so only the rows are counted.
    for (size_t i = 3; i < rgba.size(); i += 4) n += rgba[i] > 127;
    return n;
  }
  bool Hits(Image* img, Vec2 p) {
    std::vector<RaycastResult> hits;
    raycaster->Raycast(p, hits);
    // Looks through the whole hit list, so img counts even when something lies above it.
    return std::any_of(hits.begin(), hits.end(), [&](const RaycastResult& h) { return h.graphic == img; });
  }
  std::unique_ptr<InputSystem> input;
  ScrollRect* scroll = nullptr;
  RectTransform* content = nullptr;
  std::vector<Image*> rows;
};

TEST_F(ScrollTest, TheMaskCutsDrawingAndRaycastsToTheViewport) {
  EXPECT_EQ(content->Size().y, 250);
  EXPECT_EQ(CoveredPixels(), 200 * 100);  // rows 0-1 whole, the rest cut away
  // Screen y grows upwards: row 3 spans 1720 to 1770 and the viewport starts at 1820. Scrolling by
  // 100 lifts the row's centre from 1745 to 1845, inside it.
  Vec2 row3 = rows[3]->Rect()->ScreenRect().Center();
  EXPECT_FALSE(Hits(rows[3], row3));  // below the viewport
  scroll->ScrollBy({0, 100});
  canvas->Layout();
  EXPECT_TRUE(Hits(rows[3], rows[3]->Rect()->ScreenRect().Center()));
  EXPECT_EQ(CoveredPixels(), 200 * 100);
}

TEST_F(ScrollTest, DraggingScrollsWithinTheContent) {
  input->FingerDown(0, {100, 1900});
  engine.Tick(0.016);
  input->FingerMove(0, {100, 1930});  // 30 px up: past the drag threshold, the content follows
  engine.Tick(0.016);
  input->FingerMove(0, {100, 1990});
  engine.Tick(0.016);
  EXPECT_NEAR(content->AnchoredPosition().y, 90, 1e-3f);  // the content follows the finger 1:1
  // The scrollable range is 250 - 100 = 150, so 90 is 0.6 of the way, and the 1000 pixel drag
  // below stops at 150.
  EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 90.0f / 150, 1e-4f);
  input->FingerMove(0, {100, 2900});
  engine.Tick(0.016);
  EXPECT_NEAR(content->AnchoredPosition().y, 150, 1e-3f);  // clamped at the end
  input->FingerUp(0, {100, 2900});
  engine.Tick(0.016);
  scroll->SetVerticalNormalizedPosition(0);
  EXPECT_EQ(content->AnchoredPosition().y, 0);
}

}  // namespace
}  // namespace zarn
